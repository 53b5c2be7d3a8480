// The in-memory FBX scene: a node tree under an unnamed root, global settings, animation stacks
// with their layers, curve nodes and curves. The scene owns every object; pointers handed out
// stay valid until the scene is destroyed. Objects of classes the scene does not model (meshes,
// materials, deformers ...) read from a file are kept as document elements and written back.
// Not thread-safe: one thread at a time.
#pragma once

#include "platform/fbx/fbxelement.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fbx {

using Time = int64_t;                              // FBX ticks
constexpr Time kTicksPerSecond = 46186158000LL;

Time timeFromSeconds(double seconds);              // rounded to the nearest tick
double timeToSeconds(Time t);

struct TimeSpan
{
    Time start = 0;
    Time stop = 0;
    bool operator==(const TimeSpan& o) const { return start == o.start && stop == o.stop; }
};

struct Vec3
{
    double x = 0.0, y = 0.0, z = 0.0;
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
};

// One entry of an object's property list ("Properties70"): P: name, type, label, flags, values.
struct Property
{
    std::string name;
    std::string type;    // "double", "int", "bool", "enum", "KTime", "KString", "Vector3D", "Lcl Rotation" ...
    std::string label;   // "Number", "Vector", "Time", "" ...
    std::string flags;   // "A" animatable, "A+", "AU", "" ...
    std::vector<Value> values;
};

class PropertyList
{
public:
    const Property* find(const std::string& name) const;
    Property* find(const std::string& name);
    // Replaces the property of that name (keeping its place) or appends it.
    Property& set(const std::string& name, const std::string& type, const std::string& label,
                  const std::string& flags, std::vector<Value> values);
    bool remove(const std::string& name);

    double getDouble(const std::string& name, double def = 0.0) const;
    int64_t getInt(const std::string& name, int64_t def = 0) const;
    bool getBool(const std::string& name, bool def = false) const { return getInt(name, def ? 1 : 0) != 0; }
    Vec3 getVec3(const std::string& name, Vec3 def = {}) const;
    std::string getString(const std::string& name, const std::string& def = {}) const;

    void setDouble(const std::string& name, double v);
    void setInt(const std::string& name, int v);
    void setBool(const std::string& name, bool v);
    void setEnum(const std::string& name, int v);
    void setTime(const std::string& name, Time v);
    void setString(const std::string& name, const std::string& v);
    void setVec3(const std::string& name, const std::string& type, const std::string& label,
                 const std::string& flags, Vec3 v);

    const std::vector<Property>& all() const { return m_props; }
    bool empty() const { return m_props.empty(); }

private:
    std::vector<Property> m_props;
};

class Scene;
class AnimLayer;
class AnimCurve;

// Common part of every scene object: the id that connections refer to, a name, properties.
class Object
{
public:
    virtual ~Object() = default;
    int64_t id() const { return m_id; }
    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    PropertyList& properties() { return m_props; }
    const PropertyList& properties() const { return m_props; }

protected:
    Object(Scene* scene, int64_t id, std::string name) : m_scene(scene), m_id(id), m_name(std::move(name)) {}
    Scene* m_scene;

private:
    friend class Scene;
    int64_t m_id;
    std::string m_name;
    PropertyList m_props;
};

enum class NodeType { Null, LimbNode, Root, Other };

// A transform node ("Model"). Skeleton joints are "LimbNode" models with a "Skeleton" attribute.
class Node : public Object
{
public:
    NodeType type() const;
    const std::string& modelType() const { return m_modelType; }     // "LimbNode", "Null", "Mesh" ...
    Node* parent() const { return m_parent; }
    int childCount() const { return static_cast<int>(m_children.size()); }
    Node* child(int index) const;
    bool isRoot() const { return m_parent == nullptr; }

    Vec3 lclTranslation() const;
    Vec3 lclRotation() const;      // Euler degrees in the node's rotation order
    Vec3 lclScaling() const;
    Vec3 preRotation() const;
    Vec3 postRotation() const;
    bool rotationActive() const;
    int rotationOrder() const;     // 0 = XYZ (X applied first)
    void setLclTranslation(Vec3 v);
    void setLclRotation(Vec3 v);
    void setLclScaling(Vec3 v);
    void setPreRotation(Vec3 v);
    void setPostRotation(Vec3 v);
    void setRotationActive(bool on);
    void setRotationOrder(int order);

