/*
 * Reads single members of a server's answer map for the client's records. Member finds a key with
 * one search, and ReadText and ReadNumber build on it. They return true with a default when the
 * key is absent, and false with a message in why when the value is of the wrong kind, holds a zero
 * byte or exceeds max. ReadList treats a missing key as an error. KindName and Quoted together
 * form the text of each message.
 */
#include "proto-ui-answer.h"

#include <cstring>

namespace proto_ui_answer {

namespace {

std::string Quoted(const char* key)
{
    return std::string("\"") + key + "\"";
}

// The member under key, or null: one search where hasMember and then
// operator[] would make two (a listing reads four members per entry).
const PObject* Member(const PObject& owner, const char* key)
{
    const PObject::map_type& members = owner.asMap();
    const auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

}  // namespace

// A non-string value goes through asString. A string is cut at its first zero byte; when it has
// none, find gives npos and substr keeps the whole string.
std::string ReadString(const PObject& value)
{
    if (!value.isString())
        return value.asString();
    const std::string& text = value.asStringRef();
    return text.substr(0, text.find('\0'));
}

const char* KindName(const PObject& value)
{
    switch (value.getType()) {
    case PObject::TYPE_NULL: return "null";
    case PObject::TYPE_ARRAY: return "an array";
    case PObject::TYPE_MAP: return "a map";
    case PObject::TYPE_INTEGER: return "an integer";
    case PObject::TYPE_STRING: return "a string";
    case PObject::TYPE_BINARY: return "a file value";
    case PObject::TYPE_BINARY_EX: return "a file value";
    case PObject::TYPE_BUFFER: return "a buffer";
    default: return "a value of no known kind";
    }
}

bool ReadText(const PObject& owner, const char* key, std::string& out, std::string& why)
{
    // out is cleared first, so an absent member returns true with "" and why left untouched.
    out.clear();
    const PObject* member = Member(owner, key);
    if (!member)
        return true;
    const PObject& value = *member;
    if (!value.isString()) {
        why = Quoted(key) + " is " + KindName(value) + ", not a string";
        return false;
    }
    const std::string& text = value.asStringRef();
    if (std::memchr(text.data(), 0, text.size()) != nullptr) {
        why = Quoted(key) + " holds a zero byte";
        return false;
    }
    out = text;
    return true;
}

bool ReadNumber(const PObject& owner, const char* key, uint64_t max, uint64_t& out, std::string& why)
{
    out = 0;
    const PObject* member = Member(owner, key);
    if (!member)
        return true;
    const PObject& value = *member;
    if (!value.isInteger()) {
        why = Quoted(key) + " is " + KindName(value) + ", not an integer";
        return false;
    }
    // The 64-bit value is checked before it is stored. With max 255 and a value of 300, why
    // becomes "key" is 300, above 255 (with key in quotes) and out stays 0.
    if (value.asUInt64() > max) {
        why = Quoted(key) + " is " + std::to_string(value.asUInt64()) + ", above " + std::to_string(max);
        return false;
    }
    out = value.asUInt64();
    return true;
}

// The returned pointer refers into owner and is only valid while owner is alive and unchanged.
// Unlike the other readers, an absent key here is a failure.
const PObject::array_type* ReadList(const PObject& owner, const char* key, std::string& why)
{
    if (!owner.hasMember(key)) {
        why = "no " + Quoted(key);
        return nullptr;
    }
    const PObject& value = owner[key];
    if (!value.isArray()) {
        why = Quoted(key) + " is " + KindName(value) + ", not an array";
        return nullptr;
    }
    return &value.asArray();
}

}  // namespace proto_ui_answer
