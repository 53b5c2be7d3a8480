// FBX 6.1 documents: the scene written as models with "Properties60", name-based connections,
// global settings and takes with per-channel key lists, and read back from the same layout.
#include "platform/fbx/fbxdocument.h"

#include <cstdio>
#include <map>
#include <unordered_map>

namespace fbx {

namespace {

// This number is used both for the document's version and for the FBXVersion value in the header
// extension, so the two agree.
constexpr uint32_t kVersion6 = 6100;
// The prefix belongs to the stored name. Connections and takes refer to models by the prefixed
// text, and stripModelPrefix removes it for the scene's own node names.
const char kModelPrefix[] = "Model::";
const char kSceneName[] = "Model::Scene";

Value S(const std::string& s) { return Value::string(s); }
Value I(int32_t v) { return Value::int32(v); }
Value L(int64_t v) { return Value::int64(v); }
Value D(double v) { return Value::float64(v); }

// The result is false in every case, so callers can report and leave in one statement. A null
// error pointer drops the reason but still signals the failure.
bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

std::string modelName(const std::string& name) { return kModelPrefix + name; }

// "Limb" is the 6.x spelling of a skeleton joint's model type.
std::string modelType6(const Node& node)
{
    // document6ToScene maps "Limb" back to "LimbNode", so the two spellings have to be changed
    // together.
    if (node.modelType() == "LimbNode")
        return "Limb";
    return node.modelType();
}

// Each entry holds name, type and flags, followed by the property's own values, so a vector of
// three numbers gives six values. The label has no place in this layout and is dropped.
// readProperties60 relies on the values starting at index 3.
Element properties60(const PropertyList& props, const PropertyList* extra = nullptr)
{
    Element e("Properties60");
    auto add = [&e](const Property& p) {
        std::vector<Value> values{S(p.name), S(p.type), S(p.flags)};
        values.insert(values.end(), p.values.begin(), p.values.end());
        e.children.emplace_back("Property", std::move(values));
    };
    for (const Property& p : props.all())
        add(p);
    // The extra list fills gaps only: a name already present in the main list keeps the main
    // list's entry, so no name from the first list is repeated by the second.
    if (extra)
        for (const Property& p : extra->all())
            if (!props.find(p.name))
                add(p);
    return e;
}

// Node properties and attribute properties end up in one block here. On reading, TypeFlags is what
// tells document6ToScene to create an attribute again, so it is written only when the node has
// such flags.
Element modelElement(const Node& node)
{
    Element m("Model", {S(modelName(node.name())), S(modelType6(node))});
    m.add("Version", {I(232)});
    m.children.push_back(properties60(node.properties(), &node.attributeProperties()));
    m.add("MultiLayer", {I(0)});
    m.add("MultiTake", {I(1)});
    m.add("Shading", {Value::character('Y')});
    m.add("Culling", {S("CullingOff")});
    if (!node.attributeTypeFlags().empty())
        m.add("TypeFlags", {S(node.attributeTypeFlags())});
    return m;
}

// The key list of a curve: time, value and interpolation letters of every key, made while the
// file is written (a long take's lists would take gigabytes as values).
class CurveKeys : public ValueSource
{
public:
    // Only a reference to the curve is kept, and both count and forEach read the curve when
    // called. Changing its keys between those two calls would make the announced count differ from
    // the values delivered.
    explicit CurveKeys(const AnimCurve& curve) : m_curve(curve) {}

    // The sum must equal the number of visits forEach makes. One linear, one constant and one
    // cubic key give 3 + 4 + 6 = 13 values.
    size_t count() const override
    {
        size_t n = 0;
        for (int k = 0; k < m_curve.keyCount(); ++k)
            n += valuesOfKey(m_curve.keyInterpolation(k));
        return n;
    }

