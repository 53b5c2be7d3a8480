/*
 * Translates between a scene and the FBX 7.4 element tree, in both directions. Writing first
 * gathers the objects in a fixed order, then builds the sections from that one list, so that
 * counts, objects and connections agree. Reading creates the objects unlinked and indexed by id,
 * then applies the connections, then fills in time spans and puts nodes without a parent under the
 * root. Object types the scene does not model travel through as raw elements, together with their
 * templates and connections. Files of version 6 are handed to another reader.
 */
#include "platform/fbx/fbxdocument.h"

#include "platform/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>

namespace fbx {

namespace {

// Stands between name and class in binary object names. It contains a NUL, so it must be used with
// its length of 2 and not as a C string.
const char kSep[] = {'\0', '\x01'};

// Fixed file id and creation time of the binary top level, matching the footer code written by
// the binary encoder (loaders compare the three).
const unsigned char kFileId[16] = {0x28, 0xb3, 0x2a, 0xeb, 0xb6, 0x24, 0xcc, 0xc2,
                                   0xbf, 0xc8, 0xb0, 0x2a, 0xa9, 0x2b, 0xfc, 0xf1};
// Written for the binary flavour whatever options.created says; that time goes into
// CreationTimeStamp of the header extension instead.
const char kFileTime[] = "1970-01-01 10:00:00:000";

// Packed default tangent weights (right and next-left 1/3, as 3333 each) in a float slot.
float packedDefaultWeights()
{
    // Two 16-bit halves of 3333 each, 0x0d050d05 together. The bits are copied, not converted: a
    // cast would store the number 218434821 instead of the pattern.
    const uint32_t bits = 3333u | (3333u << 16);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

Value S(const std::string& s) { return Value::string(s); }
Value I(int32_t v) { return Value::int32(v); }
Value L(int64_t v) { return Value::int64(v); }
Value D(double v) { return Value::float64(v); }

// A property becomes a "P" element with name, type, label and flags, then its values: "Size",
// "double", "Number", "", 100. readProperties() relies on the values starting at index 4.
Element propertiesElement(const PropertyList& props)
{
    Element e("Properties70");
    e.children.reserve(props.all().size());
    for (const Property& p : props.all()) {
        std::vector<Value> values{S(p.name), S(p.type), S(p.label), S(p.flags)};
        values.insert(values.end(), p.values.begin(), p.values.end());
        e.children.emplace_back("P", std::move(values));
    }
    return e;
}

// ---------------------------------------------------------------- property templates

PropertyList nodeTemplate()
{
    // Defaults of the node properties, written once under Definitions for the Model type. Reading
    // does not consult them, as readExtraTemplates() passes over the modelled types.
    PropertyList t;
    const Vec3 zero{0, 0, 0}, one{1, 1, 1};
    t.setEnum("QuaternionInterpolate", 0);
    t.setVec3("RotationOffset", "Vector3D", "Vector", "", zero);
    t.setVec3("RotationPivot", "Vector3D", "Vector", "", zero);
    t.setVec3("ScalingOffset", "Vector3D", "Vector", "", zero);
    t.setVec3("ScalingPivot", "Vector3D", "Vector", "", zero);
    t.setBool("TranslationActive", false);
    t.setVec3("TranslationMin", "Vector3D", "Vector", "", zero);
    t.setVec3("TranslationMax", "Vector3D", "Vector", "", zero);
    t.setBool("TranslationMinX", false);
    t.setBool("TranslationMinY", false);
    t.setBool("TranslationMinZ", false);
    t.setBool("TranslationMaxX", false);
    t.setBool("TranslationMaxY", false);
    t.setBool("TranslationMaxZ", false);
    t.setEnum("RotationOrder", 0);
    t.setBool("RotationSpaceForLimitOnly", false);
    t.setDouble("RotationStiffnessX", 0);
    t.setDouble("RotationStiffnessY", 0);
    t.setDouble("RotationStiffnessZ", 0);
    t.setDouble("AxisLen", 10);
    t.setVec3("PreRotation", "Vector3D", "Vector", "", zero);
    t.setVec3("PostRotation", "Vector3D", "Vector", "", zero);
    t.setBool("RotationActive", false);
    t.setVec3("RotationMin", "Vector3D", "Vector", "", zero);
    t.setVec3("RotationMax", "Vector3D", "Vector", "", zero);
    t.setBool("RotationMinX", false);
    t.setBool("RotationMinY", false);
    t.setBool("RotationMinZ", false);
    t.setBool("RotationMaxX", false);
    t.setBool("RotationMaxY", false);
    t.setBool("RotationMaxZ", false);
    t.setEnum("InheritType", 0);
    t.setBool("ScalingActive", false);
    t.setVec3("ScalingMin", "Vector3D", "Vector", "", zero);
    // Upper scaling limit of one, unlike the zero limits for translation and rotation.
    t.setVec3("ScalingMax", "Vector3D", "Vector", "", one);
    t.setBool("ScalingMinX", false);
    t.setBool("ScalingMinY", false);
    t.setBool("ScalingMinZ", false);
    t.setBool("ScalingMaxX", false);
    t.setBool("ScalingMaxY", false);
    t.setBool("ScalingMaxZ", false);
    t.setVec3("GeometricTranslation", "Vector3D", "Vector", "", zero);
    t.setVec3("GeometricRotation", "Vector3D", "Vector", "", zero);
    // Scalings default to one; a zero here would collapse the geometry of a node that leaves the
    // property out.
    t.setVec3("GeometricScaling", "Vector3D", "Vector", "", one);
    t.setDouble("MinDampRangeX", 0);
    t.setDouble("MinDampRangeY", 0);
    t.setDouble("MinDampRangeZ", 0);
    t.setDouble("MaxDampRangeX", 0);
    t.setDouble("MaxDampRangeY", 0);
    t.setDouble("MaxDampRangeZ", 0);
    t.setDouble("MinDampStrengthX", 0);
    t.setDouble("MinDampStrengthY", 0);
    t.setDouble("MinDampStrengthZ", 0);
    t.setDouble("MaxDampStrengthX", 0);
    t.setDouble("MaxDampStrengthY", 0);
    t.setDouble("MaxDampStrengthZ", 0);
    t.setDouble("PreferedAngleX", 0);
    t.setDouble("PreferedAngleY", 0);
    t.setDouble("PreferedAngleZ", 0);
    // Object references have no value of their own, so their "P" elements end after the four
    // strings.
    t.set("LookAtProperty", "object", "", "", {});
    t.set("UpVectorProperty", "object", "", "", {});
    t.setBool("Show", true);
    t.setBool("NegativePercentShapeSupport", true);
    t.setInt("DefaultAttributeIndex", -1);
    t.setBool("Freeze", false);
    t.setBool("LODBox", false);
    t.setVec3("Lcl Translation", "Lcl Translation", "", "A", zero);
    t.setVec3("Lcl Rotation", "Lcl Rotation", "", "A", zero);
    t.setVec3("Lcl Scaling", "Lcl Scaling", "", "A", one);
    // Visibility is a Double but "Visibility Inheritance" an Int32, in line with isIntType(),
    // which lists the second name and not the first.
    t.set("Visibility", "Visibility", "", "A", {D(1)});
    t.set("Visibility Inheritance", "Visibility Inheritance", "", "", {I(1)});
    return t;
}

// Added by definitionsSection() when at least one node has an attribute of a type other than
// "Null".
PropertyList skeletonTemplate()
{
    PropertyList t;
    t.setVec3("Color", "ColorRGB", "Color", "", {0.8, 0.8, 0.8});
    t.set("Size", "double", "Number", "", {D(100)});
    t.set("LimbLength", "double", "Number", "H", {D(1)});
    return t;
}

// Shares Color and Size with the skeleton defaults and adds Look. Both templates can stand side by
// side under the one NodeAttribute type.
PropertyList nullTemplate()
{
    PropertyList t;
    t.setVec3("Color", "ColorRGB", "Color", "", {0.8, 0.8, 0.8});
    t.set("Size", "double", "Number", "", {D(100)});
    t.setEnum("Look", 1);
    return t;
}

// Spans default to zero. readTakes() looks at LocalStop and ReferenceStop of a stack itself, not
// at these defaults.
PropertyList stackTemplate()
{
    PropertyList t;
    t.setString("Description", "");
    t.setTime("LocalStart", 0);
    t.setTime("LocalStop", 0);
    t.setTime("ReferenceStart", 0);
    t.setTime("ReferenceStop", 0);
    return t;
}

// A layer with no properties of its own is written without a Properties70 block, which leaves
// these defaults to describe it.
PropertyList layerTemplate()
{
    PropertyList t;
    t.set("Weight", "Number", "", "A", {D(100)});
    t.setBool("Mute", false);
    t.setBool("Solo", false);
    t.setBool("Lock", false);
    t.setVec3("Color", "ColorRGB", "Color", "", {0.8, 0.8, 0.8});
    t.setEnum("BlendMode", 0);
    t.setEnum("RotationAccumulationMode", 0);
    t.setEnum("ScaleAccumulationMode", 0);
    // Stored with 64 bits, since isInt64Type() counts "ULongLong" among the wide types.
    t.set("BlendModeBypass", "ULongLong", "", "", {L(0)});
    return t;
}

// A single compound entry without values.
PropertyList curveNodeTemplate()
{
    PropertyList t;
    t.set("d", "Compound", "", "", {});
    return t;
}

// The "Count" child is required: definitionsSection() looks it up without a null test when it adds
// up the total.
Element objectType(const std::string& type, int count)
{
    Element e("ObjectType", {S(type)});
    e.add("Count", {I(count)});
    return e;
}

// The template is appended after "Count", so several calls for one type give several templates in
// call order.
void addTemplate(Element& objType, const std::string& cls, const PropertyList& props)
{
    Element& t = objType.add("PropertyTemplate", {S(cls)});
    t.children.push_back(propertiesElement(props));
}

// Turns spaces, slashes, backslashes and colons into underscores: "Take 001" becomes
// "Take_001.tak".
std::string takeFileName(const std::string& stackName)
{
    std::string s = stackName;
    for (char& c : s)
        if (c == ' ' || c == '/' || c == '\\' || c == ':')
            c = '_';
    return s + ".tak";
}

// Appends the descendants of n, a parent before its children. n itself is left out, which keeps
// the root from being listed as an object.
void collectNodes(const Node* n, std::vector<const Node*>& out)
{
    for (int i = 0; i < n->childCount(); ++i) {
        out.push_back(n->child(i));
        collectNodes(n->child(i), out);
    }
}

} // namespace

// Builds the stored form of a name. "Hips" of class "Model" becomes "Model::Hips" in ASCII; in
// binary it is "Hips", the two separator bytes and "Model".
std::string objectName(const std::string& name, const std::string& cls, Flavour flavour)
{
    if (flavour == Flavour::Ascii)
        return cls + "::" + name;
    std::string s = name;
    // The length is passed because the separator starts with a NUL.
    s.append(kSep, 2);
    s += cls;
    return s;
}

// Undoes objectName() for either flavour without being told which. A name with neither separator
// comes back unchanged.
std::string plainObjectName(const std::string& stored)
{
    // The binary form is tried first, so a binary name that itself contains "::" survives whole.
    // The string is built with its length, or the leading NUL would make it empty.
    const size_t sep = stored.find(std::string(kSep, 2));
    if (sep != std::string::npos)
        return stored.substr(0, sep);
    // Cuts at the first "::", so "Model::a::b" gives "a::b".
    const size_t colons = stored.find("::");
    if (colons != std::string::npos)
        return stored.substr(colons + 2);
    return stored;
}

// ---------------------------------------------------------------- scene -> document

namespace {

// The objects a document lists, in its order: the nodes depth first, the stacks, their layers
// (each once), the layers' curve nodes (each once) with their curves; the document's own id
// follows the largest id in use.
struct DocumentObjects
{
    // The pointers refer to objects of the scene, which must stay alive and unchanged while the
    // sections are built.
    std::vector<const Node*> nodes;
    std::vector<const AnimStack*> stacks;
    std::vector<const AnimLayer*> layers;
    std::vector<const AnimCurveNode*> curveNodes;
    std::vector<const AnimCurve*> curves;
    int64_t documentId = 0;
    // Name of the first stack, or an empty string when there is none.
    std::string activeStack;
};

DocumentObjects documentObjects(const Scene& scene)
{
    DocumentObjects o;
    // The root has no object of its own in the file; connections refer to it as id 0.
    collectNodes(scene.rootNode(), o.nodes);
    for (int i = 0; i < scene.animStackCount(); ++i) {
        const AnimStack* s = scene.animStack(i);
        o.stacks.push_back(s);
        // A layer can belong to several stacks. It is listed once here, while connectionsSection()
        // still writes one link per stack.
        for (int j = 0; j < s->layerCount(); ++j)
            if (std::find(o.layers.begin(), o.layers.end(), s->layer(j)) == o.layers.end())
                o.layers.push_back(s->layer(j));
    }
    // Curve nodes and curves in use: those of the layers, in layer order.
    for (const AnimLayer* l : o.layers) {
        for (int k = 0; k < l->curveNodeCount(); ++k) {
            const AnimCurveNode* cn = l->curveNode(k);
            // The continue skips the curves as well, so a curve node shared by two layers does not
            // list its curves twice.
            if (std::find(o.curveNodes.begin(), o.curveNodes.end(), cn) != o.curveNodes.end())
                continue;
            o.curveNodes.push_back(cn);
            // An entry without a curve is a channel that is not animated; connectionsSection()
            // applies the same test.
            for (const auto& c : cn->curves())
                if (c.second)
                    o.curves.push_back(c.second);
        }
    }

    // Collects the largest id over nodes, attributes, extra objects and animation objects, so the
    // id of the document entry cannot meet one of them: a maximum of 5000 gives 5001.
    int64_t maxId = 0;
    auto seeId = [&](int64_t id) { maxId = std::max(maxId, id); };
    for (const Node* n : o.nodes) {
        seeId(n->id());
        seeId(n->attributeId());
    }
    // Extra objects are raw elements whose id is their first value, as readObject() required when
    // it stored them.
    for (const Element& e : scene.extraObjects())
        if (!e.values.empty())
            seeId(e.values[0].toInt());
    for (const AnimStack* s : o.stacks) seeId(s->id());
    for (const AnimLayer* l : o.layers) seeId(l->id());
    for (const AnimCurveNode* c : o.curveNodes) seeId(c->id());
    for (const AnimCurve* c : o.curves) seeId(c->id());
    o.documentId = maxId + 1;
    o.activeStack = o.stacks.empty() ? std::string() : o.stacks.front()->name();
    return o;
}

Element headerExtension(const DocumentOptions& options, Flavour flavour)
{
    Element h("FBXHeaderExtension");
    h.add("FBXHeaderVersion", {I(1003)});
    // Has to agree with doc.version in sceneToDocument(): documentToScene() lets this number win
    // over the version of the container.
    h.add("FBXVersion", {I(7400)});
    h.add("EncryptionType", {I(0)});
    // The reference points into the children of h. The next h.add() may move them, so the block is
    // filled completely before that.
    Element& ts = h.add("CreationTimeStamp");
    ts.add("Version", {I(1000)});
    ts.add("Year", {I(options.created.year)});
    ts.add("Month", {I(options.created.month)});
    ts.add("Day", {I(options.created.day)});
    ts.add("Hour", {I(options.created.hour)});
    ts.add("Minute", {I(options.created.minute)});
    ts.add("Second", {I(options.created.second)});
    ts.add("Millisecond", {I(options.created.millisecond)});
    h.add("Creator", {S(options.creator)});
    // Takes the flavour because the name of this block is joined with its class just like an
    // object name.
    Element& info = h.add("SceneInfo", {S(objectName("GlobalInfo", "SceneInfo", flavour)), S("UserData")});
    info.add("Type", {S("UserData")});
    info.add("Version", {I(100)});
    Element& meta = info.add("MetaData");
    meta.add("Version", {I(100)});
    for (const char* key : {"Title", "Subject", "Author", "Keywords", "Revision", "Comment"})
        meta.add(key, {S("")});
    PropertyList infoProps;
    infoProps.set("DocumentUrl", "KString", "Url", "", {S("")});
    infoProps.set("SrcDocumentUrl", "KString", "Url", "", {S("")});
    // The compound entry comes first and has no value; the names with a bar below it are its
    // members.
    infoProps.set("Original", "Compound", "", "", {});
    infoProps.setString("Original|ApplicationName", options.creator);
    infoProps.set("LastSaved", "Compound", "", "", {});
    infoProps.setString("LastSaved|ApplicationName", options.creator);
    info.children.push_back(propertiesElement(infoProps));
    return h;
}

// Writes the properties the scene holds; documentToScene() reads them back from the same block.
Element globalSettingsSection(const Scene& scene)
{
    Element g("GlobalSettings");
    g.add("Version", {I(1000)});
    g.children.push_back(propertiesElement(scene.globalSettings().properties()));
    return g;
}

// Describes the single scene of the file and names the stack that is active.
Element documentsSection(const DocumentObjects& o)
{
    Element d("Documents");
    d.add("Count", {I(1)});
    // The id follows the largest one in use, so it does not collide with an object under Objects.
    Element& one = d.add("Document", {L(o.documentId), S("Scene"), S("Scene")});
    PropertyList p;
    p.set("SourceObject", "object", "", "", {});
    p.setString("ActiveAnimStackName", o.activeStack);
    one.children.push_back(propertiesElement(p));
    // 0 is the id by which the connections address the root.
    one.add("RootNode", {L(0)});
    return d;
}

// Definitions: how many objects of each type, and the defaults of their properties.
Element definitionsSection(const Scene& scene, const DocumentObjects& o)
{
    int skeletons = 0, nulls = 0, attributes = 0;
    for (const Node* n : o.nodes) {
        if (!n->hasAttribute())
            continue;
        // Attributes fall into two groups: "Null" and the rest, which is described by the skeleton
        // template.
        ++attributes;
        if (n->attributeType() == "Null")
            ++nulls;
        else
            ++skeletons;
    }
    // An ordered map, so the extra types come out sorted by name and the same scene gives the same
    // file.
    std::map<std::string, int> extraCounts;
    for (const Element& e : scene.extraObjects())
        ++extraCounts[e.name];

    Element defs("Definitions");
    defs.add("Version", {I(100)});
    // A placeholder, overwritten below once the types are known.
    defs.add("Count", {I(0)});
    // Gathered apart from defs so that their counts can be added up first and the elements then
    // moved over.
    std::vector<Element> types;
    types.push_back(objectType("GlobalSettings", 1));
    if (attributes) {
        Element t = objectType("NodeAttribute", attributes);
        if (skeletons)
            addTemplate(t, "FbxSkeleton", skeletonTemplate());
        if (nulls)
            addTemplate(t, "FbxNull", nullTemplate());
        types.push_back(std::move(t));
    }
    // Types without objects are left out, here and in the blocks below.
    if (!o.nodes.empty()) {
        Element t = objectType("Model", static_cast<int>(o.nodes.size()));
        addTemplate(t, "FbxNode", nodeTemplate());
        types.push_back(std::move(t));
    }
    for (const auto& ec : extraCounts) {
        Element t = objectType(ec.first, ec.second);
        // Templates that readExtraTemplates() kept under the type name, copied as they were read.
        const auto it = scene.extraTemplates().find(ec.first);
        if (it != scene.extraTemplates().end())
            for (const Element& tpl : it->second)
                t.children.push_back(tpl);
        types.push_back(std::move(t));
    }
    if (!o.stacks.empty()) {
        Element t = objectType("AnimationStack", static_cast<int>(o.stacks.size()));
        addTemplate(t, "FbxAnimStack", stackTemplate());
        types.push_back(std::move(t));
    }
    if (!o.layers.empty()) {
        Element t = objectType("AnimationLayer", static_cast<int>(o.layers.size()));
        addTemplate(t, "FbxAnimLayer", layerTemplate());
        types.push_back(std::move(t));
    }
    if (!o.curveNodes.empty()) {
        Element t = objectType("AnimationCurveNode", static_cast<int>(o.curveNodes.size()));
        addTemplate(t, "FbxAnimCurveNode", curveNodeTemplate());
        types.push_back(std::move(t));
    }
    if (!o.curves.empty())
        types.push_back(objectType("AnimationCurve", static_cast<int>(o.curves.size())));
    // The sum of the type counts, GlobalSettings included: one settings block, 3 attributes and 3
    // nodes give 7.
    int total = 0;
    for (const Element& t : types)
        total += static_cast<int>(t.child("Count")->values[0].toInt());
    // Index 1 is "Count", because "Version" was added before it. Another child in front of it
    // would break this.
    defs.children[1].values[0] = I(total);
    // Moves the children out, so it has to follow the loop that reads the counts.
    for (Element& t : types)
        defs.children.push_back(std::move(t));
    return defs;
}

// One curve's keys; key attributes are shared by runs of consecutive keys.
void addCurveObject(Element& objects, const AnimCurve* c, Flavour flavour, float weights)
{
    // The reference stays valid because nothing else is added to objects while this curve is
    // filled.
    Element& e = objects.add("AnimationCurve", {L(c->id()), S(objectName(c->name(), "AnimCurve", flavour)), S("")});
    e.children.reserve(8);
    e.add("Default", {D(c->defaultValue())});
    e.add("KeyVer", {I(4008)});
    // Times are stored as 64-bit integers and values as floats in a parallel array; readCurve()
    // insists on equal lengths.
    e.add("KeyTime", {Value::int64Array(c->times())});
    e.add("KeyValueFloat", {Value::floatArray(c->values())});
    std::vector<int32_t> flags, refCounts;
    std::vector<float> data;
    const auto& f = c->attrFlags();
    for (size_t i = 0; i < f.size(); ++i) {
        // Run-length coding of the key flags: flags a, a, b become KeyAttrFlags a, b with
        // KeyAttrRefCount 2, 1. An a after the b would start a new run, because the comparison is
        // with the last run alone.
        if (!flags.empty() && static_cast<uint32_t>(flags.back()) == f[i]) {
            ++refCounts.back();
            continue;
        }
        flags.push_back(static_cast<int32_t>(f[i]));
        refCounts.push_back(1);
        // Four floats per run, not per key, with the packed weights in the third place. Two runs
        // make eight floats.
        data.insert(data.end(), {0.0f, 0.0f, weights, 0.0f});
    }
    // flags, data and refCounts grow together, so the three arrays describe the same runs in the
    // same order.
    e.add("KeyAttrFlags", {Value::int32Array(flags)});
    e.add("KeyAttrDataFloat", {Value::floatArray(data)});
    e.add("KeyAttrRefCount", {Value::int32Array(refCounts)});
}

Element objectsSection(const Scene& scene, const DocumentObjects& o, Flavour flavour)
{
    Element objects("Objects");
    // Nodes count double because a node may add an attribute as well as a model. The sum covers
    // what is appended below, so the children are not moved again while large curve arrays hang on
    // them.
    objects.children.reserve(o.nodes.size() * 2 + scene.extraObjects().size() + o.stacks.size() + o.layers.size()
                             + o.curveNodes.size() + o.curves.size());
    // Attributes are objects of their own with their own ids. The link to their node is written by
    // connectionsSection().
    for (const Node* n : o.nodes) {
        if (!n->hasAttribute())
            continue;
        Element& a = objects.add("NodeAttribute", {L(n->attributeId()),
                                                   S(objectName(scene.attributeName(n), "NodeAttribute", flavour)),
                                                   S(n->attributeType())});
        // An empty list writes no Properties70 at all; readProperties() accepts the missing block
        // as a null pointer.
        if (!n->attributeProperties().empty())
            a.children.push_back(propertiesElement(n->attributeProperties()));
        a.add("TypeFlags", {S(n->attributeTypeFlags())});
    }
    for (const Node* n : o.nodes) {
        // Id, name with class, and type: readObject() takes them from positions 0, 1 and 2.
        Element& m = objects.add("Model", {L(n->id()), S(objectName(n->name(), "Model", flavour)), S(n->modelType())});
        m.add("Version", {I(232)});
        m.children.push_back(propertiesElement(n->properties()));
        m.add("Shading", {Value::boolean(true)});
        m.add("Culling", {S("CullingOff")});
    }
    // Written exactly as readObject() stored them, children included.
    for (const Element& e : scene.extraObjects())
        objects.children.push_back(e);
    for (const AnimStack* s : o.stacks) {
        Element& e = objects.add("AnimationStack", {L(s->id()), S(objectName(s->name(), "AnimStack", flavour)), S("")});
        e.children.push_back(propertiesElement(s->properties()));
    }
    for (const AnimLayer* l : o.layers) {
        Element& e = objects.add("AnimationLayer", {L(l->id()), S(objectName(l->name(), "AnimLayer", flavour)), S("")});
        if (!l->properties().empty())
            e.children.push_back(propertiesElement(l->properties()));
    }
    for (const AnimCurveNode* cn : o.curveNodes) {
        Element& e = objects.add("AnimationCurveNode",
                                 {L(cn->id()), S(objectName(cn->name(), "AnimCurveNode", flavour)), S("")});
        e.children.push_back(propertiesElement(cn->properties()));
    }
    // Computed once and shared, as the default weights are the same for all curves.
    const float weights = packedDefaultWeights();
    for (const AnimCurve* c : o.curves)
        addCurveObject(objects, c, flavour, weights);
    return objects;
}

Element connectionsSection(const Scene& scene, const DocumentObjects& o)
{
    Element con("Connections");
    // "OO" links an object to an object, with the child id in front of the parent id.
    auto oo = [&](int64_t child, int64_t parent) { con.add("C", {S("OO"), L(child), L(parent)}); };
    // "OP" links an object to a named property of the parent, so a fourth value follows.
    auto op = [&](int64_t child, int64_t parent, const std::string& prop) {
        con.add("C", {S("OP"), L(child), L(parent), S(prop)});
    };
    // A node without a parent is linked to 0, the root. The nodes come depth first, so siblings
    // keep their order when the file is read again.
    for (const Node* n : o.nodes)
        oo(n->id(), n->parent() ? n->parent()->id() : 0);
    for (const Node* n : o.nodes)
        if (n->hasAttribute())
            oo(n->attributeId(), n->id());
    for (const RawConnection& rc : scene.extraConnections()) {
        if (rc.kind == "OP" || !rc.property.empty())
            op(rc.child, rc.parent, rc.property);
        else
            con.add("C", {S(rc.kind), L(rc.child), L(rc.parent)});
    }
    // Runs over the layers of each stack rather than o.layers, because a shared layer needs one
    // link per stack.
    for (const AnimStack* s : o.stacks)
        for (int j = 0; j < s->layerCount(); ++j)
            oo(s->layer(j)->id(), s->id());
    for (const AnimLayer* l : o.layers) {
        // Likewise a curve node shared by layers is linked to each of them, though it is one
        // object.
        for (int k = 0; k < l->curveNodeCount(); ++k) {
            const AnimCurveNode* cn = l->curveNode(k);
            oo(cn->id(), l->id());
        }
    }
    // A curve node has two sides: it drives a property of its node, and its curves feed its
    // channels. The channel name, the key in curves(), becomes the property of the curve link.
    for (const AnimCurveNode* cn : o.curveNodes) {
        // A curve node that drives no node keeps its layer link and its curves.
        if (cn->node())
            op(cn->id(), cn->node()->id(), cn->nodeProperty());
        for (const auto& c : cn->curves())
            if (c.second)
                op(c.second->id(), cn->id(), c.first);
    }
    return con;
}

// Repeats name and spans of the stacks. readTakes() falls back on them for a stack whose own
// properties lack the stop times.
Element takesSection(const DocumentObjects& o)
{
    Element takes("Takes");
    takes.add("Current", {S(o.activeStack)});
    for (const AnimStack* s : o.stacks) {
        Element& t = takes.add("Take", {S(s->name())});
        t.add("FileName", {S(takeFileName(s->name()))});
        const TimeSpan local = s->localTimeSpan();
        const TimeSpan ref = s->referenceTimeSpan();
        // Start and stop in one element, in this order, as readTakes() takes them from positions 0
        // and 1.
        t.add("LocalTime", {L(local.start), L(local.stop)});
        t.add("ReferenceTime", {L(ref.start), L(ref.stop)});
    }
    return takes;
}

} // namespace

Document sceneToDocument(const Scene& scene, Flavour flavour, const DocumentOptions& options)
{
    Document doc;
    // Below 7500, so the binary encoder uses 32-bit record offsets for these documents.
    doc.version = 7400;
    // Collected once and passed on. Sections that walked the scene by themselves could disagree on
    // order or counts.
    const DocumentObjects objects = documentObjects(scene);
    doc.elements.push_back(headerExtension(options, flavour));
    // Three top-level elements that the ASCII flavour does without.
    if (flavour == Flavour::Binary) {
        // Built with an explicit length, as these are raw bytes and not text.
        doc.elements.emplace_back("FileId", std::vector<Value>{Value::raw(std::string(reinterpret_cast<const char*>(kFileId), 16))});
        doc.elements.emplace_back("CreationTime", std::vector<Value>{S(kFileTime)});
        doc.elements.emplace_back("Creator", std::vector<Value>{S(options.creator)});
    }
    doc.elements.push_back(globalSettingsSection(scene));
    doc.elements.push_back(documentsSection(objects));
    doc.elements.emplace_back("References");
    doc.elements.push_back(definitionsSection(scene, objects));
    doc.elements.push_back(objectsSection(scene, objects, flavour));
    doc.elements.push_back(connectionsSection(scene, objects));
    doc.elements.push_back(takesSection(objects));
    return doc;
}

// ---------------------------------------------------------------- document -> scene

namespace {

// Type names whose values have 32 bits in binary files. The spelling varies, hence both "enum" and
// "Enum".
bool isIntType(const std::string& t)
{
    static const std::set<std::string> types{"int", "Integer", "bool", "Bool", "enum", "Enum",
                                             "Visibility Inheritance", "short", "char"};
    return types.count(t) != 0;
}

// Type names whose integers keep 64 bits. A type in neither set has its 64-bit integers turned
// into doubles by normalisePropertyValues().
bool isInt64Type(const std::string& t)
{
    static const std::set<std::string> types{"KTime", "Time", "ULongLong", "LongLong", "DateTime"};
    return types.count(t) != 0;
}

// Reads a Properties70 element. ASCII files give every integer as a 64-bit number; the values
// are brought back to the width that their property type has in binary files.
void readProperties(const Element* props, PropertyList& out)
{
    // Callers pass the result of child() directly; a missing block leaves out as it is.
    if (!props)
        return;
    for (const Element& p : props->children) {
        // Other children, and entries without the four leading fields, are skipped instead of
        // failing the file.
        if (p.name != "P" || p.values.size() < 4)
            continue;
        if (!p.values[0].isString() || !p.values[1].isString())
            continue;
        // What follows the four fields; empty for compounds and object references.
        std::vector<Value> values(p.values.begin() + 4, p.values.end());
        const std::string& type = p.values[1].toString();
        normalisePropertyValues(type, values);
        out.set(p.values[0].toString(), type, p.values[2].toString(), p.values[3].toString(), std::move(values));
    }
}

// Gives an empty string for a missing or non-string value, so callers need no test for short value
// lists.
std::string stringAt(const Element& e, size_t i)
{
    return i < e.values.size() && e.values[i].isString() ? e.values[i].toString() : std::string();
}

// Must list the types readObject() has a branch for, plus GlobalSettings, which is read from its
// own section. A type listed here without a branch would lose its templates on the way through.
const std::set<std::string>& modelledTypes()
{
    static const std::set<std::string> types{"GlobalSettings", "NodeAttribute", "Model", "AnimationStack",
                                             "AnimationLayer", "AnimationCurveNode", "AnimationCurve"};
    return types;
}

// An attribute waits here because its node is known from a connection only, and those come after
// the objects.
struct PendingAttribute
{
    int64_t id;
    std::string name, type, flags;
    PropertyList props;
    // Set once a node has taken the attribute, so a second link to it is not applied.
    bool used = false;
};

// Returns false so that a caller can report and leave in one statement; error may be null.
bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Narrows a double to float; finite values beyond the float range become the largest float.
float toFloat(double v)
{
    // Infinities and NaN pass through unchanged.
    if (!std::isfinite(v))
        return static_cast<float>(v);
    // Converting a double outside the float range is undefined behaviour, hence the clamp: 1e39
    // becomes the largest float and -1e39 its negative.
    if (v > 3.4028234663852886e38)
        return std::numeric_limits<float>::max();
    if (v < -3.4028234663852886e38)
        return -std::numeric_limits<float>::max();
    return static_cast<float>(v);
}

// Returns false for key data that contradicts itself. Missing pieces are tolerated: no default
// value, no keys, no flags.
bool readCurve(const Element& e, AnimCurve* c, std::string* error)
{
    if (const Element* d = e.child("Default"); d && !d->values.empty())
        c->setDefaultValue(d->values[0].toDouble());
    const Element* kt = e.child("KeyTime");
    const Element* kv = e.child("KeyValueFloat");
    if (!kt || !kv)   // a curve without keys
        return true;
    if (kt->values.empty() || kv->values.empty() || !kt->values[0].isArray() || !kv->values[0].isArray())
        return fail(error, "animation curve " + std::to_string(c->id()) + ": key arrays malformed");
    const Value& tv = kt->values[0];
    const Value& vv = kv->values[0];
    const size_t n = tv.arraySize();
    // Times and values are matched by index, so unequal lengths leave no way to pair them.
    if (vv.arraySize() != n)
        return fail(error, "animation curve " + std::to_string(c->id()) + ": "
                               + std::to_string(n) + " key times but " + std::to_string(vv.arraySize()) + " values");
    std::vector<Time> times(n);
    std::vector<float> values(n);
    // Int64 times are loaded in bulk; another element type is converted one by one.
    if (tv.type() == Value::Int64Array) {
        le::loadArray(tv.arrayBytes().data(), times.data(), n);
    } else {
        for (size_t i = 0; i < n; ++i)
            times[i] = tv.arrayInt(i);
    }
    // Binary files as written here hold floats. ASCII numbers arrive as doubles and go through
    // toFloat().
    if (vv.type() == Value::FloatArray) {
        le::loadArray(vv.arrayBytes().data(), values.data(), n);
    } else {
        for (size_t i = 0; i < n; ++i)
            values[i] = toFloat(vv.arrayDouble(i));
    }
    // The starting value for every key; those not covered by the runs below keep linear
    // interpolation.
    std::vector<uint32_t> flags(n, keyFlags(Interpolation::Linear, TangentMode::Auto));
    const Element* kf = e.child("KeyAttrFlags");
    const Element* kr = e.child("KeyAttrRefCount");
    if (kf && kr && !kf->values.empty() && !kr->values.empty()) {
        const Value& fv = kf->values[0];
        const Value& rv = kr->values[0];
        size_t at = 0;
        // Expands the runs written by addCurveObject(): flags a, b with counts 2, 1 give a, a, b,
        // and a fourth key would keep the default.
        for (size_t g = 0; g < fv.arraySize() && g < rv.arraySize() && at < n; ++g) {
            const int64_t count = rv.arrayInt(g);
            const uint32_t f = static_cast<uint32_t>(fv.arrayInt(g));
            // Bounded by the number of keys, so an oversized count cannot write past flags. A
            // count of zero or less adds nothing.
            for (int64_t k = 0; k < count && at < n; ++k)
                flags[at++] = f;
        }
    }
    // The check of the key order is left to setKeys(). The vectors are moved, so they must not be
    // used afterwards.
    if (!c->setKeys(std::move(times), std::move(values), std::move(flags)))
        return fail(error, "animation curve " + std::to_string(c->id()) + ": key times not in increasing order");
    return true;
}

} // namespace

// Brings numbers to the width their property type calls for, so a scene read from ASCII holds the
// same value types as one read from binary. Strings and values that already have another numeric
// type are left alone.
void normalisePropertyValues(const std::string& type, std::vector<Value>& values)
{
    // The ASCII text 100 arrives as Int64: type "enum" makes it Int32, "KTime" leaves it, and
    // "double" makes it Double 100.0. A Double under an integer type is converted the other way.
    for (Value& v : values) {
        if (v.type() == Value::Int64 && isIntType(type))
            v = Value::int32(static_cast<int32_t>(v.toInt()));
        else if (v.type() == Value::Int64 && !isInt64Type(type))
            v = Value::float64(v.toDouble());
        else if (v.type() == Value::Double && (isIntType(type) || isInt64Type(type)))
            v = isIntType(type) ? Value::int32(static_cast<int32_t>(v.toInt())) : Value::int64(v.toInt());
    }
}

namespace {

// The objects read so far by id, and every id in use (0 is the root's).
struct ReadObjects
{
    // The maps of pointers refer to objects the scene created and do not own them; the attributes
    // are held by value until a node takes them.
    std::unordered_map<int64_t, Node*> nodes;
    std::unordered_map<int64_t, PendingAttribute> attributes;
    std::unordered_map<int64_t, AnimStack*> stacks;
    std::unordered_map<int64_t, AnimLayer*> layers;
    std::unordered_map<int64_t, AnimCurveNode*> curveNodes;
    std::unordered_map<int64_t, AnimCurve*> curves;
    // Starts with 0 so that an object claiming the id of the root is refused as a duplicate. Ids
    // of extra objects are in here too, though known() does not report them.
    std::set<int64_t> ids{0};

