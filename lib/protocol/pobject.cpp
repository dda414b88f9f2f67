/*
 * Implements PObject as a tagged value: `type` names what is held, an integer sits in
 * integer_value itself, and every other kind lives in a heap box reached through `data`, taken
 * from a pool when it is small. type_trait maps each held C++ type to its tag, so copyValue and
 * ensure always set the tag and the box together. Setters build the new box before releasing the
 * old one, so a failed allocation keeps the old value and a value taken from inside the object is
 * still intact while it is copied. Const readers answer a mismatched type with shared empty
 * statics; non-const readers convert the object, dropping what it held.
 */
#include "protocol/pobject.h"

#include <cstdio>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>

// Tags for each held type; copyValue, ensure and newBox callers rely on them to keep `type`
// matching the box behind `data`.
template <>
struct PObject::type_trait<PObject::array_type> {
    static const int32_t value = TYPE_ARRAY;
};
template <>
struct PObject::type_trait<PObject::map_type> {
    static const int32_t value = TYPE_MAP;
};
template <>
struct PObject::type_trait<PObject::integer_type> {
    static const int32_t value = TYPE_INTEGER;
};
template <>
struct PObject::type_trait<PObject::string_type> {
    static const int32_t value = TYPE_STRING;
};
template <>
struct PObject::type_trait<PObject::binary_type> {
    static const int32_t value = TYPE_BINARY;
};
template <>
struct PObject::type_trait<PObject::binary_ex_type> {
    static const int32_t value = TYPE_BINARY_EX;
};
template <>
struct PObject::type_trait<PObject::buffer_type> {
    static const int32_t value = TYPE_BUFFER;
};

// Returned by reference from const readers on a type mismatch, so those references stay valid for
// the whole run.
const PObject PObject::empty_object;
const PObject::array_type PObject::empty_array;
const PObject::map_type PObject::empty_map;
const PObject::binary_type PObject::empty_binary;
const PObject::binary_ex_type PObject::empty_binary_ex;
const PObject::buffer_type PObject::empty_buffer;

namespace {

// The heap block of a value, from the thread's pool when it is small.
template <typename T, typename... Args>
T* newBox(Args&&... args)
{
    // The size test is fixed per type at compile time, and deleteBox makes the same test, so a box
    // is always freed the way it was made.
    if (sizeof(T) > pobject_pool::kMaxPooledBytes)
        return new T(std::forward<Args>(args)...);
    void* block = pobject_pool::take(sizeof(T));
    // If the constructor throws, the pool block goes back before the exception leaves, so nothing
    // is lost.
    try {
        return new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        pobject_pool::give(block, sizeof(T));
        throw;
    }
}

template <typename T>
void deleteBox(T* box) noexcept
{
    // Must pick the same path as newBox for this T: a pooled block handed to delete, or a new'd
    // one handed to the pool, would corrupt the heap.
    if (sizeof(T) > pobject_pool::kMaxPooledBytes) {
        delete box;
        return;
    }
    box->~T();
    pobject_pool::give(box, sizeof(T));
}

} // namespace

template <typename T>
void PObject::copyValue(const T& value)
{
    // Copying before release keeps the old value if the copy throws, and lets value be part of
    // this object, such as an element of its own array, which release would destroy first.
    T* fresh = newBox<T>(value);
    release();
    type = type_trait<T>::value;
    data = fresh;
}

template <>
void PObject::copyValue(const integer_type& value)
{
    const integer_type copied = value;  // value may be this object's own
    release();
    type = TYPE_INTEGER;
    integer_value = copied;
}

// On a type mismatch the held value is dropped for a default T: a string asked for its map becomes
// an empty map. A matching type is returned as it is.
template <typename T>
T& PObject::ensure()
{
    if (type != type_trait<T>::value) {
        T* fresh = newBox<T>();
        release();
        type = type_trait<T>::value;
        data = fresh;
    }
    return held<T>();
}

