// The two text forms of PObject, written into logs and debug windows.
#include <charconv>

#include "protocol/log-secrets.h"
#include "protocol/pobject.h"

namespace {

// std::to_chars writes the digits without a terminator and r.ptr marks where they end; 24 bytes
// hold the 20 digits of the largest uint64_t.
void appendDecimal(std::string& out, uint64_t value)
{
    char digits[24];
    std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

// The length is given, not searched for, so zero bytes inside the text are copied too; nothing
// inside the quotes is escaped.
void appendQuoted(std::string& out, const char* text, size_t n)
{
    out += '"';
    out.append(text, n);
    out += '"';
}

// "{offset: N, length: N, path: "..."" of a file region, left open for the
// fields a region with digests adds.
void appendRegionStart(std::string& out, uint64_t offset, uint64_t length, const ustring& path)
{
    // No closing brace is written here, so each caller closes the region after adding its own
    // fields.
    out += "{offset: ";
    appendDecimal(out, offset);
    out += ", length: ";
    appendDecimal(out, length);
    out += ", path: ";
    appendQuoted(out, path.c_str_utf8(), path.length());
}

// A line feed and four blanks per indent level.
void pushNewLine(std::string& out, int indent)
{
    // A negative indent gives the line feed alone.
    out += '\n';
    if (indent > 0)
        out.append(static_cast<size_t>(indent) * 4, ' ');
}

// The flat text laid out with line feeds and four-blank indents.
PObject::string_type prettyText(const PObject::string_type& flat)
{
    // Reserving twice the flat size plus the leading line feed is only a guess; the string still
    // grows if the indents need more.
    PObject::string_type out;
    out.reserve(flat.size() * 2 + 1);
    // A leading line feed starts the laid-out text on a line of its own.
    out += '\n';
    int indent = 0;
    bool quoted = false;
    for (size_t i = 0; i < flat.size(); ++i) {
        const char c = flat[i];
        // Quote marks switch a flag, so that spaces, commas and brackets inside a string are
        // copied unchanged.
        if (c == '"') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        switch (c) {
        // Spaces outside strings are dropped because the layout puts back its own: ": " after a
        // colon and a line break after a comma.
        case ' ':
            break;
        case ']':
        case '}':
            // A closing bracket goes one level back and starts its own line. For {"a": [1, 2]},
            // the "2" sits at indent 2 and "]" at indent 1.
            --indent;
            pushNewLine(out, indent);
            out += c;
            break;
        case '[':
        case '{':
            out += c;
            // When the next character closes the bracket, both are written together. "[]" stays
            // "[]" and the indent level is left unchanged.
            if (i + 1 < flat.size() && (flat[i + 1] == ']' || flat[i + 1] == '}')) {
                out += flat[++i];  // an empty container stays on one line
            } else {
                ++indent;
                pushNewLine(out, indent);
            }
            break;
        case ',':
            out += c;
            pushNewLine(out, indent);
            break;
        case ':':
            out += ": ";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

}  // namespace

// Appends to out without clearing it, recursing into arrays and maps. Null and any unlisted type
// print as null.
void PObject::toStringTo(string_type& out, bool mask_secrets) const
{
    switch (type) {
    case TYPE_STRING: {
        const string_type& text = held<string_type>();
        appendQuoted(out, text.data(), text.size());
        break;
    }
    case TYPE_INTEGER:
        appendDecimal(out, held<integer_type>());
        break;
    case TYPE_ARRAY: {
        out += '[';
        bool first = true;
        for (const PObject& element : held<array_type>()) {
            if (!first)
                out += ", ";
            first = false;
            element.toStringTo(out, mask_secrets);
        }
        out += ']';
        break;
    }
    case TYPE_MAP: {
        out += '{';
        bool first = true;
        for (const map_type::value_type& member : held<map_type>()) {
            if (!first)
                out += ", ";
            first = false;
            appendQuoted(out, member.first.data(), member.first.size());
            out += ": ";
            // The mask replaces the whole value under a secret key, so any map or array nested
            // below that key is not printed at all.
            if (mask_secrets && log_secrets::isSecretMember(member.first))
                appendQuoted(out, log_secrets::kMask, std::char_traits<char>::length(log_secrets::kMask));
            else
                member.second.toStringTo(out, mask_secrets);
        }
        out += '}';
        break;
    }
    case TYPE_BINARY: {
        const binary_type& region = held<binary_type>();
        appendRegionStart(out, region.offset, region.length, region.path);
        out += '}';
        break;
    }
    case TYPE_BINARY_EX: {
        const binary_ex_type& region = held<binary_ex_type>();
        appendRegionStart(out, region.offset, region.length, region.path);
        out += ", send_hash: ";
        appendQuoted(out, region.send_hash.data(), region.send_hash.size());
        out += ", recv_hash: ";
        appendQuoted(out, region.recv_hash.data(), region.recv_hash.size());
        out += ", hash_algo: ";
        appendQuoted(out, region.hash_algorithm.data(), region.hash_algorithm.size());
        out += '}';
        break;
    }
    // Only the length of a buffer is printed, never its bytes.
    case TYPE_BUFFER:
        out += "{data_length: ";
        appendDecimal(out, held<buffer_type>().data_length);
        out += ", }";
        break;
    default:
        out += "null";
        break;
    }
}

PObject::string_type PObject::toString() const
{
    string_type out;
    toStringTo(out, false);
    return out;
}

// This is the same text as toString, but with secret members masked.
PObject::string_type PObject::toLogString() const
{
    string_type out;
    toStringTo(out, true);
    return out;
}

// The pretty forms lay out the finished flat text, so they show exactly what the flat forms would.
PObject::string_type PObject::toPrettyString() const
{
    return prettyText(toString());
}

PObject::string_type PObject::toPrettyLogString() const
{
    return prettyText(toLogString());
}