    // The node attribute ("NodeAttribute" object): its type ("LimbNode", "Null", "Root"), type
    // flags ("Skeleton", "Null") and properties ("Size" ...). hasAttribute is false for none.
    bool hasAttribute() const { return m_attrId != 0; }
    int64_t attributeId() const { return m_attrId; }
    const std::string& attributeType() const { return m_attrType; }
    const std::string& attributeTypeFlags() const { return m_attrFlags; }
    PropertyList& attributeProperties() { return m_attrProps; }
    const PropertyList& attributeProperties() const { return m_attrProps; }

    // The curve of one channel ("X", "Y", "Z") of an animatable property ("Lcl Translation",
    // "Lcl Rotation", "Lcl Scaling") in a layer; created with its curve node when create is set.
    AnimCurve* curve(AnimLayer* layer, const std::string& property, const std::string& channel,
                     bool create);
    // The existing curve only.
    AnimCurve* findCurve(const AnimLayer* layer, const std::string& property, const std::string& channel) const;

private:
    friend class Scene;
    Node(Scene* scene, int64_t id, std::string name) : Object(scene, id, std::move(name)) {}
    std::string m_modelType = "Null";
    Node* m_parent = nullptr;
    std::vector<Node*> m_children;
    int64_t m_attrId = 0;
    std::string m_attrType;
    std::string m_attrFlags;
    std::string m_attrName;
    PropertyList m_attrProps;
};

enum class Interpolation { Constant, Linear, Cubic };
enum class TangentMode { Auto, User, Break, TCB };

// Key attribute flag bits as stored in "KeyAttrFlags".
namespace keyflags {
constexpr uint32_t Constant = 0x00000002;
constexpr uint32_t Linear = 0x00000004;
constexpr uint32_t Cubic = 0x00000008;
constexpr uint32_t TangentAuto = 0x00000100;
constexpr uint32_t TangentTCB = 0x00000200;
constexpr uint32_t TangentUser = 0x00000400;
constexpr uint32_t TangentBreak = 0x00000800;
constexpr uint32_t InterpolationMask = 0x0000000e;
} // namespace keyflags

uint32_t keyFlags(Interpolation interpolation, TangentMode tangent);

// An animation curve: keys sorted by time, each with a float value and attribute flags.
class AnimCurve : public Object
{
public:
    // Key modification brackets; kept for callers that bracket their changes, they cost nothing.
    void keyModifyBegin() { ++m_modifyDepth; }
    void keyModifyEnd() { if (m_modifyDepth > 0) --m_modifyDepth; }
    bool isModifying() const { return m_modifyDepth > 0; }

    int keyCount() const { return static_cast<int>(m_times.size()); }
    // Index of the key at t: an existing key at that time, or a new one valued as the curve
    // at t (the curve's default when it has no keys). Appending in time order costs O(1).
    int keyAdd(Time t);
    // Sets key index; false when the index is out of range or the time would break the order.
    bool keySet(int index, Time t, float value, Interpolation interpolation = Interpolation::Linear,
                TangentMode tangent = TangentMode::Auto);
    void keyClear();
    void reserve(size_t keys);

    Time keyTime(int index) const;
    float keyValue(int index) const;
    uint32_t keyAttrFlags(int index) const;
    Interpolation keyInterpolation(int index) const;
    void setKeyValue(int index, float value);

    // Value at t: constant or linear between keys (cubic keys are evaluated linearly), the first
    // or last value outside the keys, the default value without keys.
    float evaluate(Time t) const;
    double defaultValue() const { return m_default; }
    void setDefaultValue(double v) { m_default = v; }

