/*
 * Tests for ustring, which keeps its text as UTF-8 bytes and hands out a UTF-16 copy through
 * c_str(). The cases cover conversion in both directions, including invalid input and the warnings
 * it prints, normalization, search positions, substr and trim bounds, byte-wise comparison,
 * operations whose source is the string's own buffer, buffer sizing, and the stream operators. The
 * utf16 helper reads the UTF-16 copy, and InspectableString reads the UTF-8 capacity, so each test
 * can check both sides after every change.
 */
#include "ustring/ustring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Composed é, and e followed by the combining acute accent.
const char kComposed[] = "\xC3\xA9";
// kComposed is 2 bytes and kDecomposed is 3 ('e' plus the 2-byte combining accent), which is why
// the normalization test expects a length of 3 for the NFD form.
const char kDecomposed[] = "e\xCC\x81";

// Copies c_str() up to its first zero unit, so comparisons see the converted text and never the
// buffer behind it.
std::u16string utf16(const ustring& s) { return std::u16string(s.c_str()); }

// Exposes the buffer capacity, which the sizing rule is about.
struct InspectableString : ustring {
    using ustring::ustring;
    using ustring::operator=;
    // The tests expect data_cap to be the byte length plus one for the terminating zero, or 0 when
    // no buffer is owned.
    size_t utf8_capacity() const { return data_cap; }
};

TEST(UstringConversion, EmptyStringGivesEmptyTexts)
{
    ustring s;
    EXPECT_EQ(s.length(), 0u);
    EXPECT_TRUE(s.empty());
    EXPECT_STREQ(s.c_str_utf8(), "");
    EXPECT_EQ(utf16(s), u"");
}

TEST(UstringConversion, BothDirectionsCountUtf8Bytes)
{
    ustring e(kComposed);
    EXPECT_EQ(e.length(), 2u);
    EXPECT_EQ(utf16(e), u"\u00E9");

    // A character outside the BMP: 4 bytes, a surrogate pair in UTF-16.
    ustring from16(u"a\U0001F600\u00E9");
    EXPECT_STREQ(from16.c_str_utf8(), "a\xF0\x9F\x98\x80\xC3\xA9");
    EXPECT_EQ(from16.length(), 7u);
    EXPECT_EQ(utf16(from16).size(), 4u);

    ustring mixed("x");
    mixed += u"\u00E9";
    mixed += "y";
    mixed += u'z';
    EXPECT_STREQ(mixed.c_str_utf8(), "x\xC3\xA9yz");
    EXPECT_EQ(utf16(mixed), u"x\u00E9yz");
}

TEST(UstringConversion, EveryChangeRebuildsTheUtf16Copy)
{
    ustring s("a/b");
    ASSERT_EQ(utf16(s), u"a/b");
    // The UTF-16 copy is read after each mutator, so any step that changed only the bytes would
    // show stale text here; trim("zc") turns "z\bc" into "\b".
    s.replace('/', '\\');
    EXPECT_EQ(utf16(s), u"a\\b");
    s.append("c");
    EXPECT_EQ(utf16(s), u"a\\bc");
    s[0] = 'z';
    EXPECT_EQ(utf16(s), u"z\\bc");
    s.trim("zc");
    EXPECT_EQ(utf16(s), u"\\b");
    s = ustring(kComposed);
    EXPECT_EQ(utf16(s), u"\u00E9");
}