void PObject::release() noexcept
{
    // Integers have no box; TYPE_NULL and unknown tags fall to default with nothing to free.
    switch (type) {
    case TYPE_ARRAY:
        deleteBox(static_cast<array_type*>(data));
        break;
    case TYPE_MAP:
        deleteBox(static_cast<map_type*>(data));
        break;
    case TYPE_INTEGER:
        break;  // held in place
    case TYPE_STRING:
        deleteBox(static_cast<string_type*>(data));
        break;
    case TYPE_BINARY:
        deleteBox(static_cast<binary_type*>(data));
        break;
    case TYPE_BINARY_EX:
        deleteBox(static_cast<binary_ex_type*>(data));
        break;
    case TYPE_BUFFER:
        deleteBox(static_cast<buffer_type*>(data));
        break;
    default:
        break;
    }
    // Leaving the object null makes a second release, or the destructor after clear, free nothing.
    type = TYPE_NULL;
    data = nullptr;
}

PObject::PObject(const PObject& other) : type(TYPE_NULL), data(nullptr)
{
    copy(other);
}

PObject::PObject(PObject&& other) noexcept : type(TYPE_NULL), data(nullptr)
{
    takeValue(other);
}

// Overwrites without releasing: every caller here hands it a target that is already null, and the
// source is left null so its destructor frees nothing.
void PObject::takeValue(PObject& other) noexcept
{
    type = other.type;
    if (type == TYPE_INTEGER)
        integer_value = other.integer_value;
    else
        data = other.data;
    other.type = TYPE_NULL;
    other.data = nullptr;
}

PObject::PObject(const char* value) : type(TYPE_NULL), data(nullptr)
{
    copyValue(string_type(value));
}

PObject::PObject(const string_type& value) : type(TYPE_NULL), data(nullptr)
{
    copyValue(value);
}

// Builds the box straight from the moved string, with no temporary copy.
PObject::PObject(string_type&& value) : type(TYPE_STRING), data(newBox<string_type>(std::move(value))) {}

PObject::PObject(const buffer_type& value) : type(TYPE_NULL), data(nullptr)
{
    copyValue(value);
}

PObject::PObject(integer_type value) : type(TYPE_NULL), data(nullptr)
{
    copyValue(value);
}

PObject::~PObject()
{
    release();
}

void PObject::copy(const PObject& source)
{
    // Dispatches on the source's tag; a null source makes this object null. Because copyValue
    // copies before it releases, a = a keeps the value.
    switch (source.type) {
    case TYPE_ARRAY:
        copyValue(source.held<array_type>());
        break;
    case TYPE_MAP:
        copyValue(source.held<map_type>());
        break;
    case TYPE_INTEGER:
        copyValue(source.held<integer_type>());
        break;
    case TYPE_STRING:
        copyValue(source.held<string_type>());
        break;
    case TYPE_BINARY:
        copyValue(source.held<binary_type>());
        break;
    case TYPE_BINARY_EX:
        copyValue(source.held<binary_ex_type>());
        break;
    case TYPE_BUFFER:
        copyValue(source.held<buffer_type>());
        break;
    default:
        release();
        break;
    }
}

PObject& PObject::operator=(const PObject& other)
{
    copy(other);
    return *this;
}

PObject& PObject::operator=(PObject&& other) noexcept
{
    // The old value moves into taken through swap and is destroyed when taken leaves scope.
    if (this != &other) {
        // Taking other first keeps this safe when other lives inside *this.
        PObject taken(std::move(other));
        swap(taken);
    }
    return *this;
}

PObject& PObject::operator=(const string_type& value)
{
    copyValue(value);
    return *this;
}

PObject& PObject::operator=(string_type&& value)
{
    // An existing string box is reused by move-assigning into it; otherwise the new box is made
    // before the old value is released.
    if (type == TYPE_STRING) {
        held<string_type>() = std::move(value);
    } else {
        string_type* fresh = newBox<string_type>(std::move(value));
        release();
        type = TYPE_STRING;
        data = fresh;
    }
    return *this;
}

PObject& PObject::operator=(const char* value)
{
    copyValue(string_type(value));
    return *this;
}

PObject& PObject::operator=(integer_type value)
{
    // Writes in place when already an integer, without going through release.
    if (type == TYPE_INTEGER)
        held<integer_type>() = value;
    else
        copyValue(value);
    return *this;
}

