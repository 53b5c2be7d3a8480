/*
 * Holds an FBX scene in memory: a tree of nodes, their named properties, and the animation that
 * drives them. The Scene owns its objects and hands out raw pointers; the links between parents
 * and children, and from stack to layer to curve node to curve, are plain pointers that own
 * nothing. The add functions make an unlinked object with a given or new id, the link functions
 * connect objects, and the create functions do both. Most settings live in property lists, so
 * typed getters and setters are thin views over named values. Node::curve() is the usual way in
 * for animation, building the missing links on request.
 */
#include "platform/fbx/fbxscene.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace fbx {

Time timeFromSeconds(double seconds)
{
    const double ticks = seconds * static_cast<double>(kTicksPerSecond);
    // Written as a negated range test so that NaN, which fails both comparisons, also ends in 0.
    // The limits lie just inside the signed 64-bit range of about 9.22e18, beyond which llround()
    // has no defined result.
    if (!(ticks > -9.2e18 && ticks < 9.2e18))
        return 0;
    return static_cast<Time>(std::llround(ticks));
}

double timeToSeconds(Time t)
{
    // Both sides are converted before dividing; an integer division would lose the fraction of a
    // second.
    return static_cast<double>(t) / static_cast<double>(kTicksPerSecond);
}

// ---------------------------------------------------------------- PropertyList

const Property* PropertyList::find(const std::string& name) const
{
    for (const Property& p : m_props)
        if (p.name == name)
            return &p;
    return nullptr;
}

Property* PropertyList::find(const std::string& name)
{
    for (Property& p : m_props)
        if (p.name == name)
            return &p;
    return nullptr;
}

// An existing property is overwritten in place and keeps its position; a new one goes to the end.
// Names therefore stay unique in a list filled through this method, and the order of first
// insertion is kept.
Property& PropertyList::set(const std::string& name, const std::string& type, const std::string& label,
                            const std::string& flags, std::vector<Value> values)
{
    Property* p = find(name);
    if (!p) {
        m_props.emplace_back();
        p = &m_props.back();
        p->name = name;
    }
    p->type = type;
    p->label = label;
    p->flags = flags;
    p->values = std::move(values);
    return *p;
}

bool PropertyList::remove(const std::string& name)
{
    const auto it = std::find_if(m_props.begin(), m_props.end(),
                                 [&](const Property& p) { return p.name == name; });
    if (it == m_props.end())
        return false;
    m_props.erase(it);
    return true;
}

// The default covers three cases: no such property, a property without values, and a first value
// that is not a number.
double PropertyList::getDouble(const std::string& name, double def) const
{
    const Property* p = find(name);
    return p && !p->values.empty() && p->values[0].isNumber() ? p->values[0].toDouble() : def;
}

int64_t PropertyList::getInt(const std::string& name, int64_t def) const
{
    const Property* p = find(name);
    return p && !p->values.empty() && p->values[0].isNumber() ? p->values[0].toInt() : def;
}

Vec3 PropertyList::getVec3(const std::string& name, Vec3 def) const
{
    const Property* p = find(name);
    // A property with fewer than three values counts as missing, so the result is never a mix of
    // stored and default components.
    if (!p || p->values.size() < 3)
        return def;
    return {p->values[0].toDouble(), p->values[1].toDouble(), p->values[2].toDouble()};
}

std::string PropertyList::getString(const std::string& name, const std::string& def) const
{
    const Property* p = find(name);
    return p && !p->values.empty() && p->values[0].isString() ? p->values[0].toString() : def;
}

void PropertyList::setDouble(const std::string& name, double v)
{
    set(name, "double", "Number", "", {Value::float64(v)});
}

void PropertyList::setInt(const std::string& name, int v)
{
    set(name, "int", "Integer", "", {Value::int32(v)});
}

// Stored as a 32-bit 0 or 1 under the type name "bool", not as a separate kind of value.
void PropertyList::setBool(const std::string& name, bool v)
{
    set(name, "bool", "", "", {Value::int32(v ? 1 : 0)});
}

void PropertyList::setEnum(const std::string& name, int v)
{
    set(name, "enum", "", "", {Value::int32(v)});
}

