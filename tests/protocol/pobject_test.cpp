/*
 * Tests the PObject value type across its kinds (null, integer, string, map, array, binary,
 * binary_ex and buffer): how each kind converts, indexes, copies, compares and prints, along with
 * the capacity rules of its byte buffer and the per-thread pool that supplies value blocks. The
 * three helpers build maps, arrays and buffers from literals, and most tests are tables of cases
 * checked in a loop. The tests share no state, except that the pool tests read the calling
 * thread's kept-block count and the heap's in-use total, so they compare against a baseline taken
 * at the start.
 */
#include "protocol/pobject.h"
#include "protocol/pobject_pool.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/sanitizer_build.h"

namespace {

// asMap() is called before any member is added, so an empty list still yields a map and not a
// null; the empty-map cases below depend on this.
PObject MakeMap(std::initializer_list<std::pair<const char*, PObject>> members) {
    PObject map;
    map.asMap();
    for (const auto& member : members)
        map[member.first] = member.second;
    return map;
}

// asArray() turns the null into an array, and assign then copies every element in order.
PObject MakeArray(std::initializer_list<PObject> elements) {
    PObject array;
    array.asArray().assign(elements.begin(), elements.end());
    return array;
}

// A failed assign is only a non-fatal expectation, so the buffer is wrapped and returned either
// way.
PObject MakeBuffer(const char* bytes, uint32_t n) {
    PObject::buffer_type buffer;
    EXPECT_EQ(0, buffer.assign(bytes, n));
    return PObject(buffer);
}

TEST(PObjectTest, NewObjectIsNullAndEmpty) {
    PObject object;
    EXPECT_TRUE(object.isNull());
    EXPECT_TRUE(object.isEmpty());
    EXPECT_FALSE(object.asBool());
    EXPECT_EQ("null", object.toString());
    EXPECT_EQ("", object.asString());
    EXPECT_EQ(0u, object.asInteger());
}

// asString keeps the low 32 bits only, so 2^32 reads "0", 2^32+1 reads "1" and the 64-bit maximum
// reads "4294967295", while toString prints the full 64-bit value.
TEST(PObjectTest, IntegerTextUsesLow32BitsOnlyInAsString) {
    struct Case {
        uint64_t value;
        const char* as_string;
        const char* to_string;
    };
    const Case cases[] = {
        {0, "0", "0"},
        {4294967295ULL, "4294967295", "4294967295"},
        {4294967296ULL, "0", "4294967296"},
        {4294967297ULL, "1", "4294967297"},
        {std::numeric_limits<uint64_t>::max(), "4294967295", "18446744073709551615"},
    };
    for (const Case& c : cases) {
        PObject object(c.value);
        EXPECT_EQ(c.as_string, object.asString()) << c.value;
        EXPECT_EQ(c.to_string, object.toString()) << c.value;
    }
}

// A string is judged by its emptiness, not its text, so "0" is true; an integer is judged by its
// value; a binary is true once it has a path.
TEST(PObjectTest, AsBoolFollowsKindAndEmptiness) {
    struct Case {
        const char* name;
        PObject value;
        bool expected;
    };
    PObject binary;
    binary.asBinary().path = "/tmp/x";
    const std::vector<Case> cases = {
        {"string 0", PObject("0"), true},
        {"empty string", PObject(""), false},
        {"integer 0", PObject(uint64_t(0)), false},
        {"integer 7", PObject(uint64_t(7)), true},
        {"empty map", MakeMap({}), false},
        {"map", MakeMap({{"a", PObject()}}), true},
        {"empty array", MakeArray({}), false},
        {"null", PObject(), false},
        {"binary with path", binary, true},
        {"empty buffer", MakeBuffer("", 0), false},
        {"buffer", MakeBuffer("ab", 2), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.value.asBool()) << c.name;
}

// int32_t(-1) is sign-extended to all 64 bits, so the unsigned reads give their maximums (255,
// 0xFFFF, 2^64-1). uint32_t 0xFFFFFFFF is zero-extended, so asUInt64 stays 0xFFFFFFFF while
// asInt32 reads the same bits as -1. A bool is stored as the integer 1 or 0.
TEST(PObjectTest, AssignmentWidensIntegers) {
    PObject object;
    object = int32_t(-1);
    EXPECT_EQ(std::numeric_limits<uint64_t>::max(), object.asUInt64());
    EXPECT_EQ(-1, object.asInt64());
    EXPECT_EQ(255u, object.asUInt8());
    EXPECT_EQ(-1, object.asInt8());
    EXPECT_EQ(0xFFFFu, object.asUInt16());
    EXPECT_EQ(-1, object.asInt32());

    object = uint32_t(0xFFFFFFFFu);
    EXPECT_EQ(0xFFFFFFFFull, object.asUInt64());
    EXPECT_EQ(-1, object.asInt32());

    object = true;
    EXPECT_EQ(1u, object.asInteger());
    object = false;
    EXPECT_TRUE(object.isInteger());
    EXPECT_EQ(0u, object.asInteger());

    object = int64_t(-2);
    EXPECT_EQ(-2, object.asInt64());

    PObject literal = 0;  // a literal 0 is the integer, not a null text
    EXPECT_TRUE(literal.isInteger());
}

// Text is not parsed: "123" reads as 0 through every integer accessor.
TEST(PObjectTest, NonIntegerKindsReadAsZero) {
    PObject text("123");
    EXPECT_EQ(0u, text.asInteger());
    EXPECT_EQ(0, text.asInt32());
}

// The const index looks up without changing anything and gives null for a missing key or a
// non-map. The non-const index turns the string into a map and inserts the key with a null value.
TEST(PObjectTest, KeyIndexConstLeavesObjectNonConstMakesMap) {
    PObject object("text");
    const PObject& view = object;
    EXPECT_TRUE(view["k"].isNull());
    EXPECT_TRUE(object.isString());
    EXPECT_EQ("text", object.asString());

    object["k"];
    ASSERT_TRUE(object.isMap());
    ASSERT_EQ(1u, object.asMap().size());
    EXPECT_TRUE(object.hasMember("k"));
    EXPECT_TRUE(object["k"].isNull());
    EXPECT_FALSE(PObject("k").hasMember("k"));
}

// A non-const positional index throws even inside an array's range, while the const one returns
// the element, or null past the end. On a map the position counts members in key order: "a" comes
// before "b", so const_map[1] is b's 2 and map[0] writes to "a". Past the end, or on a string, the
// non-const form throws.
TEST(PObjectTest, PositionalIndex) {
    PObject array = MakeArray({PObject(uint64_t(10)), PObject(uint64_t(20))});
    try {
        array[0];
        FAIL() << "non-const positional index on an array must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ("out_of_range: PObject::operator[]", e.what());
    }
    const PObject& const_array = array;
    EXPECT_EQ(10u, const_array[0].asInteger());
    EXPECT_TRUE(const_array[2].isNull());

    PObject map = MakeMap({{"b", PObject(uint64_t(2))}, {"a", PObject(uint64_t(1))}});
    const PObject& const_map = map;
    EXPECT_EQ(2u, const_map[1].asInteger());
    EXPECT_TRUE(const_map[2].isNull());
    map[size_t(0)] = uint64_t(5);
    EXPECT_EQ(5u, map["a"].asInteger());
    EXPECT_THROW(map[2], std::out_of_range);

    PObject text("x");
    EXPECT_THROW(text[0], std::out_of_range);
    EXPECT_TRUE(static_cast<const PObject&>(text)[0].isNull());
}

// asMap on an integer drops the 42 and leaves an empty map; a second call on a map keeps its
// members.
TEST(PObjectTest, ConvertingAccessorReplacesOtherKind) {
    PObject object(uint64_t(42));
    PObject::map_type& map = object.asMap();
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(object.isMap());

    object["x"] = uint64_t(1);
    object.asMap();  // same kind: kept
    EXPECT_EQ(1u, object["x"].asInteger());

    // Const accessors of another kind give the shared empty values.
    const PObject& view = object;
    // The addresses are compared, so these must be the shared statics and not fresh empty values.
    EXPECT_EQ(&PObject::empty_array, &view.asArray());
    EXPECT_EQ(&PObject::empty_buffer, &view.asBuffer());
    EXPECT_TRUE(view.asBinary().empty());
}

// binary_ex counts as a container and not a primitive, unlike the plain binary.
TEST(PObjectTest, KindPredicates) {
    PObject binary;
    binary.asBinary();
    PObject binary_ex;
    binary_ex.asBinaryEx();
    struct Case {
        const char* name;
        PObject value;
        bool container;
        bool primitive;
    };
    const std::vector<Case> cases = {
        {"null", PObject(), false, false},
        {"array", MakeArray({}), true, false},
        {"map", MakeMap({}), true, false},
        {"integer", PObject(uint64_t(1)), false, true},
        {"string", PObject("s"), false, true},
        {"binary", binary, false, true},
        {"binary_ex", binary_ex, true, false},
        {"buffer", MakeBuffer("b", 1), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.container, c.value.isContainer()) << c.name;
        EXPECT_EQ(c.primitive, c.value.isPrimitive()) << c.name;
    }
}

// Changing the copy's nested map and its buffer must leave the original's values in place, which
// shows the nested values are duplicated rather than shared.
TEST(PObjectTest, CopyIsDeep) {
    PObject original = MakeMap(
        {{"list", MakeArray({MakeMap({{"n", PObject(uint64_t(1))}}), PObject("s")})},
         {"buf", MakeBuffer("abc", 3)}});
    PObject copy(original);
    ASSERT_EQ(original, copy);
    copy["list"].asArray()[0]["n"] = uint64_t(2);
    copy["buf"].asBuffer().assign("xyz", 3);
    const PObject& view = original;
    EXPECT_EQ(1u, view["list"][0]["n"].asInteger());
    EXPECT_EQ(0, std::memcmp(original["buf"].asBuffer().data, "abc", 3));
    EXPECT_NE(original, copy);
}

// In each case the source lives inside the target, so the checks show that the assigned value
// survives the release of the target's old contents.
TEST(PObjectTest, AssignFromItselfOrFromAValueInside) {
    PObject object = MakeMap({{"inner", MakeMap({{"x", PObject(uint64_t(7))}})}});
    const PObject expected = object;
    const PObject& same = object;  // through a reference, as real self-assignment comes
    object = same;
    EXPECT_EQ(expected, object);

    object = object["inner"];
    EXPECT_EQ(7u, object["x"].asInteger());
    EXPECT_EQ(1u, object.asMap().size());

    PObject list = MakeArray({MakeArray({PObject("deep")})});
    list = list.asArray()[0];
    EXPECT_EQ("[\"deep\"]", list.toString());

    PObject moved = MakeMap({{"m", PObject("v")}});
    moved = std::move(moved["m"]);
    EXPECT_EQ("v", moved.asString());

    // Integers are held in place rather than in a block of their own.
    PObject number = MakeMap({{"n", PObject(uint64_t(1) << 40)}});
    number = number["n"];
    EXPECT_EQ(uint64_t(1) << 40, number.asInteger());
    PObject holder = MakeArray({PObject(~uint64_t(0))});
    holder = std::move(holder.asArray()[0]);
    EXPECT_EQ(~uint64_t(0), holder.asInteger());
}

// Keys compare as unsigned bytes: '_' (0x5F) sorts before 'a', and the key starting with byte 0xC3
// sorts after 'z' (0x7A) instead of first, as a signed char comparison would put it.
TEST(PObjectTest, MapKeysSortByteWiseUnsigned) {
    PObject map = MakeMap({{"\xC3\xA9", PObject()}, {"z", PObject()}, {"ab", PObject()},
                           {"a", PObject()}, {"_action", PObject()}, {"n", PObject()}});
    std::vector<std::string> keys;
    for (const auto& member : map.asMap())
        keys.push_back(member.first);
    EXPECT_EQ((std::vector<std::string>{"_action", "a", "ab", "n", "z", "\xC3\xA9"}), keys);
}

// The cases show a quote inside a string is printed unescaped, a buffer prints only its length
// (with a trailing ", "), and binary_ex lists its hashes before the algorithm.
TEST(PObjectTest, ToStringOfEveryKind) {
    PObject binary;
    binary.asBinary().offset = 10;
    binary.asBinary().length = 5;
    binary.asBinary().path = "/d/f";
    PObject binary_ex;
    PObject::binary_ex_type& ex = binary_ex.asBinaryEx();
    ex.path = "/d/g";
    ex.offset = 1;
    ex.length = 2;
    ex.hash_algorithm = "md5";
    ex.send_hash = "aa";
    ex.recv_hash = "bb";
    struct Case {
        const char* name;
        PObject value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"map", MakeMap({{"a", PObject(uint64_t(1))},
                         {"b", MakeArray({PObject(uint64_t(1)), PObject(uint64_t(2))})}}),
         "{\"a\": 1, \"b\": [1, 2]}"},
        {"empty array", MakeArray({}), "[]"},
        {"empty map", MakeMap({}), "{}"},
        {"null member", MakeArray({PObject(), PObject("q\"x")}), "[null, \"q\"x\"]"},
        {"buffer", MakeBuffer("12345", 5), "{data_length: 5, }"},
        {"binary", binary, "{offset: 10, length: 5, path: \"/d/f\"}"},
        {"binary_ex", binary_ex,
         "{offset: 1, length: 2, path: \"/d/g\", send_hash: \"aa\", recv_hash: \"bb\", "
         "hash_algo: \"md5\"}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.value.toString()) << c.name;
}

// The pretty form starts with a newline and indents each level by four spaces. An empty map or
// array stays on one line.
TEST(PObjectTest, PrettyString) {
    PObject map = MakeMap({{"a", PObject(uint64_t(1))},
                           {"b", MakeArray({PObject(uint64_t(1)), PObject(uint64_t(2))})}});
    EXPECT_EQ("\n{\n    \"a\": 1,\n    \"b\": [\n        1,\n        2\n    ]\n}",
              map.toPrettyString());
    EXPECT_EQ("\n{}", MakeMap({}).toPrettyString());
    EXPECT_EQ("\n[\n    {},\n    []\n]", MakeArray({MakeMap({}), MakeArray({})}).toPrettyString());
    // Blanks and brackets inside quotes are kept as they are.
    EXPECT_EQ("\n{\n    \"k\": \"a [b], c\"\n}",
              MakeMap({{"k", PObject("a [b], c")}}).toPrettyString());
    // An unescaped quote flips the quoting for the rest of the text.
    EXPECT_EQ("\n[\n    \"a\"b\", 1]", MakeArray({PObject("a\"b"), PObject(uint64_t(1))})
                                          .toPrettyString());
}

// Starting from a capacity of 100: requests from 50 to 100 keep the block, 49 (below half) shrinks
// it to exactly 49, 101 grows it to exactly 101, and 0 frees it, leaving data null.
TEST(PObjectBufferTest, ReallocKeepsShrinksOrGrows) {
    struct Case {
        uint32_t size;
        uint32_t expected_cap;
    };
    const Case cases[] = {{100, 100}, {60, 100}, {50, 100}, {49, 49}, {101, 101}, {0, 0}};
    for (const Case& c : cases) {
        PObject::buffer_type buffer;
        ASSERT_EQ(0, buffer.realloc_data(100));
        ASSERT_EQ(0, buffer.realloc_data(c.size));
        EXPECT_EQ(c.expected_cap, buffer.data_cap) << c.size;
        EXPECT_EQ(c.size == 0, buffer.data == nullptr) << c.size;
    }
}

// After the first assign the capacity is exactly 5. The 3-byte assign is within half of that, so
// the block is kept.
TEST(PObjectBufferTest, AssignClearAndCopy) {
    PObject::buffer_type buffer;
    ASSERT_EQ(0, buffer.assign("hello", 5));
    EXPECT_EQ(5u, buffer.data_length);
    EXPECT_EQ(5u, buffer.data_cap);

    // A shorter assign within half keeps the block and zeroes its tail.
    ASSERT_EQ(0, buffer.assign("abc", 3));
    EXPECT_EQ(5u, buffer.data_cap);
    EXPECT_EQ(0, std::memcmp(buffer.data, "abc\0\0", 5));

    buffer.clear();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(5u, buffer.data_cap);
    // clear zeroes the whole capacity and keeps the block, so a later assign can reuse it.
    EXPECT_EQ(0, std::memcmp(buffer.data, "\0\0\0\0\0", 5));

    ASSERT_EQ(0, buffer.assign("abc", 3));
    PObject::buffer_type copy(buffer);
    EXPECT_EQ(3u, copy.data_cap);  // a copy is sized to the used bytes
    EXPECT_TRUE(copy == buffer);

    // Assigning nothing releases the block entirely, unlike clear.
    ASSERT_EQ(0, buffer.assign(nullptr, 0));
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(nullptr, buffer.data);
    EXPECT_EQ(0u, buffer.data_cap);
}

// swap exchanges both kinds and values. clear resets the object to null, and clearing a binary_ex
// region makes the object read as empty.
TEST(PObjectTest, ClearAndSwap) {
    PObject a("a");
    PObject b(uint64_t(2));
    a.swap(b);
    EXPECT_EQ(2u, a.asInteger());
    EXPECT_EQ("a", b.asString());
    b.clear();
    EXPECT_TRUE(b.isNull());

    PObject region;
    region.asBinaryEx().path = "p";
    region.asBinaryEx().clear();
    EXPECT_TRUE(region.isEmpty());
}

}  // namespace

// The blocks of values freed on one thread serve that thread's next values;
// a thread keeps a bounded number of them and gives them all back when it
// ends (the heap then holds what it held before the thread).
TEST(PObjectPool, ValuesFreedElsewhereStayIntactAndAThreadKeepsFewBlocksForLong)
{
    // Each header is a map holding a string, an integer and a nested map that chained non-const
    // indexing creates, so one value spans several pooled blocks.
    auto header = [](int i) {
        PObject object;
        object["token"] = static_cast<uint64_t>(i);
        object["path"] = "/share/a folder/a file with a long name " + std::to_string(i);
        object["nested"]["list"].asArray().push_back("x");
        return object;
    };
    // uordblks is glibc's count of heap bytes in use. It is taken before the 5,000 headers are
    // built.
    const size_t heap_before = mallinfo2().uordblks;
    std::vector<PObject> built;
    for (int i = 0; i < 5000; ++i)
        built.push_back(header(i));
    size_t kept_after_freeing = 0;
    size_t kept_while_building = 0;
    // The headers are freed on a thread other than the one that built them, so their blocks go to
    // this thread's pool, and the rebuild on this thread should take from them.
    std::thread other([&] {
        built.clear();  // freed here, built on the test's thread
        kept_after_freeing = pobject_pool::keptBlocks();
        std::vector<PObject> again;
        for (int i = 0; i < 100; ++i)
            again.push_back(header(i));
        kept_while_building = pobject_pool::keptBlocks();
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(again[static_cast<size_t>(i)] == header(i)) << i;
    });
    // join returns only after the thread has ended, and so after it has given its kept blocks back
    // to the heap, which the in-use check below relies on.
    other.join();
#if !defined(QM_TEST_ASAN)
    // These count checks are compiled only when QM_TEST_ASAN is not defined. The upper bound is 6
    // × 2048 kept blocks.
    EXPECT_GT(kept_after_freeing, 0u);
    EXPECT_LE(kept_after_freeing, 6u * 2048u) << "a thread keeps a bounded number of blocks";
    EXPECT_LT(kept_while_building, kept_after_freeing) << "kept blocks serve the next values";
#endif
    // 5,000 headers hold far more than one thread keeps; what it kept went
    // back to the heap when it ended.
    EXPECT_LT(mallinfo2().uordblks, heap_before + 64 * 1024) << "the ended thread's blocks are still held";
    // Values can still be built and compared on this thread after the other thread's pool is gone.
    EXPECT_TRUE(header(7) == header(7));
}

// Sizes the lists are not for come from the heap and go back to it, so a
// caller that skips its own size check cannot index past the lists.
TEST(PObjectPool, SizesBeyondThePooledOnesAreTheHeaps)
{
    // The baseline is this thread's kept count. For each size, take must return a usable block (0
    // bytes included, where memset writes nothing), and give must leave the kept count unchanged,
    // showing the block went back to the heap rather than into a list.
    const size_t kept = pobject_pool::keptBlocks();
    for (size_t bytes : {size_t(0), pobject_pool::kMaxPooledBytes + 1, size_t(4096), size_t(1) << 20}) {
        void* block = pobject_pool::take(bytes);
        ASSERT_NE(block, nullptr) << bytes;
        std::memset(block, 0x5A, bytes);
        pobject_pool::give(block, bytes);
        EXPECT_EQ(kept, pobject_pool::keptBlocks()) << bytes;
    }
}