PObject& PObject::operator=(int32_t value)
{
    // Sign-extended to 64 bits first, so -1 is stored as all ones and asInt64 reads -1 back.
    return *this = static_cast<integer_type>(static_cast<int64_t>(value));
}

PObject& PObject::operator=(uint32_t value)
{
    // Zero-extended: 0xFFFFFFFF stays 4294967295.
    return *this = static_cast<integer_type>(value);
}

PObject& PObject::operator=(bool value)
{
    return *this = static_cast<integer_type>(value ? 1 : 0);
}

PObject& PObject::operator=(const map_type& value)
{
    copyValue(value);
    return *this;
}

PObject& PObject::operator=(const array_type& value)
{
    copyValue(value);
    return *this;
}

PObject& PObject::operator=(const binary_type& value)
{
    copyValue(value);
    return *this;
}

PObject& PObject::operator=(const binary_ex_type& value)
{
    copyValue(value);
    return *this;
}

PObject& PObject::operator=(const buffer_type& value)
{
    copyValue(value);
    return *this;
}

bool PObject::isContainer() const
{
    // BINARY_EX counts as a container and the other non-null kinds as primitives; null is neither.
    return type == TYPE_ARRAY || type == TYPE_MAP || type == TYPE_BINARY_EX;
}

bool PObject::isPrimitive() const
{
    return type == TYPE_INTEGER || type == TYPE_STRING || type == TYPE_BINARY || type == TYPE_BUFFER;
}

bool PObject::isEmpty() const
{
    // An integer is never empty, even when it is 0; null always is.
    switch (type) {
    case TYPE_ARRAY:
        return held<array_type>().empty();
    case TYPE_MAP:
        return held<map_type>().empty();
    case TYPE_INTEGER:
        return false;
    case TYPE_STRING:
        return held<string_type>().empty();
    case TYPE_BINARY:
        return held<binary_type>().empty();
    case TYPE_BINARY_EX:
        return held<binary_ex_type>().empty();
    case TYPE_BUFFER:
        return held<buffer_type>().empty();
    default:
        return true;
    }
}

bool PObject::hasMember(const string_type& key) const
{
    return type == TYPE_MAP && held<map_type>().count(key) != 0;
}

const PObject::map_type& PObject::asMap() const
{
    return type == TYPE_MAP ? held<map_type>() : empty_map;
}

const PObject::array_type& PObject::asArray() const
{
    return type == TYPE_ARRAY ? held<array_type>() : empty_array;
}

const PObject::binary_type& PObject::asBinary() const
{
    return type == TYPE_BINARY ? held<binary_type>() : empty_binary;
}

const PObject::binary_ex_type& PObject::asBinaryEx() const
{
    return type == TYPE_BINARY_EX ? held<binary_ex_type>() : empty_binary_ex;
}

const PObject::buffer_type& PObject::asBuffer() const
{
    return type == TYPE_BUFFER ? held<buffer_type>() : empty_buffer;
}

PObject::string_type PObject::asString() const
{
    if (type == TYPE_STRING)
        return held<string_type>();
    if (type == TYPE_INTEGER) {
        // Callers rely on the 32-bit text: 4294967296 reads as "0".
        char digits[16];
        int n = std::snprintf(digits, sizeof digits, "%u",
                              static_cast<unsigned>(static_cast<uint32_t>(held<integer_type>())));
        // Ten digits at most fit the 16-byte array; a negative n, an snprintf error, yields an
        // empty string. Kinds other than string and integer also give "".
        return string_type(digits, n > 0 ? static_cast<size_t>(n) : 0);
    }
    return string_type();
}

const PObject::string_type& PObject::asStringRef() const
{
    static const string_type empty_string;
    return type == TYPE_STRING ? held<string_type>() : empty_string;
}

bool PObject::asBool() const
{
    // Integers go by value and everything else by emptiness: "" and null are false, a non-empty
    // array true.
    if (type == TYPE_INTEGER)
        return held<integer_type>() != 0;
    return !isEmpty();
}

PObject::integer_type PObject::asInteger() const
{
    // Non-integers read as 0. The narrower readers keep only the low bits, and the signed ones
    // reinterpret them through the unsigned type of that width: 0x1FFFF gives asUInt16 0xFFFF and
    // asInt16 -1.
    return type == TYPE_INTEGER ? held<integer_type>() : 0;
}