// Ticks need the 64-bit value; setInt() would cut them to 32 bits.
void PropertyList::setTime(const std::string& name, Time v)
{
    set(name, "KTime", "Time", "", {Value::int64(v)});
}

void PropertyList::setString(const std::string& name, const std::string& v)
{
    set(name, "KString", "", "", {Value::string(v)});
}

void PropertyList::setVec3(const std::string& name, const std::string& type, const std::string& label,
                           const std::string& flags, Vec3 v)
{
    set(name, type, label, flags, {Value::float64(v.x), Value::float64(v.y), Value::float64(v.z)});
}

// ---------------------------------------------------------------- Node

NodeType Node::type() const
{
    // The type is worked out from the model type string at each call. Strings other than these
    // three give Other, while the string itself stays stored in the node.
    if (m_modelType == "LimbNode")
        return NodeType::LimbNode;
    if (m_modelType == "Null")
        return NodeType::Null;
    if (m_modelType == "Root")
        return NodeType::Root;
    return NodeType::Other;
}

Node* Node::child(int index) const
{
    return index >= 0 && index < childCount() ? m_children[static_cast<size_t>(index)] : nullptr;
}

Vec3 Node::lclTranslation() const { return properties().getVec3("Lcl Translation"); }
Vec3 Node::lclRotation() const { return properties().getVec3("Lcl Rotation"); }
// A missing scale has to read as 1, not 0, or the node would collapse to a point.
Vec3 Node::lclScaling() const { return properties().getVec3("Lcl Scaling", {1.0, 1.0, 1.0}); }
Vec3 Node::preRotation() const { return properties().getVec3("PreRotation"); }
Vec3 Node::postRotation() const { return properties().getVec3("PostRotation"); }
bool Node::rotationActive() const { return properties().getBool("RotationActive"); }
int Node::rotationOrder() const { return static_cast<int>(properties().getInt("RotationOrder")); }

void Node::setLclTranslation(Vec3 v) { properties().setVec3("Lcl Translation", "Lcl Translation", "", "A", v); }
void Node::setLclRotation(Vec3 v) { properties().setVec3("Lcl Rotation", "Lcl Rotation", "", "A", v); }
void Node::setLclScaling(Vec3 v) { properties().setVec3("Lcl Scaling", "Lcl Scaling", "", "A", v); }
void Node::setPreRotation(Vec3 v) { properties().setVec3("PreRotation", "Vector3D", "Vector", "", v); }
void Node::setPostRotation(Vec3 v) { properties().setVec3("PostRotation", "Vector3D", "Vector", "", v); }
void Node::setRotationActive(bool on) { properties().setBool("RotationActive", on); }
void Node::setRotationOrder(int order) { properties().setEnum("RotationOrder", order); }

// Finds the curve for one channel, or builds what is missing when create is set. On a node with an
// X rotation of 90 and no animation, asking for "Lcl Rotation" and "X" makes a curve node named
// "R" whose "d|X" is 90, then a curve with default value 90. Without create, the first missing
// link gives null and the scene is unchanged.
AnimCurve* Node::curve(AnimLayer* layer, const std::string& property, const std::string& channel,
                       bool create)
{
    if (!layer || channel.empty())
        return nullptr;
    AnimCurveNode* cn = layer->findCurveNode(this, property);
    if (!cn) {
        if (!create)
            return nullptr;
        cn = m_scene->createCurveNode(this, property, layer);
    }
    if (AnimCurve* c = cn->curve(channel))
        return c;
    if (!create)
        return nullptr;
    // Callers may pass "X" or "d|X". The prefixed form has to be stored, because
    // AnimCurveNode::curve() adds the prefix before it compares.
    const std::string key = channel.rfind("d|", 0) == 0 ? channel : "d|" + channel;
    AnimCurve* c = m_scene->addCurve(0, "");
    // The default is what evaluate() returns while the curve has no keys, so a new curve holds the
    // channel's static value and the first key added takes it over.
    c->setDefaultValue(cn->properties().getDouble(key, 0.0));
    m_scene->linkCurve(cn, c, key);
    return c;
}

AnimCurve* Node::findCurve(const AnimLayer* layer, const std::string& property, const std::string& channel) const
{
    const AnimCurveNode* cn = layer ? layer->findCurveNode(this, property) : nullptr;
    return cn ? cn->curve(channel) : nullptr;
}

