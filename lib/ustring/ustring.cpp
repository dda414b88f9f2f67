/*
 * Implements ustring over two malloc'd buffers: the UTF-8 bytes in data, which are the real text,
 * and a UTF-16 copy in wdata that is rebuilt only when needed. UTF-8 input goes through
 * append_utf8, which copies the bytes and marks the UTF-16 copy stale by zeroing wdata_len. UTF-16
 * input goes through append_utf16, which extends wdata and then regenerates data from it with
 * ICU's u_strToUTF8. c_str treats an empty UTF-16 copy beside nonempty bytes as stale and converts
 * with u_strFromUTF8. Both buffers start at shared static empty arrays with capacity 0, and each
 * assign clears both buffers and then appends.
 */
#include "ustring/ustring.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

#include <unicode/ustring.h>
#include <unicode/unorm2.h>

// wdata is handed to ICU's conversion calls as UChar storage, so the build fails here if the two
// unit sizes ever differ.
static_assert(sizeof(uchar16_t) == sizeof(UChar), "UTF-16 unit must match ICU's UChar");

namespace {

// Reports an ICU failure on stderr with its numeric code and the __LINE__ the caller passes. It
// does not throw, so conversions carry on with cleared buffers.
void warn(const char* what, UErrorCode code, int line)
{
    std::fprintf(stderr, "Warning: %s: error code %d at line %d\n", what, static_cast<int>(code), line);
    std::fflush(stderr);
}

// Counts units up to the first zero unit; s must be non-null and 0-terminated.
size_t utf16_length(const uchar16_t* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// Stops after max units, so a buffer without a terminator is read no further than max; a max of
// npos behaves like the unbounded form.
size_t utf16_length(const uchar16_t* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n])
        ++n;
    return n;
}

// What an empty string shows until it first holds text: a task record copies
// three paths, and two heap blocks for every empty or moved-from string were
// most of its allocations. Never written (every write below checks the
// capacity first), so threads may share them.
char g_empty_utf8[1] = {0};
uchar16_t g_empty_utf16[1] = {0};

// Throws bad_alloc when a + b plus the terminator the callers add would wrap size_t. For example,
// with a = SIZE_MAX - 5 any b above 4 throws, so a + b + 1 always fits.
size_t checked_sum(size_t a, size_t b)
{
    if (b > static_cast<size_t>(-1) - a - 1)
        throw std::bad_alloc();
    return a + b;
}

} // namespace

// ---- construction, buffers ----

ustring::ustring() { init(); }

// Copies only the UTF-8 bytes; the UTF-16 copy stays empty until the first c_str call.
ustring::ustring(const ustring& x)
{
    init();
    append_utf8(x.data, x.data_len);
}

// Starts from the shared empty state and swaps, so the source ends up holding the static arrays
// with capacity 0, which its destructor leaves alone.
ustring::ustring(ustring&& x) noexcept
{
    init();
    swap(x);
}

ustring::ustring(const char* s)
{
    init();
    append(s);
}

// Takes at most len bytes, stopping early at a 0 byte; a null s gives an empty string.
ustring::ustring(const char* s, size_t len)
{
    init();
    append(s, len);
}

ustring::ustring(const std::string& x)
{
    init();
    append(x);
}

ustring::ustring(char c)
{
    init();
    append(c, 1);
}

// append_utf16 converts to UTF-8 at once, so data is ready right after construction.
ustring::ustring(const uchar16_t* s)
{
    init();
    append(s);
}

// Frees only the buffers this object allocated; a capacity of 0 marks the shared static arrays.
ustring::~ustring()
{
    if (data_cap)
        std::free(data);
    if (wdata_cap)
        std::free(wdata);
}

// Every constructor calls this first, because swap, realloc and the destructor all read the
// capacity fields.
void ustring::init()
{
    data = g_empty_utf8;
    data_len = 0;
    data_cap = 0;
    wdata = g_empty_utf16;
    wdata_len = 0;
    wdata_cap = 0;
}

// Exact sizing: keep the buffer while the need is between half the capacity
// and the capacity, otherwise grow or shrink to exactly what is needed. A
// capacity of 0 means the shared empty text, owned by no string.
void ustring::realloc_data(size_t bytes)
{
    // Example: a capacity of 100 keeps its buffer for needs of 50 to 100. A need of 49 shrinks it
    // to 49, and a need of 101 grows it to 101.
    if (data_cap >= bytes && bytes >= data_cap / 2)
        return;
    // With a capacity of 0, passing nullptr makes realloc allocate afresh instead of resizing the
    // static array. If realloc fails, the old buffer stays as it was and is still owned.
    char* p = static_cast<char*>(std::realloc(data_cap ? data : nullptr, bytes));
    if (!p)
        throw std::bad_alloc();
    data = p;
    data_cap = bytes;
}