    // Every key starts with its time as a 64-bit integer and its value as a float, then its
    // letters. A linear key at time 0 with value 2 is visited as 0, 2, L. The order is the one
    // parseKeys expects.
    void forEach(const std::function<void(const Value&)>& visit) const override
    {
        for (int k = 0; k < m_curve.keyCount(); ++k) {
            visit(L(m_curve.keyTime(k)));
            visit(Value::float32(m_curve.keyValue(k)));
            switch (m_curve.keyInterpolation(k)) {
            case Interpolation::Constant:
                visit(Value::character('C'));
                visit(Value::character('n'));
                break;
            case Interpolation::Linear:
                visit(Value::character('L'));
                break;
            case Interpolation::Cubic:   // smooth, flat slopes
                visit(Value::character('U'));
                visit(Value::character('s'));
                visit(Value::float32(0.0f));
                visit(Value::float32(0.0f));
                break;
            }
        }
    }

private:
    // Time and value count as two, and the rest are letters and slopes. Adding a value to a case
    // in forEach requires the same change here.
    static size_t valuesOfKey(Interpolation i)
    {
        switch (i) {
        case Interpolation::Constant: return 4;
        case Interpolation::Linear: return 3;
        case Interpolation::Cubic: return 6;
        }
        return 3;
    }

    const AnimCurve& m_curve;
};

// KeyCount is the number of keys, not of values in the list: three keys may fill 13 values and
// still give 3. readTakeModel compares it with the keys it parsed and rejects the channel when
// they differ.
Element channelElement(const std::string& axis, const AnimCurve& curve)
{
    Element c("Channel", {S(axis)});
    c.add("Default", {D(curve.defaultValue())});
    c.add("KeyVer", {I(4005)});
    c.add("KeyCount", {I(curve.keyCount())});
    Element keys("Key");
    // The element shares ownership of the CurveKeys object but not of the curve it refers to.
    // Copies of the element share the same source.
    keys.generated = std::make_shared<CurveKeys>(curve);
    c.children.push_back(std::move(keys));
    c.add("Color", {D(1), D(1), D(1)});
    return c;
}

// The "Transform" channel of one model in a take: T, R and S groups with their X, Y, Z curves.
Element transformChannel(const std::vector<const AnimCurveNode*>& curveNodes)
{
    // The property names and group letters mirror the table in readTakeModel. The outer loop runs
    // over this table, so groups come out in the order T, R, S whatever the order of the curve
    // nodes.
    static const struct { const char* property; const char* group; int layerType; } groups[] = {
        {"Lcl Translation", "T", 1}, {"Lcl Rotation", "R", 2}, {"Lcl Scaling", "S", 3}};
    Element transform("Channel", {S("Transform")});
    for (const auto& g : groups) {
        for (const AnimCurveNode* cn : curveNodes) {
            if (cn->nodeProperty() != g.property)
                continue;
            Element group("Channel", {S(g.group)});
            // An axis without a curve gets no channel, so a group may hold fewer than three
            // curves.
            for (const char* axis : {"X", "Y", "Z"})
                if (const AnimCurve* curve = cn->curve(axis))
                    group.children.push_back(channelElement(axis, *curve));
            group.add("LayerType", {I(g.layerType)});
            transform.children.push_back(std::move(group));
            // Only the first curve node for a property is used; a second one for the same property
            // would produce a second group with the same letter.
            break;
        }
    }
    return transform;
}

// Stack name and time spans are written first, so a stack without layers still gives a take with
// its times and no models. Only layer 0 is read; curves of further layers do not reach the
// document.
Element takeElement(const AnimStack& stack, const Scene& scene)
{
    Element take("Take", {S(stack.name())});
    take.add("FileName", {S(stack.name() + ".tak")});
    const TimeSpan local = stack.localTimeSpan();
    const TimeSpan reference = stack.referenceTimeSpan();
    take.add("LocalTime", {L(local.start), L(local.stop)});
    take.add("ReferenceTime", {L(reference.start), L(reference.stop)});
    const AnimLayer* layer = stack.layerCount() > 0 ? stack.layer(0) : nullptr;
    if (!layer)
        return take;
    // Models in file order, each with the curve nodes that animate it.
    std::unordered_map<const Node*, std::vector<const AnimCurveNode*>> byNode;
    // Curve nodes not attached to a node are left out, since a take can address animation only
    // through a model's name.
    for (int i = 0; i < layer->curveNodeCount(); ++i)
        if (const AnimCurveNode* cn = layer->curveNode(i); cn && cn->node())
            byNode[cn->node()].push_back(cn);
    // Walking the scene's nodes instead of the map keeps the output order stable, because an
    // unordered map has no defined order. Nodes without an entry are not animated and get no model
    // in the take.
    for (int i = 0; i < scene.nodeCount(); ++i) {
        const Node* node = scene.node(i);
        const auto it = byNode.find(node);
        if (it == byNode.end())
            continue;
        Element model("Model", {S(modelName(node->name()))});
        model.add("Version", {D(1.1)});
        model.children.push_back(transformChannel(it->second));
        take.children.push_back(std::move(model));
    }
    return take;
}

// The default DateTime gives "1970-01-01 00:00:00:000". The widths are minimums that pad with
// zeros, and snprintf cuts the text at the buffer's size instead of writing past it.
std::string timeStampText(const DateTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return text;
}

// The %g format keeps six significant digits and drops trailing zeros, so 30.0 becomes "30" and
// 29.97 stays "29.97".
std::string frameRateText(double fps)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", fps);
    return text;
}

} // namespace