// ---------------------------------------------------------------- AnimCurve

uint32_t keyFlags(Interpolation interpolation, TangentMode tangent)
{
    // A constant key holds its value up to the next key, so no tangent bits are added and the
    // tangent argument is ignored.
    if (interpolation == Interpolation::Constant)
        return keyflags::Constant;
    uint32_t flags = interpolation == Interpolation::Linear ? keyflags::Linear : keyflags::Cubic;
    switch (tangent) {
    case TangentMode::Auto: flags |= keyflags::TangentAuto; break;
    case TangentMode::User: flags |= keyflags::TangentUser; break;
    // Break is stored as an addition to User, so code that tests for the user bit sees broken
    // tangents as well.
    case TangentMode::Break: flags |= keyflags::TangentUser | keyflags::TangentBreak; break;
    case TangentMode::TCB: flags |= keyflags::TangentTCB; break;
    }
    return flags;
}

// Gives the value at any time: the default without keys, the end values outside the keyed range,
// and otherwise a value from the two surrounding keys. With keys 0 and 10 holding 2 and 4, time 5
// gives hi = 1, lo = 0, f = 0.5 and the result 3. Tangents are not read, so a cubic span is also
// evaluated as a straight line.
float AnimCurve::evaluate(Time t) const
{
    if (m_times.empty())
        return static_cast<float>(m_default);
    if (t <= m_times.front())
        return m_values.front();
    if (t >= m_times.back())
        return m_values.back();
    // The two returns above leave t strictly between the first and last key, so upper_bound()
    // finds neither the beginning nor the end, and both hi and lo are valid. For a t exactly on a
    // key, lo is that key and f is 0.
    const size_t hi = static_cast<size_t>(std::upper_bound(m_times.begin(), m_times.end(), t) - m_times.begin());
    const size_t lo = hi - 1;
    // The left key decides the shape of the span up to the next one.
    if ((m_flags[lo] & keyflags::InterpolationMask) == keyflags::Constant)
        return m_values[lo];
    const double f = static_cast<double>(t - m_times[lo]) / static_cast<double>(m_times[hi] - m_times[lo]);
    return static_cast<float>(m_values[lo] + (m_values[hi] - m_values[lo]) * f);
}

// Returns the index of the key at t, adding it if needed. A new key takes the value the curve
// already has there, so keys 0 and 10 holding 2 and 4 with a key added at 5 give index 1 and value
// 3. An existing key is returned untouched. Adding in rising time order takes the short append
// path; other insertions shift the later keys and their indices.
int AnimCurve::keyAdd(Time t)
{
    const uint32_t defaultFlags = keyFlags(Interpolation::Linear, TangentMode::Auto);
    if (m_times.empty() || t > m_times.back()) {
        // Must be evaluated before the pushes, since evaluate() relies on the three arrays having
        // equal length.
        const float v = evaluate(t);
        // A new key continues the interpolation of the key before it; linear with auto tangents
        // applies just to the first key of an empty curve.
        const uint32_t f = m_flags.empty() ? defaultFlags : m_flags.back();
        m_times.push_back(t);
        m_values.push_back(v);
        m_flags.push_back(f);
        return keyCount() - 1;
    }
    const auto it = std::lower_bound(m_times.begin(), m_times.end(), t);
    const size_t i = static_cast<size_t>(it - m_times.begin());
    // Reading *it is valid because t is not beyond the last key at this point, so lower_bound()
    // found an element.
    if (*it == t)
        return static_cast<int>(i);
    const float v = evaluate(t);
    // A key placed before the first one has no predecessor and copies the flags of the key it
    // pushes back.
    const uint32_t f = i > 0 ? m_flags[i - 1] : m_flags[i];
    // The insertion may reallocate and invalidate it, so the other two arrays are addressed
    // through the index i.
    m_times.insert(it, t);
    m_values.insert(m_values.begin() + static_cast<std::ptrdiff_t>(i), v);
    m_flags.insert(m_flags.begin() + static_cast<std::ptrdiff_t>(i), f);
    return static_cast<int>(i);
}

