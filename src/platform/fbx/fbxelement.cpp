/*
 * Implements the value and element tree shared by the readers and writers. A scalar is stored as
 * both an integer and a double when it is made, so later reads only choose one; strings and arrays
 * live in a byte string, and arrays are decoded element by element on request. The type decides
 * which of these fields counts, and elementSize is the single test for being an array. Elements
 * join stored and generated values through forEachValue, and lookups by name are linear searches
 * that return the first match.
 */
#include "platform/fbx/fbxelement.h"

#include "platform/LittleEndian.h"

#include <cstring>

namespace fbx {

namespace {

// Whole part of a floating value; 0 for NaN and values beyond the 64-bit range.
int64_t wholePart(double v)
{
    // Casting a double outside the 64-bit range is undefined, so the limits lie slightly inside it
    // (the largest int64 is about 9.223e18). NaN fails both comparisons. The fraction is cut
    // towards zero: 2.9 gives 2 and -2.9 gives -2.
    return (v > -9.2e18 && v < 9.2e18) ? static_cast<int64_t>(v) : 0;
}

// The index counts elements, not bytes: element 2 of a float array starts at byte 8. Nothing is
// checked here, so callers compare with arraySize() first.
template <typename T>
T readAt(const std::string& bytes, size_t i)
{
    return le::loadAs<T>(bytes.data() + i * sizeof(T));
}

} // namespace

Value Value::int16(int16_t v) { Value o; o.m_type = Int16; o.m_int = v; o.m_double = v; return o; }
Value Value::boolean(bool v) { Value o; o.m_type = Bool; o.m_int = v ? 1 : 0; o.m_double = o.m_int; return o; }
Value Value::character(char c)
{
    Value o;
    o.m_type = Bool;
    // Going through unsigned char keeps codes above 127 positive where char is signed.
    o.m_int = static_cast<unsigned char>(c);
    o.m_double = double(o.m_int);
    return o;
}
Value Value::int32(int32_t v) { Value o; o.m_type = Int32; o.m_int = v; o.m_double = v; return o; }
Value Value::float32(float v) { Value o; o.m_type = Float; o.m_double = v; o.m_int = wholePart(v); return o; }
Value Value::float64(double v)
{
    Value o;
    o.m_type = Double;
    o.m_double = v;
    o.m_int = wholePart(v);
    return o;
}
// Beyond 2^53 the double may be rounded, while the integer stays exact.
Value Value::int64(int64_t v) { Value o; o.m_type = Int64; o.m_int = v; o.m_double = static_cast<double>(v); return o; }
Value Value::string(std::string s) { Value o; o.m_type = String; o.m_bytes = std::move(s); return o; }
Value Value::raw(std::string bytes) { Value o; o.m_type = Raw; o.m_bytes = std::move(bytes); return o; }

// The result of fromArrayBytes can be ignored because the buffer is n times the element size. This
// holds only while T has the width that elementSize gives for the type.
template <typename T>
static Value arrayFrom(Value::Type type, const T* data, size_t n)
{
    std::string bytes(n * sizeof(T), '\0');
    le::storeArray(&bytes[0], data, n);
    Value v;
    Value::fromArrayBytes(type, std::move(bytes), &v);
    return v;
}

Value Value::floatArray(const float* d, size_t n) { return arrayFrom(FloatArray, d, n); }
Value Value::doubleArray(const double* d, size_t n) { return arrayFrom(DoubleArray, d, n); }
Value Value::int64Array(const int64_t* d, size_t n) { return arrayFrom(Int64Array, d, n); }
Value Value::int32Array(const int32_t* d, size_t n) { return arrayFrom(Int32Array, d, n); }
Value Value::boolArray(const uint8_t* d, size_t n) { return arrayFrom(BoolArray, d, n); }

// On failure the output is untouched. Ten bytes do not fit a 4-byte type and are refused, as is
// any type that is not an array; no bytes at all make a valid empty array.
bool Value::fromArrayBytes(Type type, std::string bytes, Value* out)
{
    const size_t size = elementSize(type);
    if (size == 0 || bytes.size() % size != 0)
        return false;
    out->m_type = type;
    out->m_int = 0;
    out->m_double = 0.0;
    out->m_bytes = std::move(bytes);
    return true;
}

bool Value::isArray() const
{
    return elementSize(m_type) != 0;
}

int64_t Value::toInt() const
{
    return isNumber() ? m_int : 0;
}

double Value::toDouble() const
{
    return isNumber() ? m_double : 0.0;
}

// Zero marks a type that is not an array, which isArray, arraySize and fromArrayBytes depend on.
size_t Value::elementSize(Type arrayType)
{
    switch (arrayType) {
    case FloatArray: case Int32Array: return 4;
    case DoubleArray: case Int64Array: return 8;
    case BoolArray: return 1;
    default: return 0;
    }
}

size_t Value::arraySize() const
{
    const size_t size = elementSize(m_type);
    return size ? m_bytes.size() / size : 0;
}

double Value::arrayDouble(size_t i) const
{
    // This also covers values that are not arrays, as their arraySize() is 0.
    if (i >= arraySize())
        return 0.0;
    switch (m_type) {
    case FloatArray: return readAt<float>(m_bytes, i);
    case DoubleArray: return readAt<double>(m_bytes, i);
    case Int64Array: return static_cast<double>(readAt<int64_t>(m_bytes, i));
    case Int32Array: return readAt<int32_t>(m_bytes, i);
    case BoolArray: return readAt<uint8_t>(m_bytes, i) ? 1.0 : 0.0;
    default: return 0.0;
    }
}

int64_t Value::arrayInt(size_t i) const
{
    if (i >= arraySize())
        return 0;
    switch (m_type) {
    case FloatArray: return wholePart(readAt<float>(m_bytes, i));
    case DoubleArray: return wholePart(readAt<double>(m_bytes, i));
    case Int64Array: return readAt<int64_t>(m_bytes, i);
    case Int32Array: return readAt<int32_t>(m_bytes, i);
    case BoolArray: return readAt<uint8_t>(m_bytes, i) ? 1 : 0;
    default: return 0;
    }
}

std::vector<double> Value::toDoubles() const
{
    std::vector<double> out(arraySize());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = arrayDouble(i);
    return out;
}

std::vector<int64_t> Value::toInts() const
{
    std::vector<int64_t> out(arraySize());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = arrayInt(i);
    return out;
}

// Types must match, so an Int32 5 differs from an Int64 5. Arrays compare by bytes, so 0.0 and
// -0.0 differ inside an array but are equal as scalars.
bool Value::operator==(const Value& o) const
{
    if (m_type != o.m_type)
        return false;
    if (isArray() || isString())
        return m_bytes == o.m_bytes;
    if (m_type == Float || m_type == Double)
        return m_double == o.m_double;
    return m_int == o.m_int;
}

void Element::forEachValue(const std::function<void(const Value&)>& visit) const
{
    for (const Value& v : values)
        visit(v);
    if (generated)
        generated->forEach(visit);
}

std::vector<Value> Element::allValues() const
{
    std::vector<Value> all;
    all.reserve(valueCount());
    forEachValue([&all](const Value& v) { all.push_back(v); });
    return all;
}

Element& Element::add(std::string childName, std::vector<Value> childValues)
{
    children.emplace_back(std::move(childName), std::move(childValues));
    return children.back();
}

const Element* Element::child(const std::string& childName) const
{
    for (const Element& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

Element* Element::child(const std::string& childName)
{
    for (Element& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

// The pointers lead into the children vector and become invalid when it is changed.
std::vector<const Element*> Element::childrenNamed(const std::string& childName) const
{
    std::vector<const Element*> out;
    for (const Element& c : children)
        if (c.name == childName)
            out.push_back(&c);
    return out;
}

bool Element::writtenAsBlock() const
{
    // Children are tested first, which avoids counting generated values, a walk over all keys for
    // a curve.
    return !children.empty() || valueCount() == 0 || name == "AnimationStack" || name == "AnimationLayer";
}

bool Element::operator==(const Element& o) const
{
    if (name != o.name || children != o.children)
        return false;
    // If either side has generated values, both full lists are built, so a generated list equals a
    // stored one with the same content.
    return generated || o.generated ? allValues() == o.allValues() : values == o.values;
}

const Element* Document::find(const std::string& name) const
{
    for (const Element& e : elements)
        if (e.name == name)
            return &e;
    return nullptr;
}

} // namespace fbx