// Top-level elements are appended one after another, and each reference returned by emplace_back
// is used only until the next append to doc.elements, which may move the vector's contents. Keep
// that order when adding sections.
Document sceneToDocument6(const Scene& scene, Flavour /*flavour*/, const DocumentOptions& options)
{
    Document doc;
    doc.version = kVersion6;

    Element& header = doc.elements.emplace_back("FBXHeaderExtension");
    header.add("FBXHeaderVersion", {I(1003)});
    header.add("FBXVersion", {I(int32_t(kVersion6))});
    // This reference points into the header's children, so the stamp is filled completely before
    // anything else is added to the header.
    Element& stamp = header.add("CreationTimeStamp");
    const DateTime& t = options.created;
    stamp.add("Version", {I(1000)});
    stamp.add("Year", {I(t.year)});
    stamp.add("Month", {I(t.month)});
    stamp.add("Day", {I(t.day)});
    stamp.add("Hour", {I(t.hour)});
    stamp.add("Minute", {I(t.minute)});
    stamp.add("Second", {I(t.second)});
    stamp.add("Millisecond", {I(t.millisecond)});
    header.add("Creator", {S(options.creator)});
    header.add("OtherFlags").add("FlagPLE", {I(0)});
    doc.elements.emplace_back("CreationTime", std::vector<Value>{S(timeStampText(t))});
    doc.elements.emplace_back("Creator", std::vector<Value>{S(options.creator)});

    Element& defs = doc.elements.emplace_back("Definitions");
    defs.add("Version", {I(100)});
    // The total covers the models plus the single GlobalSettings object, so three nodes give 4. It
    // has to change if another kind of object is added to Objects below.
    defs.add("Count", {I(scene.nodeCount() + 1)});
    defs.add("ObjectType", {S("Model")}).add("Count", {I(scene.nodeCount())});
    defs.add("ObjectType", {S("GlobalSettings")}).add("Count", {I(1)});

    Element& objects = doc.elements.emplace_back("Objects");
    for (int i = 0; i < scene.nodeCount(); ++i)
        objects.children.push_back(modelElement(*scene.node(i)));
    // The settings are an entry inside Objects here, and document6ToScene looks for them there.
    Element settings("GlobalSettings");
    settings.add("Version", {I(1000)});
    settings.children.push_back(properties60(scene.globalSettings().properties()));
    objects.children.push_back(std::move(settings));

    Element& connections = doc.elements.emplace_back("Connections");
    for (int i = 0; i < scene.nodeCount(); ++i) {
        const Node* node = scene.node(i);
        const Node* parent = node->parent();
        // The child comes first and the parent second. A node with no parent, or directly under
        // the root, is connected to the fixed scene name, because the root itself is not looked up
        // as a model on reading.
        connections.add("Connect", {S("OO"), S(modelName(node->name())),
                                    S(!parent || parent == scene.rootNode() ? kSceneName : modelName(parent->name()))});
    }

    Element& takes = doc.elements.emplace_back("Takes");
    // The first stack is named as the current take; without stacks the name is empty.
    takes.add("Current", {S(scene.animStackCount() > 0 ? scene.animStack(0)->name() : std::string())});
    for (int i = 0; i < scene.animStackCount(); ++i)
        takes.children.push_back(takeElement(*scene.animStack(i), scene));

    // The older settings block that 6.x readers take the frame rate and time line from.
    const GlobalSettings& global = scene.globalSettings();
    // These times repeat the global settings' span, so the block agrees with the properties
    // written under Objects.
    const TimeSpan span = global.timeSpan();
    Element& version5 = doc.elements.emplace_back("Version5");
    Element& v5settings = version5.add("Settings");
    v5settings.add("FrameRate", {S(frameRateText(global.frameRate()))});
    v5settings.add("TimeFormat", {I(1)});
    v5settings.add("SnapOnFrames", {I(0)});
    v5settings.add("ReferenceTimeIndex", {I(-1)});
    v5settings.add("TimeLineStartTime", {L(span.start)});
    v5settings.add("TimeLineStopTime", {L(span.stop)});
    return doc;
}