bool AnimCurve::keySet(int index, Time t, float value, Interpolation interpolation, TangentMode tangent)
{
    if (index < 0 || index >= keyCount())
        return false;
    const size_t i = static_cast<size_t>(index);
    // The new time must stay strictly between the neighbours, so that the order holds and the
    // index keeps its meaning. With keys at 0, 10 and 20, the middle one may move to 1 through 19
    // but not to 0 or 20. A refused call changes nothing.
    if ((i > 0 && m_times[i - 1] >= t) || (i + 1 < m_times.size() && m_times[i + 1] <= t))
        return false;
    m_times[i] = t;
    m_values[i] = value;
    m_flags[i] = keyFlags(interpolation, tangent);
    return true;
}

void AnimCurve::keyClear()
{
    m_times.clear();
    m_values.clear();
    m_flags.clear();
}

void AnimCurve::reserve(size_t keys)
{
    m_times.reserve(keys);
    m_values.reserve(keys);
    m_flags.reserve(keys);
}

Time AnimCurve::keyTime(int index) const
{
    // An index out of range gives 0, which is also a possible key time, so callers that need the
    // difference must compare with keyCount().
    return index >= 0 && index < keyCount() ? m_times[static_cast<size_t>(index)] : 0;
}

float AnimCurve::keyValue(int index) const
{
    return index >= 0 && index < keyCount() ? m_values[static_cast<size_t>(index)] : 0.0f;
}

uint32_t AnimCurve::keyAttrFlags(int index) const
{
    return index >= 0 && index < keyCount() ? m_flags[static_cast<size_t>(index)] : 0;
}

Interpolation AnimCurve::keyInterpolation(int index) const
{
    // An index out of range yields flags of 0, which end up as Linear below, as does any pattern
    // other than constant and cubic.
    const uint32_t f = keyAttrFlags(index) & keyflags::InterpolationMask;
    if (f == keyflags::Constant)
        return Interpolation::Constant;
    if (f == keyflags::Cubic)
        return Interpolation::Cubic;
    return Interpolation::Linear;
}

void AnimCurve::setKeyValue(int index, float value)
{
    if (index >= 0 && index < keyCount())
        m_values[static_cast<size_t>(index)] = value;
}

// Replaces the whole curve or nothing: the checks run before the moves, so a refusal leaves the
// old keys in place. Times must rise strictly, which evaluate() needs for its binary search and to
// avoid dividing by a zero span. Three empty arrays are accepted and clear the curve.
bool AnimCurve::setKeys(std::vector<Time> times, std::vector<float> values, std::vector<uint32_t> flags)
{
    if (times.size() != values.size() || times.size() != flags.size())
        return false;
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] <= times[i - 1])
            return false;
    m_times = std::move(times);
    m_values = std::move(values);
    m_flags = std::move(flags);
    return true;
}

// ---------------------------------------------------------------- curve nodes, layers, stacks

AnimCurve* AnimCurveNode::curve(const std::string& channel) const
{
    // rfind() with position 0 tests just the start of the string. The stored names are compared as
    // they are, so a curve linked under a name without the prefix is not found here.
    const std::string key = channel.rfind("d|", 0) == 0 ? channel : "d|" + channel;
    for (const auto& c : m_curves)
        if (c.first == key)
            return c.second;
    return nullptr;
}

AnimCurveNode* AnimLayer::curveNode(int index) const
{
    return index >= 0 && index < curveNodeCount() ? m_curveNodes[static_cast<size_t>(index)] : nullptr;
}

// Nodes are compared by address, not by name, so two nodes of the same name keep separate curve
// nodes.
AnimCurveNode* AnimLayer::findCurveNode(const Node* node, const std::string& property) const
{
    for (AnimCurveNode* cn : m_curveNodes)
        if (cn->node() == node && cn->nodeProperty() == property)
            return cn;
    return nullptr;
}

void AnimLayer::setBlendModeBypass(int dataType, bool on)
{
    uint64_t mask = blendModeBypass();
    // A negative dataType selects the low 24 bits together, mask 0xFFFFFF, and 0 to 63 select one
    // bit, so 3 gives 8. From 64 on the shift would be undefined, so no bit is selected and the
    // mask keeps its value.
    const uint64_t bits = dataType < 0 ? ((uint64_t(1) << 24) - 1)
                                       : (dataType < 64 ? uint64_t(1) << dataType : 0);
    mask = on ? (mask | bits) : (mask & ~bits);
    // The property keeps the mask as a signed 64-bit value; blendModeBypass() casts it back, so
    // the bit pattern survives the round trip.
    properties().set("BlendModeBypass", "ULongLong", "", "", {Value::int64(static_cast<int64_t>(mask))});
}

