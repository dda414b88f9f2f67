/*
 * Turns UTF-8 and UTF-16 input into wide (UTF-32) text and wide text back into UTF-8, rewrites
 * Windows-style wide printf formats and prints them with vswprintf, and makes control characters
 * in a message visible. escape_controls works on wide text, append_utf8 then encodes it, and
 * escaped_cut finds a byte limit in that UTF-8 that splits neither a character nor one of the
 * escapes.
 */
#include "log_text.h"

#include <cwchar>
#include <vector>

namespace logtext {

namespace {

// U+FFFD, written for every ill-formed or out-of-range input in all three converters.
const wchar_t kReplacement = 0xFFFD;

bool is_flag(wchar_t c) { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0' || c == L'\''; }
bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

} // namespace

void translate_format(const wchar_t* format, std::wstring& out)
{
    out.clear();
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        // The percent sign is copied first; a following percent makes "%%", which passes through
        // unchanged.
        out += *p++;
        if (*p == L'%') {
            out += *p++;
            continue;
        }
        while (is_flag(*p))
            out += *p++;
        if (*p == L'*')
            out += *p++;
        while (is_digit(*p))
            out += *p++;
        if (*p == L'.') {
            out += *p++;
            if (*p == L'*')
                out += *p++;
            while (is_digit(*p))
                out += *p++;
        }
        // Length letters are gathered apart from the output because %s and %c drop them for their
        // own "l"; the loop takes several in a row.
        std::wstring length;
        for (;;) {
            // "%I64d" leaves "ll" here and comes out as "%lld".
            if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
                length = L"ll";
                p += 3;
            } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
                length.clear();
                p += 3;
            } else if (p[0] == L'I') {
                length = L"z";
                ++p;
            } else if (*p == L'h' || *p == L'l' || *p == L'L' || *p == L'q' || *p == L'j' || *p == L'z' ||
                       *p == L't' || *p == L'w') {
                length += *p == L'w' ? L'l' : *p;
                ++p;
            } else {
                break;
            }
        }
        // A format that ends inside a specifier keeps its length letters and stops without a
        // conversion.
        if (*p == 0) {
            out += length;
            break;
        }
        const wchar_t conversion = *p++;
        // Any length is dropped here: "%hs" becomes "%ls", so its argument has to be wide.
        if (conversion == L's' || conversion == L'S') {
            out += L"ls";
        } else if (conversion == L'c' || conversion == L'C') {
            out += L"lc";
        } else {
            out += length;
            out += conversion;
        }
    }
}

int format_wide(const wchar_t* format, va_list args, std::wstring& out)
{
    wchar_t small[1024];
    va_list copy;
    va_copy(copy, args);
    // vswprintf returns a negative count both when the text does not fit and on a bad format, so a
    // negative result cannot tell the two apart. Each try needs its own va_copy because printing
    // consumes the list.
    int n = std::vswprintf(small, sizeof small / sizeof small[0], format, copy);
    va_end(copy);
    if (n >= 0) {
        out.assign(small, static_cast<size_t>(n));
        return n;
    }
    // vswprintf gives no size hint on truncation: double until it fits.
    std::vector<wchar_t> buffer;
    // Tries 4096, 16384 and so on up to 16777216 wide characters, seven tries in all; a format
    // that fails every one leaves out empty and returns -1.
    for (size_t size = 4096; size <= (size_t(1) << 24); size *= 4) {
        buffer.resize(size);
        va_copy(copy, args);
        n = std::vswprintf(buffer.data(), size, format, copy);
        va_end(copy);
        if (n >= 0) {
            out.assign(buffer.data(), static_cast<size_t>(n));
            return n;
        }
    }
    out.clear();
    return -1;
}