TEST(UstringConversion, UnpairedSurrogateGivesEmptyStringAndOneWarning)
{
    // 0xD800 is a high surrogate followed by 'b', not by a low surrogate, so the conversion fails;
    // the test expects the whole string empty, not "ab", and exactly one warning line.
    const uchar16_t bad[] = {u'a', 0xD800, u'b', 0};
    testing::internal::CaptureStderr();
    ustring s(bad);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(utf16(s), u"");
    EXPECT_EQ(err.rfind("Warning: u_strToUTF8: error code ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(UstringConversion, InvalidUtf8IsKeptAndReported)
{
    // 0xC3 starts a 2-byte sequence, but '(' is not a continuation byte; the bytes are still
    // stored (length 4), yet is_valid is false and the UTF-16 copy is empty.
    ustring s("ab\xC3(");
    EXPECT_EQ(s.length(), 4u);
    EXPECT_FALSE(ustring::is_valid(s));
    EXPECT_TRUE(ustring::is_valid(ustring()));
    EXPECT_TRUE(ustring::is_valid(ustring(kDecomposed)));

    testing::internal::CaptureStderr();
    EXPECT_EQ(utf16(s), u"");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Warning: u_strFromUTF8: error code "), std::string::npos);

    // Appending UTF-16 keeps the original bytes rather than dropping them.
    testing::internal::CaptureStderr();
    // The capture only swallows whatever warnings the invalid bytes cause again; the resulting
    // bytes are what is checked.
    s += u"\u00E9";
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(s.c_str_utf8(), "ab\xC3(\xC3\xA9");
}

TEST(UstringUnicode, NormalisationMakesBothFormsEqual)
{
    const ustring composed(kComposed), decomposed(kDecomposed);
    EXPECT_NE(composed, decomposed); // byte-wise until normalised

    EXPECT_EQ(ustring::normalize(decomposed, ustring::NFC), composed);
    EXPECT_EQ(composed.normalize(ustring::NFD), decomposed);
    EXPECT_EQ(composed.normalize(ustring::NFC), composed);
    EXPECT_EQ(decomposed.normalize(ustring::NFD).length(), 3u);
    EXPECT_EQ(decomposed.length(), 3u) << "normalize must not change its argument";

    const ustring word("Cafe\xCC\x81 \xC3\x85ngstr\xC3\xB6m");
    const ustring nfc = word.normalize(ustring::NFC);
    EXPECT_STREQ(nfc.c_str_utf8(), "Caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m");
    EXPECT_EQ(nfc.normalize(ustring::NFD).normalize(ustring::NFC), nfc);
    EXPECT_TRUE(ustring::normalize(ustring(), ustring::NFD).empty());
}

TEST(UstringSearch, PositionsFollowTheStartRules)
{
    const size_t npos = ustring::npos;
    const ustring abc("abc"), path("a/b/c"), empty;
    // Each result is computed when the array is built and the loop only compares. Note the cases
    // where the rules differ from std::string: an empty needle at the length gives npos, not 3.
    // rfind("c/") on "a/b/c" gives npos because a match at 4 would run past the end.
    // find_last_not_of from 10 is clamped to the last index, 4.
    struct Case {
        const char* name;
        size_t got;
        size_t want;
    } cases[] = {
        {"find empty needle at 0", abc.find("", 0), 0},
        {"find empty needle at length", abc.find("", 3), npos},
        {"find at length", abc.find("c", 3), npos},
        {"find beyond length", abc.find('a', 10), npos},
        {"find needle", path.find("b/", 0), 2},
        {"find from after match", path.find('/', 2), 3},
        {"find std::string needle", path.find(std::string("/c"), 0), 3},
        {"find ustring needle", path.find(ustring("c"), 0), 4},
        {"find_first_of at length", abc.find_first_of("abc", 3), npos},
        {"find_first_of empty set", abc.find_first_of("", 0), npos},
        {"find_first_of", path.find_first_of("cb", 0), 2},
        {"find_first_not_of", path.find_first_not_of("a/", 0), 2},
        {"find_first_not_of empty set", abc.find_first_not_of("", 1), 1},
        {"find_first_not_of all in set", abc.find_first_not_of("cba", 0), npos},
        {"find_last_of from npos", path.find_last_of('/', npos), 3},
        {"find_last_of from 2", path.find_last_of('/', 2), 1},
        {"find_last_of empty set", path.find_last_of("", npos), npos},
        {"find_last_not_of", path.find_last_not_of("c/", npos), 2},
        {"find_last_not_of empty set", path.find_last_not_of("", 10), 4},
        {"rfind from npos", path.rfind("b/", npos), 2},
        {"rfind never runs past the end", path.rfind("c/", npos), npos},
        {"rfind from below match", path.rfind("b/", 1), npos},
        {"rfind empty needle", path.rfind("", 3), 3},
        {"rfind on empty string", empty.rfind("", npos), npos},
        {"rfind char", path.rfind('a', npos), 0},
        {"multi-byte needle", ustring("x\xC3\xA9y\xC3\xA9").rfind(kComposed, npos), 4},
    };
    // The case name is streamed with each failure so a mismatch names its row.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(UstringSearch, SubstrBounds)
{
    const ustring s("hello");
    EXPECT_EQ(s.substr(1, 3), "ell");
    EXPECT_EQ(s.substr(2), "llo");
    EXPECT_EQ(s.substr(2, 100), "llo");
    // A start exactly at the length yields an empty string; one past it throws out_of_range whose
    // what() is "substr".
    EXPECT_TRUE(s.substr(s.length(), 5).empty());
    try {
        s.substr(s.length() + 1, 0);
        ADD_FAILURE() << "substr beyond the end must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "substr");
    }
}

TEST(UstringSearch, TrimRemovesRunsOfListedBytes)
{
    // Each row gives the text, the byte list, then the expected ltrim, rtrim and trim results; an
    // empty list leaves the text unchanged.
    struct Case {
        const char* text;
        const char* list;
        const char* ltrimmed;
        const char* rtrimmed;
        const char* trimmed;
    } cases[] = {
        {"  \tab ", " \t", "ab ", "  \tab", "ab"},
        {"   ", " ", "", "", ""},
        {"xx", "", "xx", "xx", "xx"},
        {"", " ", "", "", ""},
        {"/a/b//", "/", "a/b//", "/a/b", "a/b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ustring(c.text).ltrim(c.list), c.ltrimmed) << c.text;
        // The rtrim column passes its list as a ustring, while the other columns pass a C string.
        EXPECT_EQ(ustring(c.text).rtrim(ustring(c.list)), c.rtrimmed) << c.text;
        EXPECT_EQ(ustring(c.text).trim(c.list), c.trimmed) << c.text;
    }
}

TEST(UstringCompare, ByteWiseWithAsciiFolding)
{
    // Only ASCII letters fold: Ä (C3 84) and ä (C3 A4) differ in their second byte, so they stay
    // unequal even with folding.
    EXPECT_EQ(ustring::compare("ABC", "abc", true), 0);
    EXPECT_LT(ustring::compare("ABC", "abc", false), 0);
    EXPECT_NE(ustring::compare("\xC3\x84", "\xC3\xA4", true), 0); // Ä and ä
    // The result is the difference of the first differing bytes: the terminator 0 minus 'c' gives
    // -99.
    EXPECT_EQ(ustring::compare("ab", "abc", false), -'c');
    // 0xC3 is compared as unsigned, so it sorts above 'z' (0x7A).
    EXPECT_GT(ustring::compare("\xC3\xA9", "z", false), 0); // unsigned bytes
    // The count limits how many bytes are compared: 3 ignores X and Y, and 0 compares nothing and
    // gives 0.
    EXPECT_EQ(ustring("abcX").compare("abcY", 3), 0);
    EXPECT_EQ(ustring("a").compare("b", 0), 0);
    EXPECT_LT(ustring("abcX").compare("abcY", 4), 0);

    EXPECT_TRUE(ustring("a") < ustring("b"));
    EXPECT_TRUE(ustring("b") > ustring("a"));
    EXPECT_TRUE(ustring("a") <= ustring("a"));
    EXPECT_TRUE(ustring("a") >= ustring("a"));
    EXPECT_TRUE(ustring("a") == "a");
    EXPECT_TRUE("a" != ustring("b"));
}

TEST(UstringBuffers, SelfAssignAndSelfAppend)
{
    ustring s("abc");
    const ustring& same = s;  // through a reference, as real self-assignment comes
    s = same;
    EXPECT_EQ(s, "abc");
    s.assign(s.c_str_utf8());
    EXPECT_EQ(s, "abc");
    // The source points into s's own buffer, which grows during the append; the expected text
    // shows the bytes must be read intact.
    s.append(s.c_str_utf8());
    EXPECT_EQ(s, "abcabc");
    s += s;
    EXPECT_EQ(s, "abcabcabcabc");
    s.assign(s.c_str_utf8(), 2);
    EXPECT_EQ(s, "ab");
    // Only 2 bytes precede the terminator, and "abab" shows the count of 100 stops there.
    s.append(s.c_str_utf8(), 100);
    EXPECT_EQ(s, "abab");
    // Appends 2 bytes from offset 1 of "abab", "ba", giving "ababba".
    s.append(s, 1, 2);
    EXPECT_EQ(s, "ababba");

    ustring w(u"\u00E9x");
    // w.c_str() is w's own UTF-16 copy, which this += replaces.
    w += w.c_str();
    EXPECT_EQ(utf16(w), u"\u00E9x\u00E9x");
}

TEST(UstringBuffers, ExactSizingShrinksAfterClear)
{
    // 100 bytes + terminator = 101; clear keeps that buffer, but assigning "ab" shrinks it to 3,
    // so sizing is exact rather than grow-only.
    InspectableString s(std::string(100, 'x'));
    EXPECT_EQ(s.utf8_capacity(), 101u);
    s.clear();
    EXPECT_EQ(s.utf8_capacity(), 101u);
    s = "ab";
    EXPECT_EQ(s.utf8_capacity(), 3u);
    // Empty strings, and those moved from, own no buffer at all.
    EXPECT_EQ(InspectableString().utf8_capacity(), 0u);
    InspectableString moved("abc");
    InspectableString target(std::move(moved));
    // The moved-from string owns no buffer, yet it still gives "" and u"" and accepts an append.
    EXPECT_EQ(moved.utf8_capacity(), 0u);
    EXPECT_STREQ(moved.c_str_utf8(), "");
    EXPECT_EQ(utf16(moved), u"");
    moved += "z";
    EXPECT_EQ(moved, "z");
    EXPECT_EQ(target, "abc");
}

TEST(UstringBuffers, AssignFromStandardStringsAndCounts)
{
    const std::string with_nul("ab\0cd", 5);
    EXPECT_EQ(ustring(with_nul).length(), 2u); // stops at the first 0 byte

    ustring s;
    s.assign(std::string("hello"), 1, 3);
    EXPECT_EQ(s, "ell");
    // Start 3 lies past the end of "hi" (size 2), so it throws.
    EXPECT_THROW(s.assign(std::string("hi"), 3, 1), std::out_of_range);
    s.assign('-', 3);
    EXPECT_EQ(s, "---");
    // Repeats é twice, and each copy is 2 UTF-8 bytes.
    s.assign(u'\u00E9', 2);
    EXPECT_STREQ(s.c_str_utf8(), "\xC3\xA9\xC3\xA9");
    s.assign("abcdef", 4);
    EXPECT_EQ(s, "abcd");

    // The literal is split so that \xA9 does not swallow the d.
    EXPECT_EQ(ustring("a") + "b" + 'c' + u"\u00E9" + ustring("d"), "abc\xC3\xA9" "d");
    ustring moved(std::move(s));
    EXPECT_EQ(moved, "abcd");
    // s was moved from above; assigning to it must give a usable string again.
    s = "reused";
    EXPECT_EQ(s, "reused");
}

TEST(UstringStreams, WordsInAndBytesOut)
{
    // Extraction skips the leading spaces and stops at the next space, so only "first" is read.
    std::istringstream in("  first second");
    ustring word;
    in >> word;
    EXPECT_EQ(word, "first");
    std::ostringstream out;
    // Output writes the UTF-8 bytes unchanged, with no conversion or normalization.
    out << ustring(kComposed) << '|';
    EXPECT_EQ(out.str(), std::string(kComposed) + "|");
}

} // namespace