uint64_t AnimLayer::blendModeBypass() const
{
    return static_cast<uint64_t>(properties().getInt("BlendModeBypass", 0));
}

AnimLayer* AnimStack::layer(int index) const
{
    return index >= 0 && index < layerCount() ? m_layers[static_cast<size_t>(index)] : nullptr;
}

TimeSpan AnimStack::localTimeSpan() const
{
    return {properties().getInt("LocalStart"), properties().getInt("LocalStop")};
}

TimeSpan AnimStack::referenceTimeSpan() const
{
    return {properties().getInt("ReferenceStart"), properties().getInt("ReferenceStop")};
}

void AnimStack::setLocalTimeSpan(TimeSpan span)
{
    // Start and stop are separate properties, written as given, with no check of their order.
    properties().setTime("LocalStart", span.start);
    properties().setTime("LocalStop", span.stop);
}

void AnimStack::setReferenceTimeSpan(TimeSpan span)
{
    properties().setTime("ReferenceStart", span.start);
    properties().setTime("ReferenceStop", span.stop);
}

// ---------------------------------------------------------------- GlobalSettings

bool AxisSystem::operator==(const AxisSystem& o) const
{
    return upAxis == o.upAxis && upAxisSign == o.upAxisSign && frontAxis == o.frontAxis
           && frontAxisSign == o.frontAxisSign && coordAxis == o.coordAxis && coordAxisSign == o.coordAxisSign;
}

GlobalSettings::GlobalSettings()
{
    // The axis values repeat the fallbacks in axisSystem(), so a fresh object and one lacking
    // these properties report the same axes.
    m_props.setInt("UpAxis", 1);
    m_props.setInt("UpAxisSign", 1);
    m_props.setInt("FrontAxis", 2);
    m_props.setInt("FrontAxisSign", 1);
    m_props.setInt("CoordAxis", 0);
    m_props.setInt("CoordAxisSign", 1);
    m_props.setInt("OriginalUpAxis", 1);
    m_props.setInt("OriginalUpAxisSign", 1);
    m_props.setDouble("UnitScaleFactor", 1.0);
    m_props.setDouble("OriginalUnitScaleFactor", 1.0);
    m_props.setVec3("AmbientColor", "ColorRGB", "Color", "", {0.0, 0.0, 0.0});
    m_props.setString("DefaultCamera", "Producer Perspective");
    m_props.setEnum("TimeMode", static_cast<int>(TimeMode::Frames30));
    m_props.setEnum("TimeProtocol", 2);
    m_props.setEnum("SnapOnFrameMode", 0);
    m_props.setTime("TimeSpanStart", 0);
    // Times are in ticks, so the default span runs from zero to one second.
    m_props.setTime("TimeSpanStop", kTicksPerSecond);
    m_props.setDouble("CustomFrameRate", -1.0);
    m_props.set("TimeMarker", "Compound", "", "", {});
    m_props.setInt("CurrentTimeMarker", -1);
}

AxisSystem GlobalSettings::axisSystem() const
{
    AxisSystem a;
    a.upAxis = static_cast<int>(m_props.getInt("UpAxis", 1));
    a.upAxisSign = static_cast<int>(m_props.getInt("UpAxisSign", 1));
    a.frontAxis = static_cast<int>(m_props.getInt("FrontAxis", 2));
    a.frontAxisSign = static_cast<int>(m_props.getInt("FrontAxisSign", 1));
    a.coordAxis = static_cast<int>(m_props.getInt("CoordAxis", 0));
    a.coordAxisSign = static_cast<int>(m_props.getInt("CoordAxisSign", 1));
    return a;
}

void GlobalSettings::setAxisSystem(const AxisSystem& a)
{
    m_props.setInt("UpAxis", a.upAxis);
    m_props.setInt("UpAxisSign", a.upAxisSign);
    m_props.setInt("FrontAxis", a.frontAxis);
    m_props.setInt("FrontAxisSign", a.frontAxisSign);
    m_props.setInt("CoordAxis", a.coordAxis);
    m_props.setInt("CoordAxisSign", a.coordAxisSign);
    // The original up axis is overwritten too, so the settings keep no trace of an earlier one.
    m_props.setInt("OriginalUpAxis", a.upAxis);
    m_props.setInt("OriginalUpAxisSign", a.upAxisSign);
}

