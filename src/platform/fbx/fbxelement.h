// The FBX document tree: named elements carrying typed values and child elements.
// Binary and ASCII files are two spellings of this tree (fbxbinary.h, fbxascii.h); the scene
// model (fbxscene.h) is built from it and turned back into it (fbxdocument.h).
// Plain data, no thread affinity.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fbx {

// One value of an element. Array values keep their elements as little-endian bytes exactly as a
// binary file stores them, so that large key arrays pass through without conversion.
class Value
{
public:
    // The type codes of binary FBX.
    enum Type : char {
        Int16 = 'Y', Bool = 'C', Int32 = 'I', Float = 'F', Double = 'D', Int64 = 'L',
        String = 'S', Raw = 'R',
        FloatArray = 'f', DoubleArray = 'd', Int64Array = 'l', Int32Array = 'i', BoolArray = 'b'
    };

    Value() = default;
    static Value int16(int16_t v);
    static Value boolean(bool v);
    // A one-byte character of type 'C' (FBX 6 key interpolation letters, "Y"/"N" flags); written
    // bare in ASCII files. Its number is the character code.
    static Value character(char c);
    static Value int32(int32_t v);
    static Value float32(float v);
    static Value float64(double v);
    static Value int64(int64_t v);
    static Value string(std::string s);
    static Value raw(std::string bytes);
    static Value floatArray(const float* data, size_t count);
    static Value doubleArray(const double* data, size_t count);
    static Value int64Array(const int64_t* data, size_t count);
    static Value int32Array(const int32_t* data, size_t count);
    static Value boolArray(const uint8_t* data, size_t count);
    static Value floatArray(const std::vector<float>& v) { return floatArray(v.data(), v.size()); }
    static Value doubleArray(const std::vector<double>& v) { return doubleArray(v.data(), v.size()); }
    static Value int64Array(const std::vector<int64_t>& v) { return int64Array(v.data(), v.size()); }
    static Value int32Array(const std::vector<int32_t>& v) { return int32Array(v.data(), v.size()); }
    // An array from its little-endian bytes; false when the size does not fit the type.
    static bool fromArrayBytes(Type type, std::string bytes, Value* out);

    Type type() const { return m_type; }
    bool isArray() const;
    bool isString() const { return m_type == String || m_type == Raw; }
    bool isNumber() const { return !isArray() && !isString(); }

    // Scalars (an array or a string gives 0).
    int64_t toInt() const;
    double toDouble() const;
    // String and raw bytes (empty for others).
    const std::string& toString() const { return m_bytes; }

    // Arrays: element count, element size in bytes, the bytes, and elements as numbers.
    static size_t elementSize(Type arrayType);
    size_t arraySize() const;
    const std::string& arrayBytes() const { return m_bytes; }
    double arrayDouble(size_t i) const;
    int64_t arrayInt(size_t i) const;
    std::vector<double> toDoubles() const;
    std::vector<int64_t> toInts() const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    Type m_type = Int32;
    int64_t m_int = 0;
    double m_double = 0.0;
    std::string m_bytes;   // string, raw bytes or array elements
};

// Values made only while an element is written, for lists too long to keep (the keys of a long
// FBX 6 take): how many, then each in order. The source must outlive the writing. Arrays among
// them are written uncompressed.
class ValueSource
{
public:
    virtual ~ValueSource() = default;
    virtual size_t count() const = 0;
    virtual void forEach(const std::function<void(const Value&)>& visit) const = 0;
};

// One element ("node record" of a binary file, "Name: values { ... }" of an ASCII file).
struct Element
{
    std::string name;
    std::vector<Value> values;
    std::shared_ptr<const ValueSource> generated;   // further values, after `values`; null: none
    std::vector<Element> children;

    Element() = default;
    explicit Element(std::string n) : name(std::move(n)) {}
    Element(std::string n, std::vector<Value> v) : name(std::move(n)), values(std::move(v)) {}

    // All values: `values`, then the generated ones.
    size_t valueCount() const { return values.size() + (generated ? generated->count() : 0); }
    void forEachValue(const std::function<void(const Value&)>& visit) const;
    std::vector<Value> allValues() const;

    // Appends a child and returns it (the reference is valid until the next append).
    Element& add(std::string childName, std::vector<Value> childValues = {});
    // The first child of that name, or null.
    const Element* child(const std::string& childName) const;
    Element* child(const std::string& childName);
    std::vector<const Element*> childrenNamed(const std::string& childName) const;

    // Whether the element is written with a block (braces in ASCII, a closing null record in
    // binary) even without children: elements without values, and the animation stack and
    // layer, which loaders expect to have one.
    bool writtenAsBlock() const;

    bool operator==(const Element& o) const;
    bool operator!=(const Element& o) const { return !(*this == o); }
};

// A whole file: its top-level elements and the version it was read with or is to be written with.
struct Document
{
    uint32_t version = 7400;
    std::vector<Element> elements;

    const Element* find(const std::string& name) const;
};

} // namespace fbx
