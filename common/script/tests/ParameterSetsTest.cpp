/*
 * Pins down how the two parameter sets, the hash and the array, take in values and give them back.
 * Both are filled through add(value, name) and read through getMember, but the hash selects by
 * name, while the array uses the name only to turn away repeats and selects by position. Neither
 * holds storage before its first add, and some answers depend on that.
 */
#include "common/script/DISet.h"

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <memory>
#include <string>
#include <vector>

#include "common/script/tests/DescriptionDump.h"

using descriptiontest::dump;

namespace {

std::shared_ptr<DI::Value> number(int32_t value) {
    return std::make_shared<DI::Integer>(value);
}

// A null value does not take its name: a null under "a" followed by 3 under "a" leaves 3 in both
// sets. With an empty name the hash drops the value, but the array appends it, and a second one
// too, giving [1, 2].
TEST(ParameterSets, HashAndArrayKeepTheFirstValueOfAName) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::wstring, std::shared_ptr<DI::Value>>> adds;
        const char* hash;
        const char* array;
    } cases[] = {
        {"an empty name", {{L"", number(1)}}, "{}", "[1]"},
        {"two values under one name", {{L"a", number(1)}, {L"a", number(2)}}, "{a: 1}", "[1]"},
        {"empty names in an array", {{L"", number(1)}, {L"", number(2)}}, "{}", "[1, 2]"},
        {"an empty value", {{L"a", nullptr}, {L"a", number(3)}}, "{a: 3}", "[3]"},
    };
    for (const auto& c : cases) {
        auto hash = std::make_shared<DI::Set::Hash>();
        auto array = std::make_shared<DI::Set::Array>();
        for (const auto& add : c.adds) {
            hash->add(add.second, add.first);
            array->add(add.second, add.first);
        }
        EXPECT_EQ(dump(hash), c.hash) << c.what;
        EXPECT_EQ(dump(array), c.array) << c.what;
    }
}

TEST(ParameterSets, AnAddOfNothingStillMakesTheStorage) {
    DI::Set::Hash hash;
    DI::Set::Array array;
    EXPECT_EQ(hash.getValue(), nullptr);
    EXPECT_EQ(array.getValue(), nullptr);
    hash.add(nullptr, L"a");
    array.add(nullptr, L"a");
    ASSERT_NE(hash.getValue(), nullptr);
    ASSERT_NE(array.getValue(), nullptr);
    EXPECT_TRUE(std::static_pointer_cast<DI::Set::Hash::Storage>(hash.getValue())->empty());
    EXPECT_TRUE(std::static_pointer_cast<DI::Set::Array::Storage>(array.getValue())->empty());
}

TEST(ParameterSets, ArrayMembersAreFoundByTheirPosition) {
    DI::Set::Array array;
    // Members named out of order: the name never selects, the position does.
    array.add(std::make_shared<DI::String>(L"first"), L"7");
    array.add(std::make_shared<DI::String>(L"second"), L"");
    array.add(std::make_shared<DI::String>(L"third"), L"0");
    struct Case {
        std::wstring name;
        const char* member;
    } cases[] = {
        {L"0", "\"first\""},
        {L"2", "\"third\""},
        {L"3", "null"},
        {L"", "null"},
        {L"18446744073709551615", "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dump(array.getMember(c.name)), c.member) << StringUtil::wideToUtf8(c.name);
    // A name that is not wholly a number throws instead of reading as null; the trailing space of
    // "1 " is enough. The 20-digit name in the table does parse and merely lies past the end.
    EXPECT_THROW(array.getMember(L"abc"), boost::bad_lexical_cast);
    EXPECT_THROW(array.getMember(L"1 "), boost::bad_lexical_cast);

    // With no storage yet the name is not parsed, so the text that throws above gives null here.
    DI::Set::Array never;
    EXPECT_EQ(never.getMember(L"abc"), nullptr);
}

TEST(ParameterSets, HashNamesFollowUtf16CodeUnits) {
    DI::Set::Hash hash;
    // U+FF21 sorts after the surrogate pair of U+1F600 in UTF-16, before it by code point.
    for (const wchar_t* name :
         {L"beta", L"\uFF21", L"Zeta", L"\U0001F600", L"alpha", L"_x", L"Alpha"})
        hash.add(number(1), name);
    // U+1F600 is the pair D83D DE00 in UTF-16, and D83D is below FF21. There is no case folding
    // either: Z (5A) < _ (5F) < a (61).
    EXPECT_EQ(hash.getNames(), (std::vector<std::wstring>{L"Alpha", L"Zeta", L"_x", L"alpha",
                                                          L"beta", L"\U0001F600", L"\uFF21"}));
    EXPECT_EQ(dump(hash.getMember(L"Zeta")), "1");
    EXPECT_EQ(hash.getMember(L"zeta"), nullptr);
}

}  // namespace