double GlobalSettings::unitScaleFactor() const
{
    return m_props.getDouble("UnitScaleFactor", 1.0);
}

void GlobalSettings::setUnitScaleFactor(double factor)
{
    m_props.setDouble("UnitScaleFactor", factor);
    // As with the axes, the original factor follows the new one and does not record the previous
    // unit.
    m_props.setDouble("OriginalUnitScaleFactor", factor);
}

TimeMode GlobalSettings::timeMode() const
{
    const int64_t m = m_props.getInt("TimeMode", 0);
    // A number outside 0 to 18 must not be cast into the enum, so it becomes Default, which
    // frameRate() reports as 30.
    return m >= 0 && m <= 18 ? static_cast<TimeMode>(m) : TimeMode::Default;
}

namespace {
struct ModeRate { TimeMode mode; double fps; };
// Read in two directions, so the order matters. frameRate() looks up a mode in the whole table,
// while setFrameRate() searches by rate in the first 11 entries, up to Frames72. Those rates are
// unique; the entries after them repeat 30 or hold fractional rates. An entry inserted among the
// first 11 needs the loop limit there changed with it.
const ModeRate kModeRates[] = {
    {TimeMode::Frames120, 120.0}, {TimeMode::Frames100, 100.0}, {TimeMode::Frames60, 60.0},
    {TimeMode::Frames50, 50.0}, {TimeMode::Frames48, 48.0}, {TimeMode::Frames30, 30.0},
    {TimeMode::Pal, 25.0}, {TimeMode::Frames24, 24.0}, {TimeMode::Frames1000, 1000.0},
    {TimeMode::Frames96, 96.0}, {TimeMode::Frames72, 72.0}, {TimeMode::Frames30Drop, 30.0},
    {TimeMode::NtscDropFrame, 29.97002617}, {TimeMode::NtscFullFrame, 29.97002617},
    {TimeMode::FilmFullFrame, 23.976}, {TimeMode::Frames59_94, 59.94}, {TimeMode::Frames119_88, 119.88},
    {TimeMode::Default, 30.0},
};
} // namespace

double GlobalSettings::frameRate() const
{
    const TimeMode mode = timeMode();
    // A custom mode has no fixed rate and takes it from the property that setFrameRate() writes
    // along with the mode.
    if (mode == TimeMode::Custom)
        return m_props.getDouble("CustomFrameRate", 30.0);
    for (const ModeRate& m : kModeRates)
        if (m.mode == mode)
            return m.fps;
    return 30.0;
}

void GlobalSettings::setFrameRate(double fps)
{
    // Only the plain whole-number modes are matched; everything else is a custom rate.
    for (size_t i = 0; i < 11; ++i) {
        // The comparison is exact: 25.0 selects Pal and 30.0 selects Frames30, while 29.97 matches
        // nothing and is stored as a custom rate.
        if (kModeRates[i].fps == fps) {
            m_props.setEnum("TimeMode", static_cast<int>(kModeRates[i].mode));
            // Puts back the constructor's value, so a custom rate set earlier does not linger
            // beside a fixed mode.
            m_props.setDouble("CustomFrameRate", -1.0);
            return;
        }
    }
    m_props.setEnum("TimeMode", static_cast<int>(TimeMode::Custom));
    m_props.setDouble("CustomFrameRate", fps);
}

TimeSpan GlobalSettings::timeSpan() const
{
    return {m_props.getInt("TimeSpanStart"), m_props.getInt("TimeSpanStop")};
}

void GlobalSettings::setTimeSpan(TimeSpan span)
{
    m_props.setTime("TimeSpanStart", span.start);
    m_props.setTime("TimeSpanStop", span.stop);
}

// ---------------------------------------------------------------- Scene

Scene::Scene()
{
    // The root has id 0 and is kept apart from m_nodes, so node() does not return it. The add
    // functions read id 0 as a request for a new id, so the root's id cannot be asked for there.
    m_root.reset(new Node(this, 0, "RootNode"));
    m_root->m_modelType = "Null";
}