void ustring::realloc_wdata(size_t units) const
{
    if (wdata_cap >= units && units >= wdata_cap / 2)
        return;
    // Stops the byte-count multiplication below from wrapping.
    if (units > static_cast<size_t>(-1) / sizeof(uchar16_t))
        throw std::bad_alloc();
    uchar16_t* p = static_cast<uchar16_t*>(std::realloc(wdata_cap ? wdata : nullptr, units * sizeof(uchar16_t)));
    if (!p)
        throw std::bad_alloc();
    wdata = p;
    wdata_cap = units;
}

void ustring::clear_data()
{
    data_len = 0;
    if (data_cap)
        data[0] = 0;
}

// This is how the UTF-16 copy is marked stale. The terminator is written only into an owned
// buffer, so the static array is never written.
void ustring::clear_wdata() const
{
    wdata_len = 0;
    if (wdata_cap)
        wdata[0] = 0;
}

// The first call has a null destination and only measures: ICU fills in needed and reports an
// overflow, which is why err is reset afterwards. The +1 leaves room for the terminator.
// Conversion reads data up to its first 0 byte (length -1), not up to data_len.
int ustring::convert_from_data() const
{
    UErrorCode err = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8(nullptr, 0, &needed, data, -1, &err);
    err = U_ZERO_ERROR;
    realloc_wdata(static_cast<size_t>(needed) + 1);
    int32_t converted = 0;
    u_strFromUTF8(wdata, static_cast<int32_t>(wdata_cap), &converted, data, -1, &err);
    // Invalid UTF-8 leaves wdata_len at 0, so the next c_str attempts the conversion again.
    if (U_FAILURE(err)) {
        warn("u_strFromUTF8", err, __LINE__);
        clear_wdata();
        return -1;
    }
    wdata_len = static_cast<size_t>(converted);
    wdata[wdata_len] = 0;
    return 0;
}

// Uses the same measure-then-convert steps in the other direction and rewrites data from wdata. On
// failure both copies are emptied.
int ustring::convert_from_wdata()
{
    UErrorCode err = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strToUTF8(nullptr, 0, &needed, wdata, -1, &err);
    err = U_ZERO_ERROR;
    realloc_data(static_cast<size_t>(needed) + 1);
    int32_t converted = 0;
    u_strToUTF8(data, static_cast<int32_t>(data_cap), &converted, wdata, -1, &err);
    if (U_FAILURE(err)) {
        warn("u_strToUTF8", err, __LINE__);
        clear_data();
        clear_wdata();
        return -1;
    }
    data_len = static_cast<size_t>(converted);
    data[data_len] = 0;
    return 0;
}

// ---- UTF-8 path ----

// s must not point into this string's own buffer.
void ustring::append_utf8(const char* s, size_t count)
{
    if (count == 0)
        return;
    // The +1 is for the 0 terminator. realloc may move data, which is why s must not point into
    // it.
    realloc_data(checked_sum(data_len, count) + 1);
    if (count)
        std::memcpy(data + data_len, s, count);
    data_len += count;
    data[data_len] = 0;
    // Any change to the UTF-8 bytes invalidates the UTF-16 copy.
    mark_wdata_stale();
}

ustring& ustring::append(const char* s)
{
    if (!s)
        return *this;
    // The check covers the whole capacity, not just data_len, because the realloc in append_utf8
    // may move any part of the buffer.
    if (s >= data && s < data + data_cap) {
        // Own text (the start doubles it): copy first, the buffer may move.
        std::string copy(s);
        append_utf8(copy.data(), copy.size());
        return *this;
    }
    append_utf8(s, std::strlen(s));
    return *this;
}

ustring& ustring::append(const char* s, size_t len)
{
    if (!s)
        return *this;
    if (s >= data && s < data + data_cap) {
        // The copy stops at len bytes or at the first 0 byte, just as the direct path does.
        std::string copy(s, strnlen(s, len));
        append_utf8(copy.data(), copy.size());
        return *this;
    }
    append_utf8(s, strnlen(s, len));
    return *this;
}

ustring& ustring::append(const std::string& x, size_t pos, size_t len)
{
    if (pos > x.size())
        throw std::out_of_range("ustring::append");
    // Example: x of 10 bytes, pos 7 and len npos give a count of 3; strnlen then shortens that at
    // any embedded 0 byte.
    const size_t count = std::min(len, x.size() - pos);
    append_utf8(x.data() + pos, strnlen(x.data() + pos, count));
    return *this;
}

ustring& ustring::append(const ustring& x, size_t pos, size_t len)
{
    if (pos > x.data_len)
        throw std::out_of_range("substr");
    const size_t count = std::min(len, x.data_len - pos);
    // Appending to itself copies first, because append_utf8 may reallocate the source.
    if (&x == this) {
        std::string copy(x.data + pos, count);
        append_utf8(copy.data(), copy.size());
    } else {
        append_utf8(x.data + pos, count);
    }
    return *this;
}