    const std::vector<Time>& times() const { return m_times; }
    const std::vector<float>& values() const { return m_values; }
    const std::vector<uint32_t>& attrFlags() const { return m_flags; }
    // Replaces all keys at once (sizes must agree, times ascending); false otherwise.
    bool setKeys(std::vector<Time> times, std::vector<float> values, std::vector<uint32_t> flags);

private:
    friend class Scene;
    AnimCurve(Scene* scene, int64_t id, std::string name) : Object(scene, id, std::move(name)) {}
    std::vector<Time> m_times;
    std::vector<float> m_values;
    std::vector<uint32_t> m_flags;
    double m_default = 0.0;
    int m_modifyDepth = 0;
};

// Connects the curves of one animated property of one node ("T", "R", "S" for the local
// transform) with the layer; channel defaults are its properties "d|X", "d|Y", "d|Z".
class AnimCurveNode : public Object
{
public:
    Node* node() const { return m_node; }
    const std::string& nodeProperty() const { return m_nodeProperty; }
    AnimCurve* curve(const std::string& channel) const;   // channel "X" or "d|X"
    const std::vector<std::pair<std::string, AnimCurve*>>& curves() const { return m_curves; }

private:
    friend class Scene;
    friend class Node;
    AnimCurveNode(Scene* scene, int64_t id, std::string name) : Object(scene, id, std::move(name)) {}
    Node* m_node = nullptr;
    std::string m_nodeProperty;
    std::vector<std::pair<std::string, AnimCurve*>> m_curves;   // "d|X" -> curve
};

class AnimLayer : public Object
{
public:
    int curveNodeCount() const { return static_cast<int>(m_curveNodes.size()); }
    AnimCurveNode* curveNode(int index) const;
    AnimCurveNode* findCurveNode(const Node* node, const std::string& property) const;
    // "BlendModeBypass": one bit per data type; setBlendModeBypass(All, on) sets or clears all.
    enum DataType { Bool = 9, All = -1 };
    void setBlendModeBypass(int dataType, bool on);
    uint64_t blendModeBypass() const;

private:
    friend class Scene;
    friend class Node;
    AnimLayer(Scene* scene, int64_t id, std::string name) : Object(scene, id, std::move(name)) {}
    std::vector<AnimCurveNode*> m_curveNodes;
};

class AnimStack : public Object
{
public:
    int layerCount() const { return static_cast<int>(m_layers.size()); }
    AnimLayer* layer(int index) const;
    TimeSpan localTimeSpan() const;
    TimeSpan referenceTimeSpan() const;
    void setLocalTimeSpan(TimeSpan span);
    void setReferenceTimeSpan(TimeSpan span);

private:
    friend class Scene;
    AnimStack(Scene* scene, int64_t id, std::string name) : Object(scene, id, std::move(name)) {}
    std::vector<AnimLayer*> m_layers;
};

// Frame-rate modes of "TimeMode".
enum class TimeMode {
    Default = 0, Frames120 = 1, Frames100 = 2, Frames60 = 3, Frames50 = 4, Frames48 = 5,
    Frames30 = 6, Frames30Drop = 7, NtscDropFrame = 8, NtscFullFrame = 9, Pal = 10, Frames24 = 11,
    Frames1000 = 12, FilmFullFrame = 13, Custom = 14, Frames96 = 15, Frames72 = 16,
    Frames59_94 = 17, Frames119_88 = 18
};

// Axis system: each axis is 0 = X, 1 = Y, 2 = Z with a sign of +1 or -1.
struct AxisSystem
{
    int upAxis = 1, upAxisSign = 1;
    int frontAxis = 2, frontAxisSign = 1;
    int coordAxis = 0, coordAxisSign = 1;
    bool operator==(const AxisSystem& o) const;
};

// The document's "GlobalSettings" properties with typed access to the ones that matter here.
class GlobalSettings
{
public:
    GlobalSettings();   // Y up, right-handed, centimetres, 30 fps

    AxisSystem axisSystem() const;
    void setAxisSystem(const AxisSystem& axes);
    double unitScaleFactor() const;              // centimetres per unit: 1 = cm, 100 = m
    void setUnitScaleFactor(double factor);
    TimeMode timeMode() const;
    double frameRate() const;                    // frames per second of the time mode
    // Picks the matching time mode, or Custom with that rate.
    void setFrameRate(double fps);
    TimeSpan timeSpan() const;
    void setTimeSpan(TimeSpan span);