// ---------------------------------------------------------------- reading

namespace {

// A null block is accepted and leaves the list unchanged, so callers can pass the result of
// child() directly. Entries with fewer than three values, or without a text name and type, are
// skipped rather than failing the whole file.
void readProperties60(const Element* props, PropertyList& out)
{
    if (!props)
        return;
    for (const Element& p : props->children) {
        if (p.name != "Property" || p.values.size() < 3 || !p.values[0].isString() || !p.values[1].isString())
            continue;
        std::vector<Value> values(p.values.begin() + 3, p.values.end());
        const std::string& type = p.values[1].toString();
        // Must run before the property is stored, as an ASCII file delivers integers in one width
        // whatever type the property declares.
        normalisePropertyValues(type, values);
        // The label argument is passed empty because this layout has none. Flags that are not text
        // are read as no flags.
        out.set(p.values[0].toString(), type, std::string(), p.values[2].isString() ? p.values[2].toString() : "",
                std::move(values));
    }
}

// "Model::Hips" becomes "Hips". A name without the prefix, or shorter than it, is returned
// unchanged, and only one prefix is removed.
std::string stripModelPrefix(const std::string& name)
{
    const std::string prefix = kModelPrefix;
    return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
}

// An interpolation letter: a character value, or a bare word read from an ASCII file.
bool letterOf(const Value& v, char* letter)
{
    // Letters and booleans share the Bool type and differ only in their number: a letter carries
    // its character code, such as 76 for 'L', while a boolean is 0 or 1 and is therefore refused.
    if (v.type() == Value::Bool && v.toInt() > 1) {
        *letter = char(v.toInt());
        return true;
    }
    if (v.type() == Value::String && v.toString().size() == 1) {
        *letter = v.toString()[0];
        return true;
    }
    return false;
}

// Key lists of KeyVer 4005: time, value, then "L" (linear), "C" and a letter (constant), or "U",
// a letter and two slopes (cubic), optionally followed by "n" or "a" and two weights.
bool parseKeys(const Element& keyElement, std::vector<Time>& times, std::vector<float>& values,
               std::vector<uint32_t>& flags, std::string* error)
{
    // One pass with a single index. Each key appends exactly one entry to times, values and flags,
    // so the three lists have equal length on success. The values 0, 1.5, L, 100, 2, C, n give
    // times 0 and 100 and values 1.5 and 2. After a failure the lists are incomplete and must not
    // be used.
    const std::vector<Value>& v = keyElement.values;
    size_t i = 0;
    // Bool values are excluded although they count as numbers, since a letter is stored as one and
    // would otherwise pass for a time or slope. Positions past the end give false, so callers may
    // look ahead freely.
    auto number = [&](size_t at) { return at < v.size() && v[at].isNumber() && v[at].type() != Value::Bool; };
    while (i < v.size()) {
        // The key is not yet in the list here, so times.size() is its index; the later messages
        // subtract one because the time has been appended by then.
        if (!number(i) || !number(i + 1))
            return fail(error, "FBX 6 key " + std::to_string(times.size()) + ": time and value expected");
        times.push_back(v[i].toInt());
        values.push_back(float(v[i + 1].toDouble()));
        i += 2;
        char letter = 0;
        if (i >= v.size() || !letterOf(v[i], &letter))
            return fail(error, "FBX 6 key " + std::to_string(times.size() - 1) + ": interpolation expected");
        ++i;
        char mode = 0;
        switch (letter) {
        case 'L':
            flags.push_back(keyFlags(Interpolation::Linear, TangentMode::Auto));
            break;
        case 'C':
            // The second letter is optional and its value is not kept. A following key starts with
            // a number, which letterOf refuses, so nothing of the next key is consumed.
            if (i < v.size() && letterOf(v[i], &mode))
                ++i;
            flags.push_back(keyFlags(Interpolation::Constant, TangentMode::Auto));
            break;
        case 'U':
            // Letter and both slopes are required, but only their presence matters: the key is
            // stored with automatic tangents and the slopes are not kept.
            if (i >= v.size() || !letterOf(v[i], &mode) || !number(i + 1) || !number(i + 2))
                return fail(error, "FBX 6 key " + std::to_string(times.size() - 1) + ": cubic slopes expected");
            i += 3;
            // The weights are recognised by their letter and passed over with it. Any other letter
            // stays in place and makes the next round fail, because a time is expected there.
            if (i < v.size() && letterOf(v[i], &mode) && (mode == 'n' || mode == 'a')) {
                if (!number(i + 1) || !number(i + 2))
                    return fail(error, "FBX 6 key " + std::to_string(times.size() - 1) + ": weights expected");
                i += 3;
            }
            flags.push_back(keyFlags(Interpolation::Cubic, TangentMode::Auto));
            break;
        default:
            return fail(error, "FBX 6 key " + std::to_string(times.size() - 1) + ": unknown interpolation '"
                                   + std::string(1, letter) + "'");
        }
    }
    return true;
}

// Walks Transform, then the T, R or S group, then the axis channel. Names outside this path are
// skipped, so other channels do not stop the import, whereas a broken key list on the path fails
// the whole take.
bool readTakeModel(const Element& model, Node* node, AnimLayer* layer, std::string* error)
{
    static const std::map<std::string, std::string> properties{
        {"T", "Lcl Translation"}, {"R", "Lcl Rotation"}, {"S", "Lcl Scaling"}};
    for (const Element* transform : model.childrenNamed("Channel")) {
        if (transform->values.empty() || transform->values[0].toString() != "Transform")
            continue;
        for (const Element* group : transform->childrenNamed("Channel")) {
            const auto property = properties.find(group->values.empty() ? std::string() : group->values[0].toString());
            if (property == properties.end())
                continue;
            for (const Element* channel : group->childrenNamed("Channel")) {
                const std::string axis = channel->values.empty() ? std::string() : channel->values[0].toString();
                if (axis != "X" && axis != "Y" && axis != "Z")
                    continue;
                std::vector<Time> times;
                std::vector<float> values;
                std::vector<uint32_t> flags;
                std::string why;
                // A channel without a Key element has an empty list. It can still carry a default
                // value, and it must still agree with KeyCount if that is given.
                if (const Element* keys = channel->child("Key"))
                    if (!parseKeys(*keys, times, values, flags, &why))
                        return fail(error, "model \"" + node->name() + "\": " + why);
                const Element* count = channel->child("KeyCount");
                if (count && !count->values.empty() && count->values[0].toInt() != int64_t(times.size()))
                    return fail(error, "model \"" + node->name() + "\": " + std::to_string(times.size())
                                           + " keys but KeyCount " + std::to_string(count->values[0].toInt()));
                // The curve is requested only after the list has been parsed and counted, so a
                // list rejected by those checks does not reach the scene.
                AnimCurve* curve = node->curve(layer, property->second, axis, true);
                if (const Element* def = channel->child("Default"); def && !def->values.empty())
                    curve->setDefaultValue(def->values[0].toDouble());
                if (!curve->setKeys(std::move(times), std::move(values), std::move(flags)))
                    return fail(error, "model \"" + node->name() + "\": key times not in increasing order");
            }
        }
    }
    return true;
}

// A missing element or one with fewer than two values gives a default-constructed span, not an
// error.
TimeSpan spanOf(const Element* e)
{
    TimeSpan span;
    if (e && e->values.size() >= 2) {
        span.start = e->values[0].toInt();
        span.stop = e->values[1].toInt();
    }
    return span;
}

} // namespace