// Writes n copies of any byte c, so the result need not be valid UTF-8.
ustring& ustring::append(char c, size_t n)
{
    if (n == 0)
        return *this;
    realloc_data(checked_sum(data_len, n) + 1);
    std::memset(data + data_len, c, n);
    data_len += n;
    data[data_len] = 0;
    mark_wdata_stale();
    return *this;
}

// ---- UTF-16 path ----

// s must not point into this string's own UTF-16 buffer.
void ustring::append_utf16(const uchar16_t* s, size_t count)
{
    if (count == 0)
        return;
    // A stale UTF-16 copy is first rebuilt from the bytes. Otherwise the units would be appended
    // to an empty wdata, and convert_from_wdata would replace the whole text with them alone.
    if (wdata_len == 0 && data_len != 0 && convert_from_data() != 0) {
        // The bytes are not UTF-8, so there is no UTF-16 text to extend: keep
        // them and add the UTF-8 form of the units instead of dropping them.
        ustring tail;
        // tail starts empty, so it takes the normal path and its data becomes the UTF-8 form of
        // the units.
        tail.append_utf16(s, count);
        append_utf8(tail.data, tail.data_len);
        return;
    }
    realloc_wdata(checked_sum(wdata_len, count) + 1);
    if (count)
        std::memcpy(wdata + wdata_len, s, count * sizeof(uchar16_t));
    wdata_len += count;
    wdata[wdata_len] = 0;
    // data is regenerated from the whole UTF-16 text, so each UTF-16 append costs a conversion of
    // the full string.
    convert_from_wdata();
}

ustring& ustring::append(const uchar16_t* s)
{
    if (!s)
        return *this;
    // A pointer into this string's own UTF-16 buffer is copied out first, because append_utf16 may
    // reallocate or rebuild wdata.
    if (s >= wdata && s < wdata + wdata_cap) {
        std::u16string copy(s);
        append_utf16(copy.data(), copy.size());
        return *this;
    }
    append_utf16(s, utf16_length(s));
    return *this;
}

ustring& ustring::append(const uchar16_t* s, size_t len)
{
    if (!s)
        return *this;
    if (s >= wdata && s < wdata + wdata_cap) {
        std::u16string copy(s, utf16_length(s, len));
        append_utf16(copy.data(), copy.size());
        return *this;
    }
    append_utf16(s, utf16_length(s, len));
    return *this;
}

// Appends n copies of the unit; an n of 0 makes an empty copy, which append_utf16 ignores.
ustring& ustring::append(uchar16_t c, size_t n)
{
    std::u16string units(n, c);
    append_utf16(units.data(), units.size());
    return *this;
}

// ---- assignment ----

ustring& ustring::operator=(const ustring& x)
{
    if (&x != this)
        assign(x, 0, npos);
    return *this;
}

// x takes this string's old buffers and frees them when it is destroyed.
ustring& ustring::operator=(ustring&& x) noexcept
{
    swap(x);
    return *this;
}

ustring& ustring::operator=(const char* s) { return assign(s); }
ustring& ustring::operator=(const std::string& x) { return assign(x, 0, npos); }
ustring& ustring::operator=(char c) { return assign(c, 1); }
ustring& ustring::operator=(const uchar16_t* s) { return assign(s); }
ustring& ustring::operator=(uchar16_t c) { return assign(c, 1); }

ustring& ustring::assign(const ustring& x, size_t pos, size_t len)
{
    // Self-assignment, e.g. s.assign(s, 2), works on a copy, because clear_data below would empty
    // the source.
    if (&x == this) {
        ustring copy(x);
        return assign(copy, pos, len);
    }
    if (pos > x.data_len)
        throw std::out_of_range("substr");
    clear_data();
    clear_wdata();
    // Example: x = "hello", pos 1, len 3 copies "ell".
    append_utf8(x.data + pos, std::min(len, x.data_len - pos));
    return *this;
}

ustring& ustring::assign(const char* s)
{
    if (s == data)
        return *this;
    return assign(s, npos);
}

ustring& ustring::assign(const char* s, size_t len)
{
    // Passing the string's own pointer with a shorter len truncates in place; "hello" with len 3
    // becomes "hel". A len that is not below data_len changes nothing.
    if (s == data) {
        if (len < data_len) {
            data_len = len;
            data[len] = 0;
            mark_wdata_stale();
        }
        return *this;
    }
    // A pointer further inside the buffer is copied out first, because the buffer is then
    // overwritten and may be moved by the append.
    if (s && s > data && s < data + data_cap) {
        std::string copy(s, strnlen(s, len));
        clear_data();
        clear_wdata();
        append_utf8(copy.data(), copy.size());
        return *this;
    }
    clear_data();
    clear_wdata();
    // A null s leaves the string empty.
    return append(s, len);
}