Scene::~Scene() = default;

int64_t Scene::newId()
{
    return m_nextId++;
}

void Scene::reserveId(int64_t id)
{
    // Keeps the counter above each id given from outside, so newId() does not hand it out again.
    // With the counter at 100, reserving 500 moves it to 501, and a later 200 changes nothing.
    if (id >= m_nextId)
        m_nextId = id + 1;
}

// The node is owned by the scene but not yet in the tree; until setParent() is called, findNode()
// cannot reach it.
Node* Scene::addNode(int64_t id, const std::string& name, const std::string& modelType)
{
    if (id == 0)
        id = newId();
    reserveId(id);
    m_nodes.emplace_back(new Node(this, id, name));
    Node* n = m_nodes.back().get();
    n->m_modelType = modelType;
    return n;
}

void Scene::setNodeAttribute(Node* node, int64_t id, const std::string& name, const std::string& type,
                             const std::string& typeFlags)
{
    // The attribute is an object with its own id, drawn from the same counter as the node ids.
    if (id == 0)
        id = newId();
    reserveId(id);
    node->m_attrId = id;
    node->m_attrName = name;
    node->m_attrType = type;
    node->m_attrFlags = typeFlags;
}

Node* Scene::createNode(const std::string& name, NodeType type, Node* parent)
{
    // A type other than LimbNode and Root gets the model string "Null". For Other no attribute is
    // added either, and type() then reports Null for the new node.
    const char* modelType = type == NodeType::LimbNode ? "LimbNode" : type == NodeType::Root ? "Root" : "Null";
    Node* n = addNode(0, name, modelType);
    if (type == NodeType::LimbNode)
        setNodeAttribute(n, 0, name, "LimbNode", "Skeleton");
    else if (type == NodeType::Root)
        setNodeAttribute(n, 0, name, "Root", "Skeleton");
    else if (type == NodeType::Null)
        setNodeAttribute(n, 0, name, "Null", "Null");
    setParent(n, parent ? parent : m_root.get());
    return n;
}

// Moves a node, with its subtree, to the end of the new parent's children. The checks come before
// the detaching, so a refused call leaves the tree as it was. Giving a node its current parent
// again moves it behind its siblings.
bool Scene::setParent(Node* node, Node* parent)
{
    if (!node || !parent || node == m_root.get())
        return false;
    // Walks from the new parent up to the root. If B is a child of A, putting A under B meets A on
    // the way and is refused; otherwise the two would form a loop cut off from the root. A node
    // cannot be its own parent for the same reason.
    for (Node* p = parent; p; p = p->m_parent)
        if (p == node)
            return false;
    if (node->m_parent) {
        auto& siblings = node->m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    }
    node->m_parent = parent;
    parent->m_children.push_back(node);
    return true;
}

// Searches level by level, so of several nodes with the same name the one nearest the root wins,
// and on one level the earlier one. The root itself is never a match, even for its own name.
Node* Scene::findNode(const std::string& name) const
{
    std::deque<Node*> queue{m_root.get()};
    while (!queue.empty()) {
        Node* n = queue.front();
        queue.pop_front();
        if (n != m_root.get() && n->name() == name)
            return n;
        for (Node* c : n->m_children)
            queue.push_back(c);
    }
    return nullptr;
}

Node* Scene::node(int index) const
{
    return index >= 0 && index < nodeCount() ? m_nodes[static_cast<size_t>(index)].get() : nullptr;
}

// Like the other add functions, this gives ownership to the scene and nothing else. An object
// counts as part of the animation once a link function has connected it.
AnimStack* Scene::addAnimStack(int64_t id, const std::string& name)
{
    if (id == 0)
        id = newId();
    reserveId(id);
    m_stacks.emplace_back(new AnimStack(this, id, name));
    return m_stacks.back().get();
}

AnimLayer* Scene::addAnimLayer(int64_t id, const std::string& name)
{
    if (id == 0)
        id = newId();
    reserveId(id);
    m_layers.emplace_back(new AnimLayer(this, id, name));
    return m_layers.back().get();
}