uint64_t PObject::asUInt64() const
{
    return asInteger();
}

int64_t PObject::asInt64() const
{
    return static_cast<int64_t>(asInteger());
}

uint32_t PObject::asUInt32() const
{
    return static_cast<uint32_t>(asInteger());
}

int32_t PObject::asInt32() const
{
    return static_cast<int32_t>(static_cast<uint32_t>(asInteger()));
}

uint16_t PObject::asUInt16() const
{
    return static_cast<uint16_t>(asInteger());
}

int16_t PObject::asInt16() const
{
    return static_cast<int16_t>(static_cast<uint16_t>(asInteger()));
}

uint8_t PObject::asUInt8() const
{
    return static_cast<uint8_t>(asInteger());
}

int8_t PObject::asInt8() const
{
    return static_cast<int8_t>(static_cast<uint8_t>(asInteger()));
}

PObject::map_type& PObject::asMap()
{
    // Like every non-const reader below, converts a value of another kind through ensure and loses
    // it.
    return ensure<map_type>();
}

PObject::string_type& PObject::holdString()
{
    return ensure<string_type>();
}

PObject::array_type& PObject::asArray()
{
    return ensure<array_type>();
}

PObject::binary_type& PObject::asBinary()
{
    return ensure<binary_type>();
}

PObject::binary_ex_type& PObject::asBinaryEx()
{
    return ensure<binary_ex_type>();
}

PObject::buffer_type& PObject::asBuffer()
{
    return ensure<buffer_type>();
}

const PObject& PObject::operator[](const string_type& key) const
{
    // Never inserts: a missing key or a non-map gives empty_object.
    if (type != TYPE_MAP)
        return empty_object;
    const map_type& members = held<map_type>();
    map_type::const_iterator it = members.find(key);
    return it == members.end() ? empty_object : it->second;
}

PObject& PObject::operator[](const string_type& key)
{
    // Makes a non-map into an empty map, then inserts a null member for a missing key.
    return ensure<map_type>()[key];
}

const PObject& PObject::operator[](size_t index) const
{
    if (type == TYPE_ARRAY) {
        const array_type& elements = held<array_type>();
        return index < elements.size() ? elements[index] : empty_object;
    }
    // Maps are indexed in their iteration order, walking index members from the first, so the cost
    // grows with index.
    if (type == TYPE_MAP) {
        const map_type& members = held<map_type>();
        if (index >= members.size())
            return empty_object;
        return std::next(members.begin(), static_cast<std::ptrdiff_t>(index))->second;
    }
    return empty_object;
}

PObject& PObject::operator[](size_t index)
{
    // Only maps are indexed here; an array, or an index at or past the member count, throws
    // out_of_range.
    if (type == TYPE_MAP) {
        map_type& members = held<map_type>();
        if (index < members.size())
            return std::next(members.begin(), static_cast<std::ptrdiff_t>(index))->second;
    }
    throw std::out_of_range("out_of_range: PObject::operator[]");
}

bool PObject::operator==(const PObject& other) const
{
    // Kinds must match first, so integer 1 differs from string "1"; two nulls are equal.
    if (type != other.type)
        return false;
    switch (type) {
    case TYPE_ARRAY:
        return held<array_type>() == other.held<array_type>();
    case TYPE_MAP:
        return held<map_type>() == other.held<map_type>();
    case TYPE_INTEGER:
        return held<integer_type>() == other.held<integer_type>();
    case TYPE_STRING:
        return held<string_type>() == other.held<string_type>();
    case TYPE_BINARY:
        return held<binary_type>() == other.held<binary_type>();
    case TYPE_BINARY_EX:
        return held<binary_ex_type>() == other.held<binary_ex_type>();
    case TYPE_BUFFER:
        return held<buffer_type>() == other.held<buffer_type>();
    default:
        return true;
    }
}

void PObject::clear()
{
    release();
}

void PObject::swap(PObject& other) noexcept
{
    // Goes through a null temporary with takeValue, so the boxes change hands without allocating
    // or copying.
    PObject mine;
    mine.takeValue(*this);
    takeValue(other);
    other.takeValue(mine);
}