ustring& ustring::assign(const std::string& x, size_t pos, size_t len)
{
    if (pos > x.size())
        throw std::out_of_range("ustring::assign");
    clear_data();
    clear_wdata();
    return append(x, pos, len);
}

ustring& ustring::assign(char c, size_t n)
{
    clear_data();
    clear_wdata();
    return append(c, n);
}

ustring& ustring::assign(const uchar16_t* s)
{
    if (s == wdata)
        return *this;
    return assign(s, npos);
}

ustring& ustring::assign(const uchar16_t* s, size_t len)
{
    // Truncates the string's own UTF-16 text in place and then rebuilds data from the shortened
    // units.
    if (s == wdata) {
        if (len < wdata_len) {
            wdata_len = len;
            wdata[len] = 0;
            convert_from_wdata();
        }
        return *this;
    }
    // The units are copied before the clear; a null s gives an empty string.
    std::u16string copy;
    if (s) {
        copy.assign(s, utf16_length(s, len));
    }
    clear_data();
    clear_wdata();
    append_utf16(copy.data(), copy.size());
    return *this;
}

ustring& ustring::assign(uchar16_t c, size_t n)
{
    clear_data();
    clear_wdata();
    return append(c, n);
}

ustring& ustring::operator+=(const char* s) { return append(s); }
ustring& ustring::operator+=(const std::string& x) { return append(x, 0, npos); }
ustring& ustring::operator+=(const ustring& x) { return append(x, 0, npos); }
ustring& ustring::operator+=(char c) { return append(c, 1); }
ustring& ustring::operator+=(const uchar16_t* s) { return append(s); }
ustring& ustring::operator+=(uchar16_t c) { return append(c, 1); }

// ---- access ----

const uchar16_t* ustring::c_str() const
{
    // On a failed conversion the result is still 0-terminated: either the static array or an owned
    // buffer that clear_wdata has terminated.
    if (wdata_len == 0 && data_len != 0)
        convert_from_data();
    return wdata;
}

const uchar16_t* ustring::c_str_utf16() const { return c_str(); }

char& ustring::operator[](size_t pos)
{
    // The copy is marked stale before the reference is returned, so even a read through a
    // non-const string forces a later reconversion.
    mark_wdata_stale();
    return data[pos];
}

void ustring::clear()
{
    clear_data();
    clear_wdata();
}

void ustring::swap(ustring& x) noexcept
{
    // All six fields are exchanged, capacities included, so ownership of each heap buffer moves
    // with its pointer.
    std::swap(data, x.data);
    std::swap(data_len, x.data_len);
    std::swap(data_cap, x.data_cap);
    std::swap(wdata, x.wdata);
    std::swap(wdata_len, x.wdata_len);
    std::swap(wdata_cap, x.wdata_cap);
}

void swap(ustring& a, ustring& b) noexcept { a.swap(b); }

ustring ustring::substr(size_t pos, size_t n) const
{
    if (pos > data_len)
        throw std::out_of_range("substr");
    // Example: "abcdef".substr(2, 3) is "cde", and pos equal to the length gives "". The length
    // constructor also stops at an embedded 0 byte.
    return ustring(data + pos, std::min(n, data_len - pos));
}

ustring& ustring::replace(char a, char b)
{
    // Each memchr resumes one byte past the previous hit, with the remaining count shrunk to
    // match.
    for (char* p = static_cast<char*>(std::memchr(data, a, data_len)); p;
         p = static_cast<char*>(std::memchr(p + 1, a, data_len - (p + 1 - data))))
        *p = b;
    // The copy is marked stale even when no byte changed.
    mark_wdata_stale();
    return *this;
}

// Writes the UTF-8 bytes up to the first 0 byte.
std::ostream& operator<<(std::ostream& os, const ustring& s) { return os << s.c_str_utf8(); }

std::istream& operator>>(std::istream& is, ustring& s)
{
    // Reads one whitespace-delimited word; if the read fails, s is left unchanged.
    std::string word;
    if (is >> word)
        s = word;
    return is;
}

// ---- free operators ----

ustring operator+(const ustring& lhs, const ustring& rhs) { return ustring(lhs) += rhs; }
ustring operator+(const ustring& lhs, const char* rhs) { return ustring(lhs) += rhs; }
ustring operator+(const ustring& lhs, char rhs) { return ustring(lhs) += rhs; }
ustring operator+(const ustring& lhs, const uchar16_t* rhs) { return ustring(lhs) += rhs; }
ustring operator+(const ustring& lhs, uchar16_t rhs) { return ustring(lhs) += rhs; }
// The left side is converted first, so a null lhs gives just rhs.
ustring operator+(const char* lhs, const ustring& rhs) { return ustring(lhs) += rhs; }