AnimCurveNode* Scene::addCurveNode(int64_t id, const std::string& name)
{
    if (id == 0)
        id = newId();
    reserveId(id);
    m_curveNodes.emplace_back(new AnimCurveNode(this, id, name));
    return m_curveNodes.back().get();
}

AnimCurve* Scene::addCurve(int64_t id, const std::string& name)
{
    if (id == 0)
        id = newId();
    reserveId(id);
    m_curves.emplace_back(new AnimCurve(this, id, name));
    return m_curves.back().get();
}

AnimStack* Scene::createAnimStack(const std::string& name)
{
    AnimStack* s = addAnimStack(0, name);
    // Writes the span properties at once, so a new stack carries them even if the caller sets no
    // span.
    s->setLocalTimeSpan({0, 0});
    s->setReferenceTimeSpan({0, 0});
    return s;
}

AnimLayer* Scene::createAnimLayer(AnimStack* stack, const std::string& name)
{
    AnimLayer* l = addAnimLayer(0, name);
    // Without a stack the layer still belongs to the scene, and linkLayer() can attach it later.
    if (stack)
        linkLayer(stack, l);
    return l;
}

AnimStack* Scene::animStack(int index) const
{
    return index >= 0 && index < animStackCount() ? m_stacks[static_cast<size_t>(index)].get() : nullptr;
}

AnimCurveNode* Scene::curveNodeAt(int index) const
{
    return index >= 0 && index < curveNodeCount() ? m_curveNodes[static_cast<size_t>(index)].get() : nullptr;
}

AnimCurve* Scene::curveAt(int index) const
{
    return index >= 0 && index < curveCount() ? m_curves[static_cast<size_t>(index)].get() : nullptr;
}

void Scene::linkLayer(AnimStack* stack, AnimLayer* layer)
{
    // Linking the same pair again has no effect, so a layer appears once in a stack and keeps its
    // first position.
    if (std::find(stack->m_layers.begin(), stack->m_layers.end(), layer) == stack->m_layers.end())
        stack->m_layers.push_back(layer);
}

void Scene::linkCurveNode(AnimLayer* layer, AnimCurveNode* curveNode)
{
    if (std::find(layer->m_curveNodes.begin(), layer->m_curveNodes.end(), curveNode) == layer->m_curveNodes.end())
        layer->m_curveNodes.push_back(curveNode);
}

void Scene::linkCurveNodeToNode(AnimCurveNode* curveNode, Node* node, const std::string& property)
{
    // A curve node drives one property of one node, so a second call replaces the first target.
    // findCurveNode() matches on these two fields.
    curveNode->m_node = node;
    curveNode->m_nodeProperty = property;
}

void Scene::linkCurve(AnimCurveNode* curveNode, AnimCurve* curve, const std::string& channel)
{
    for (auto& c : curveNode->m_curves) {
        if (c.first == channel) {
            // The replaced curve is merely unlinked; the scene still owns it and curveAt() still
            // returns it.
            c.second = curve;
            return;
        }
    }
    curveNode->m_curves.emplace_back(channel, curve);
}

// Makes the curve node for one property and links it to node and layer. It does not look for an
// existing one, so Node::curve() searches first. The layer must not be null.
AnimCurveNode* Scene::createCurveNode(Node* node, const std::string& property, AnimLayer* layer)
{
    std::string name = property;
    // A snapshot of the property's present value, used for the channels below. Later changes to
    // the node do not reach the curve node.
    Vec3 def;
    if (property == "Lcl Translation") {
        name = "T";
        def = node->lclTranslation();
    } else if (property == "Lcl Rotation") {
        name = "R";
        def = node->lclRotation();
    } else if (property == "Lcl Scaling") {
        name = "S";
        def = node->lclScaling();
    } else {
        def = node->properties().getVec3(property);
    }
    AnimCurveNode* cn = addCurveNode(0, name);
    // Node::curve() reads these names to give a new curve its default value, so they must match
    // the prefixed channel names.
    cn->properties().set("d|X", "Number", "", "A", {Value::float64(def.x)});
    cn->properties().set("d|Y", "Number", "", "A", {Value::float64(def.y)});
    cn->properties().set("d|Z", "Number", "", "A", {Value::float64(def.z)});
    linkCurveNodeToNode(cn, node, property);
    linkCurveNode(layer, cn);
    return cn;
}

} // namespace fbx