    // True for modelled objects. False for the root, which readConnections() tests on its own, and
    // for extra objects, whose links must be kept.
    bool known(int64_t id) const
    {
        return nodes.count(id) || attributes.count(id) || layers.count(id) || curveNodes.count(id) || curves.count(id)
               || stacks.count(id);
    }
};

// The property templates of the object types the scene does not model, kept to be written again.
void readExtraTemplates(const Document& doc, Scene* scene)
{
    // A file without definitions is accepted; the extra types are then written back without
    // templates.
    const Element* defs = doc.find("Definitions");
    if (!defs)
        return;
    for (const Element& t : defs->children) {
        if (t.name != "ObjectType" || t.values.empty() || !t.values[0].isString())
            continue;
        if (modelledTypes().count(t.values[0].toString()))
            continue;
        std::vector<Element> templates;
        // "Count" is dropped because definitionsSection() counts the extra objects afresh.
        for (const Element& c : t.children)
            if (c.name != "Count")
                templates.push_back(c);
        scene->extraTemplates()[t.values[0].toString()] = std::move(templates);
    }
}

// Creates the object without links; readConnections() adds those once the ids of the whole section
// are known.
bool readObject(const Element& e, Scene* scene, ReadObjects& read, std::string* error)
{
    if (e.values.empty() || !e.values[0].isNumber())
        return fail(error, "object \"" + e.name + "\" without an id");
    const int64_t id = e.values[0].toInt();
    // Connections name objects by id alone, so a repeated id would make them ambiguous. The set
    // covers all types together.
    if (!read.ids.insert(id).second)
        return fail(error, "object id " + std::to_string(id) + " used twice");
    // The class part is removed here and added again by objectName() in the flavour being written.
    const std::string name = plainObjectName(stringAt(e, 1));
    if (e.name == "Model") {
        std::string type = stringAt(e, 2);
        // A model without a type is read as a "Null" node.
        Node* n = scene->addNode(id, name, type.empty() ? "Null" : type);
        readProperties(e.child("Properties70"), n->properties());
        read.nodes[id] = n;
    } else if (e.name == "NodeAttribute") {
        // Not given to the scene yet, since the node it belongs to is unknown. linkObjects() does
        // that; an attribute that no node takes is dropped with ReadObjects.
        PendingAttribute a{id, name, stringAt(e, 2), {}, {}, false};
        if (const Element* tf = e.child("TypeFlags"))
            a.flags = stringAt(*tf, 0);
        readProperties(e.child("Properties70"), a.props);
        read.attributes.emplace(id, std::move(a));
    } else if (e.name == "AnimationStack") {
        AnimStack* s = scene->addAnimStack(id, name);
        readProperties(e.child("Properties70"), s->properties());
        read.stacks[id] = s;
    } else if (e.name == "AnimationLayer") {
        AnimLayer* l = scene->addAnimLayer(id, name);
        readProperties(e.child("Properties70"), l->properties());
        read.layers[id] = l;
    } else if (e.name == "AnimationCurveNode") {
        AnimCurveNode* cn = scene->addCurveNode(id, name);
        readProperties(e.child("Properties70"), cn->properties());
        read.curveNodes[id] = cn;
    } else if (e.name == "AnimationCurve") {
        AnimCurve* c = scene->addCurve(id, name);
        // Malformed keys end the reading; the curve has already been added to the scene by then.
        if (!readCurve(e, c, error))
            return false;
        read.curves[id] = c;
    } else {
        scene->reserveId(id);
        // The whole element is kept, so objectsSection() can write it back with its children.
        scene->extraObjects().push_back(e);
    }
    return true;
}

// Links child to parent when the scene has a place for the link; `used` tells whether it did.
// False only for a link that would close a cycle in the node hierarchy.
bool linkObjects(Scene* scene, ReadObjects& read, const std::string& kind, int64_t child, int64_t parent,
                 const std::string& prop, bool& used, std::string* error)
{
    // Ids are unique across types, so the child is found in one map at most and that map decides
    // which kinds of parent make sense.
    used = false;
    // A node is placed in the hierarchy by an "OO" link alone; a node linked to a property falls
    // through and stays unused.
    if (auto n = read.nodes.find(child); n != read.nodes.end() && kind == "OO") {
        // The first parent wins. A later parent link for the same node leaves used at false and
        // changes nothing.
        if (parent == 0 && n->second->parent() == nullptr) {
            used = scene->setParent(n->second, scene->rootNode());
        } else if (auto p = read.nodes.find(parent); p != read.nodes.end() && n->second->parent() == nullptr) {
            used = scene->setParent(n->second, p->second);
            // A refused parent means a loop: with B already under A, a link that puts A under B
            // ends here.
            if (!used)
                return fail(error, "node hierarchy contains a cycle at id " + std::to_string(child));
        }
    } else if (auto a = read.attributes.find(child); a != read.attributes.end()) {
        // One attribute per node and one node per attribute; further links of this kind are left
        // unused.
        if (auto p = read.nodes.find(parent); p != read.nodes.end() && !p->second->hasAttribute() && !a->second.used) {
            PendingAttribute& pa = a->second;
            scene->setNodeAttribute(p->second, pa.id, pa.name, pa.type, pa.flags);
            p->second->attributeProperties() = pa.props;
            pa.used = true;
            used = true;
        }
    } else if (auto l = read.layers.find(child); l != read.layers.end()) {
        // No test for an earlier link, as a layer may belong to several stacks.
        if (auto s = read.stacks.find(parent); s != read.stacks.end()) {
            scene->linkLayer(s->second, l->second);
            used = true;
        }
    } else if (auto cn = read.curveNodes.find(child); cn != read.curveNodes.end()) {
        // A curve node usually appears in two connections, one to its layer and one to the
        // property of a node it drives. Each sets its own side, so their order does not matter.
        if (auto l2 = read.layers.find(parent); l2 != read.layers.end()) {
            scene->linkCurveNode(l2->second, cn->second);
            used = true;
        } else if (auto n2 = read.nodes.find(parent); n2 != read.nodes.end() && !prop.empty()) {
            scene->linkCurveNodeToNode(cn->second, n2->second, prop);
            used = true;
        }
    } else if (auto cv = read.curves.find(child); cv != read.curves.end()) {
        // The property name tells which channel of the curve node the curve feeds; without it
        // there is nowhere to put the curve.
        if (auto cn2 = read.curveNodes.find(parent); cn2 != read.curveNodes.end() && !prop.empty()) {
            scene->linkCurve(cn2->second, cv->second, prop);
            used = true;
        }
    }
    return true;
}

bool readConnections(const Document& doc, Scene* scene, ReadObjects& read, std::string* error)
{
    // No Connections section is not an error: the nodes then end up under the root.
    const Element* cons = doc.find("Connections");
    if (!cons)
        return true;
    for (const Element& c : cons->children) {
        if (c.name != "C")
            continue;
        // The type checks cover the three values read below. The fourth, the property, is optional
        // and becomes an empty string.
        if (c.values.size() < 3 || !c.values[0].isString() || !c.values[1].isNumber() || !c.values[2].isNumber())
            return fail(error, "malformed connection");
        const std::string kind = c.values[0].toString();
        const int64_t child = c.values[1].toInt();
        const int64_t parent = c.values[2].toInt();
        const std::string prop = stringAt(c, 3);
        // A link from an extra object to a node stays unused and is kept, as known() is false for
        // the child. A second parent for a node is unused as well, but both ends are known, so it
        // is dropped.
        bool used = false;
        if (!linkObjects(scene, read, kind, child, parent, prop, used, error))
            return false;
        // Links to objects the scene does not model are kept; links between modelled objects
        // that the scene has no place for are dropped.
        if (!used && !(read.known(child) && (parent == 0 || read.known(parent))))
            scene->extraConnections().push_back({kind, child, parent, prop});
    }
    return true;
}

// Stacks whose spans are not among their properties take them from the takes section.
void readTakes(const Document& doc, const ReadObjects& read)
{
    const Element* takes = doc.find("Takes");
    if (!takes)
        return;
    // Takes refer to stacks by name, so the stacks are searched for it, and stacks of equal name
    // get the same spans.
    for (const Element* take : takes->childrenNamed("Take")) {
        const std::string name = stringAt(*take, 0);
        for (auto& s : read.stacks) {
            AnimStack* stack = s.second;
            if (stack->name() != name)
                continue;
            // Local and reference spans are judged separately, each by its stop property. Spans
            // among the properties of the stack win over those of the take.
            const Element* local = take->child("LocalTime");
            const Element* ref = take->child("ReferenceTime");
            if (local && local->values.size() >= 2 && !stack->properties().find("LocalStop"))
                stack->setLocalTimeSpan({local->values[0].toInt(), local->values[1].toInt()});
            if (ref && ref->values.size() >= 2 && !stack->properties().find("ReferenceStop"))
                stack->setReferenceTimeSpan({ref->values[0].toInt(), ref->values[1].toInt()});
        }
    }
}

} // namespace

// Works directly on the scene, so after a failure the scene may hold part of the file.
bool documentToScene(const Document& doc, Scene* scene, std::string* error)
{
    // The version in the header extension overrides the one of the container when both are
    // present.
    uint32_t version = doc.version;
    if (const Element* h = doc.find("FBXHeaderExtension"))
        if (const Element* v = h->child("FBXVersion"); v && !v->values.empty())
            version = static_cast<uint32_t>(v->values[0].toInt());
    // 6000 to 6999 goes to the version 6 reader; what is left below 7000 is older and refused.
    if (version >= 6000 && version < 7000)
        return document6ToScene(doc, scene, error);
    if (version < 7000)
        return fail(error, "FBX version " + std::to_string(version)
                               + " cannot be read: only FBX 6.x and 7.x files are supported");
    // Tested before anything is put into the scene, since the content would be unreadable.
    if (const Element* h = doc.find("FBXHeaderExtension"))
        if (const Element* enc = h->child("EncryptionType"); enc && !enc->values.empty() && enc->values[0].toInt() != 0)
            return fail(error, "encrypted FBX files cannot be read");

    if (const Element* g = doc.find("GlobalSettings"))
        readProperties(g->child("Properties70"), scene->globalSettings().properties());
    readExtraTemplates(doc, scene);

    // Shared by the next steps: readObject() fills it, readConnections() looks ids up in it and
    // marks attributes as used, readTakes() goes through its stacks.
    ReadObjects read;
    // The objects must be complete before the connections are read, because a link to an id not
    // yet seen would be taken for one to an object outside the model.
    if (const Element* objects = doc.find("Objects"))
        for (const Element& e : objects->children)
            if (!readObject(e, scene, read, error))
                return false;
    if (!readConnections(doc, scene, read, error))
        return false;
    // Comes after the objects because it asks whether a stack already has its stop times as
    // properties.
    readTakes(doc, read);
    // Nodes that no link has placed go under the root, or collectNodes() would not reach them when
    // writing. This has to wait for the connections, as linkObjects() places a node only while it
    // has no parent.
    for (int i = 0; i < scene->nodeCount(); ++i)
        if (!scene->node(i)->parent())
            scene->setParent(scene->node(i), scene->rootNode());
    return true;
}

} // namespace fbx