// Objects are read first because connections and takes find their models in the map built from
// them. Sections are looked up by name, so their order in the document does not matter, and a
// missing section is skipped.
bool document6ToScene(const Document& doc, Scene* scene, std::string* error)
{
    if (const Element* h = doc.find("FBXHeaderExtension"))
        if (const Element* enc = h->child("EncryptionType"); enc && !enc->values.empty() && enc->values[0].toInt() != 0)
            return fail(error, "encrypted FBX files cannot be read");

    // The keys keep the stored spelling including any prefix, since the other sections repeat that
    // exact text.
    std::unordered_map<std::string, Node*> nodes;   // by "Model::Name"
    if (const Element* objects = doc.find("Objects")) {
        for (const Element& e : objects->children) {
            if (e.name == "GlobalSettings") {
                readProperties60(e.child("Properties60"), scene->globalSettings().properties());
                continue;
            }
            if (e.name != "Model")
                continue;   // other object kinds are not modelled for 6.x files
            if (e.values.empty() || !e.values[0].isString())
                return fail(error, "model without a name");
            const std::string stored = e.values[0].toString();
            // Names are the only identity a model has in this layout, so a second model with the
            // same name would make every reference to it ambiguous.
            if (nodes.count(stored))
                return fail(error, "model name \"" + stored + "\" used twice");
            std::string type = e.values.size() > 1 ? e.values[1].toString() : std::string("Null");
            if (type == "Limb")
                type = "LimbNode";
            const std::string name = stripModelPrefix(stored);
            Node* node = scene->addNode(0, name, type);
            readProperties60(e.child("Properties60"), node->properties());
            // Without TypeFlags the node gets no attribute here. For "Skeleton" the attribute type
            // is "LimbNode" whatever the model's type is; otherwise it follows the model's type.
            if (const Element* flags = e.child("TypeFlags"); flags && !flags->values.empty()) {
                const std::string typeFlags = flags->values[0].toString();
                scene->setNodeAttribute(node, 0, name, typeFlags == "Skeleton" ? "LimbNode" : type, typeFlags);
                // The writer merges attribute properties into the model's block, and this moves
                // Size back to the attribute. Other properties stay on the node.
                if (const Property* size = node->properties().find("Size")) {
                    // A copy is taken so that nothing depends on the node's own entry when it is
                    // removed below.
                    const Property copy = *size;
                    node->attributeProperties().set(copy.name, copy.type, copy.label, copy.flags, copy.values);
                    node->properties().remove("Size");
                }
            }
            nodes[stored] = node;
        }
    }

    if (const Element* connections = doc.find("Connections")) {
        for (const Element& c : connections->children) {
            if (c.name != "Connect" || c.values.size() < 3 || c.values[0].toString() != "OO")
                continue;
            const auto child = nodes.find(c.values[1].toString());
            // An unknown child is tolerated because other object kinds were skipped above, but an
            // unknown parent of a known model is an error, as the hierarchy could not be rebuilt.
            if (child == nodes.end())
                continue;   // connections of objects that are not models
            const std::string parentName = c.values[2].toString();
            Node* parent = scene->rootNode();
            if (parentName != kSceneName) {
                const auto it = nodes.find(parentName);
                if (it == nodes.end())
                    return fail(error, "connection to unknown model \"" + parentName + "\"");
                parent = it->second;
            }
            if (!scene->setParent(child->second, parent))
                return fail(error, "model hierarchy has a cycle at \"" + child->first + "\"");
        }
    }
    // Models that no connection has placed are attached to the root, so none stays outside the
    // tree.
    for (const auto& entry : nodes)
        if (!entry.second->parent())
            scene->setParent(entry.second, scene->rootNode());

    if (const Element* takes = doc.find("Takes")) {
        for (const Element* take : takes->childrenNamed("Take")) {
            const std::string name = take->values.empty() ? std::string("Take 001") : take->values[0].toString();
            AnimStack* stack = scene->addAnimStack(0, name);
            // Every take becomes one stack with exactly one layer, linked before its curves are
            // read into it.
            AnimLayer* layer = scene->addAnimLayer(0, "BaseLayer");
            scene->linkLayer(stack, layer);
            stack->setLocalTimeSpan(spanOf(take->child("LocalTime")));
            stack->setReferenceTimeSpan(spanOf(take->child("ReferenceTime")));
            for (const Element* model : take->childrenNamed("Model")) {
                const std::string stored = model->values.empty() ? std::string() : model->values[0].toString();
                const auto it = nodes.find(stored);
                // Unlike a connection's child, an unknown model in a take is an error, since its
                // curves would have no node to go to.
                if (it == nodes.end())
                    return fail(error, "take \"" + name + "\" animates unknown model \"" + stored + "\"");
                // The reason has already been stored by readTakeModel, so it is passed on
                // unchanged.
                if (!readTakeModel(*model, it->second, layer, error))
                    return false;
            }
        }
    }
    return true;
}

} // namespace fbx