size_t utf8_to_wide(const char* utf8, size_t length, wchar_t* dest, size_t capacity)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
    size_t i = 0, n = 0;
    // One slot is always kept for the terminator, so capacity must be at least 1. The return value
    // counts characters written, not bytes read, and input is left unread once dest is full.
    while (i < length && n + 1 < capacity) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            dest[n++] = c;
            ++i;
            continue;
        }
        int extra;
        unsigned long cp, min;
        // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 upward match none of these and
        // become one U+FFFD each.
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            dest[n++] = kReplacement;
            ++i;
            continue;
        }
        int k = 1;
        for (; k <= extra && i + k < length && (s[i + k] & 0xC0) == 0x80; ++k)
            cp = (cp << 6) | (s[i + k] & 0x3F);
        // E2 82 41 stops at 41 with k == 2, so it gives one U+FFFD for two bytes and then 'A'.
        // Overlong C0 80 decodes to 0, below min 0x80, and also becomes U+FFFD.
        if (k <= extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Skip only the bytes that looked like this sequence.
            dest[n++] = kReplacement;
            i += k;
            continue;
        }
        dest[n++] = static_cast<wchar_t>(cp);
        i += k;
    }
    dest[n] = 0;
    return n;
}

size_t utf16_to_wide(const char16_t* utf16, size_t length, wchar_t* dest, size_t capacity)
{
    size_t i = 0, n = 0;
    while (i < length && n + 1 < capacity) {
        const unsigned long u = utf16[i++];
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i < length && utf16[i] >= 0xDC00 && utf16[i] <= 0xDFFF) {
            dest[n++] = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (utf16[i++] - 0xDC00));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            dest[n++] = kReplacement;
        } else {
            dest[n++] = static_cast<wchar_t>(u);
        }
    }
    dest[n] = 0;
    return n;
}

void append_utf8(const wchar_t* text, size_t length, std::string& out)
{
    out.reserve(out.size() + length);
    for (size_t i = 0; i < length; ++i) {
        unsigned long cp = static_cast<unsigned long>(text[i]);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        // Surrogates and values above U+10FFFF become U+FFFD, which is written as three bytes.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = kReplacement;
        if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        // The lowest six bits end every multi-byte form.
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

bool is_control(wchar_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

void escape_controls(std::wstring& message)
{
    size_t end = message.size();
    // A single trailing line feed stays raw; only that one is exempt.
    const bool line_end = end != 0 && message[end - 1] == L'\n';
    if (line_end)
        --end;
    // Text with no control character returns untouched, without building a copy.
    size_t first = 0;
    while (first < end && !is_control(message[first]))
        ++first;
    if (first == end)
        return;
    std::wstring out(message, 0, first);
    static const wchar_t kHex[] = L"0123456789abcdef";
    for (size_t i = first; i < end; ++i) {
        const wchar_t c = message[i];
        if (!is_control(c)) {
            out += c;
            continue;
        }
        switch (c) {
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\t':
            out += L"\\t";
            break;
        default:
            if (c > 0xFF) {
                out += L"\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += kHex[(c >> shift) & 0xF];
            } else {
                out += L"\\x";
                out += kHex[(c >> 4) & 0xF];
                out += kHex[c & 0xF];
            }
            break;
        }
    }
    if (line_end)
        out += L'\n';
    message.swap(out);
}

size_t utf8_cut(const char* utf8, size_t length, size_t max_bytes)
{
    if (length <= max_bytes)
        return length;
    // utf8[cut] is in range here because cut < length. Example: 'a' E2 82 AC with max_bytes 3
    // backs over AC and 82 to cut = 1.
    size_t cut = max_bytes;
    // Back over continuation bytes to the start of the character cut in two.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

size_t escaped_cut(const std::string& escaped, size_t max_bytes)
{
    size_t cut = utf8_cut(escaped.data(), escaped.size(), max_bytes);
    if (cut == escaped.size())
        return cut;
    // The longest escape is "\\uXXXX": a backslash up to five bytes back may
    // begin one that the cut splits.
    for (size_t back = 1; back <= 5 && back <= cut; ++back) {
        const size_t at = cut - back;
        // A backslash that is the last byte has no kind after it and is skipped.
        if (escaped[at] != '\\' || at + 1 >= escaped.size())
            continue;
        const char kind = escaped[at + 1];
        const size_t length = kind == 'x' ? 4 : kind == 'u' ? 6 : (kind == 'n' || kind == 'r' || kind == 't') ? 2 : 0;
        if (length != 0 && at + length > cut)
            return at;
    }
    return cut;
}

} // namespace logtext