    PropertyList& properties() { return m_props; }
    const PropertyList& properties() const { return m_props; }

private:
    PropertyList m_props;
};

// A connection that the scene does not model, kept as read ("OO"/"OP", child id, parent id,
// property name for "OP").
struct RawConnection
{
    std::string kind;
    int64_t child = 0;
    int64_t parent = 0;
    std::string property;
};

class Scene
{
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Node* rootNode() const { return m_root.get(); }
    // A new node under parent (the root when null). LimbNode nodes get a "Skeleton" attribute,
    // Null nodes a "Null" attribute.
    Node* createNode(const std::string& name, NodeType type, Node* parent = nullptr);
    // The first node of that name in breadth-first order from the root, or null.
    Node* findNode(const std::string& name) const;
    int nodeCount() const { return static_cast<int>(m_nodes.size()); }   // without the root
    Node* node(int index) const;      // in creation (file) order

    AnimStack* createAnimStack(const std::string& name);
    AnimLayer* createAnimLayer(AnimStack* stack, const std::string& name);
    int animStackCount() const { return static_cast<int>(m_stacks.size()); }
    AnimStack* animStack(int index) const;
    // Curve nodes and curves in creation order.
    int curveNodeCount() const { return static_cast<int>(m_curveNodes.size()); }
    AnimCurveNode* curveNodeAt(int index) const;
    int curveCount() const { return static_cast<int>(m_curves.size()); }
    AnimCurve* curveAt(int index) const;

    GlobalSettings& globalSettings() { return m_settings; }
    const GlobalSettings& globalSettings() const { return m_settings; }

    // Objects and connections read from a file that the scene does not model, written back as
    // they are; templates of their object types ("Definitions"), keyed by type.
    std::vector<Element>& extraObjects() { return m_extraObjects; }
    const std::vector<Element>& extraObjects() const { return m_extraObjects; }
    std::vector<RawConnection>& extraConnections() { return m_extraConnections; }
    const std::vector<RawConnection>& extraConnections() const { return m_extraConnections; }
    std::map<std::string, std::vector<Element>>& extraTemplates() { return m_extraTemplates; }
    const std::map<std::string, std::vector<Element>>& extraTemplates() const { return m_extraTemplates; }

    // Building blocks for readers: objects with given ids (0 = a fresh id) and links.
    int64_t newId();
    void reserveId(int64_t id);
    Node* addNode(int64_t id, const std::string& name, const std::string& modelType);
    void setNodeAttribute(Node* node, int64_t id, const std::string& name, const std::string& type,
                          const std::string& typeFlags);
    bool setParent(Node* node, Node* parent);     // false when that would make a cycle
    AnimStack* addAnimStack(int64_t id, const std::string& name);
    AnimLayer* addAnimLayer(int64_t id, const std::string& name);
    AnimCurveNode* addCurveNode(int64_t id, const std::string& name);
    AnimCurve* addCurve(int64_t id, const std::string& name);
    void linkLayer(AnimStack* stack, AnimLayer* layer);
    void linkCurveNode(AnimLayer* layer, AnimCurveNode* curveNode);
    void linkCurveNodeToNode(AnimCurveNode* curveNode, Node* node, const std::string& property);
    void linkCurve(AnimCurveNode* curveNode, AnimCurve* curve, const std::string& channel);
    std::string attributeName(const Node* node) const { return node->m_attrName; }

private:
    AnimCurveNode* createCurveNode(Node* node, const std::string& property, AnimLayer* layer);
    friend class Node;

    int64_t m_nextId = 1000000;
    std::unique_ptr<Node> m_root;
    std::vector<std::unique_ptr<Node>> m_nodes;
    std::vector<std::unique_ptr<AnimStack>> m_stacks;
    std::vector<std::unique_ptr<AnimLayer>> m_layers;
    std::vector<std::unique_ptr<AnimCurveNode>> m_curveNodes;
    std::vector<std::unique_ptr<AnimCurve>> m_curves;
    GlobalSettings m_settings;
    std::vector<Element> m_extraObjects;
    std::vector<RawConnection> m_extraConnections;
    std::map<std::string, std::vector<Element>> m_extraTemplates;
};

} // namespace fbx
