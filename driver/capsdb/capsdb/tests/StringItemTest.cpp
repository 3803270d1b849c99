/*
 * Exercises the text item and its limits, from the static checks upward. Character classes and
 * lengths are tested without an item, the length being counted in bytes of the machine's ANSI code
 * page, which tests change through setMachineSetting before the calls that depend on it. The item
 * tests then combine these checks with a set mode: caller and forced modes refuse a text that is
 * too long, while constraint mode cuts it. Later tests switch limits off through a SwitchModel,
 * attach locks, and send an item through the stream and back.
 */
#include <windows.h>

#include "driver/capsdb/capsdb/StringItem.h"

#include <gtest/gtest.h>

#include "common/foundation/Utf16.h"

#include <string>

#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/tests/KindFixtures.h"
#include "platform/testing/Machine.h"

namespace {

using namespace kindfixtures;

// Constraints given here belong to this one limit and can switch it off alone; those given to
// stringItem() act on the whole item.
std::unique_ptr<StringLimit> limit(int32_t min, int32_t max, const std::wstring& charType,
                                   bool required = false,
                                   ConstraintList constraints = ConstraintList()) {
    return std::make_unique<StringLimit>(min, max, charType, required, std::move(constraints));
}

std::unique_ptr<StringItem> stringItem(StringLimitList limits, const std::wstring& value = L"",
                                       ConstraintList constraints = ConstraintList()) {
    return std::make_unique<StringItem>(L"username", L"feature", value, false, 0, DataInfoList(),
                                        std::move(constraints), std::move(limits));
}

// The list is filled by push_back because a braced list would have to copy the unique_ptr.
StringLimitList oneLimit(std::unique_ptr<StringLimit> l) {
    StringLimitList limits;
    limits.push_back(std::move(l));
    return limits;
}

const std::wstring kFiveHiragana = L"\u3042\u3044\u3046\u3048\u304A";

// charType is a class name, optionally followed by ";" and a comma-separated list of extra
// character codes, such as "numeric;0x2d,0x2E".
struct CharCase {
    const wchar_t* charType;
    std::wstring value;
    bool accepted;
};

// GoogleTest finds this overload by its name and argument type when it prints a parameter. The
// value is shown by its length alone, as it may hold characters that do not survive the cast to
// char; charType must therefore stay ASCII.
void PrintTo(const CharCase& c, std::ostream* os) {
    *os << '"';
    for (const wchar_t* t = c.charType; *t; ++t)
        *os << static_cast<char>(*t);
    *os << "\" / " << c.value.size() << " chars";
}

class StringCharClasses : public ::testing::TestWithParam<CharCase> {};

TEST_P(StringCharClasses, AdmitsTheClassAndItsExtraCodes) {
    const CharCase& c = GetParam();
    EXPECT_EQ(StringItem::charsAllowed(c.charType, c.value), c.accepted);
}

// In "numeric;0x2D" the extra code is the hyphen, so "1234-56" passes and "12a" does not. Trailing
// semicolons do no harm, but a third part refuses every text tried with it, even the empty one,
// and so does an empty charType. The class name is case-sensitive: "Numeric" counts as unknown and
// lets "abc" through.
INSTANTIATE_TEST_SUITE_P(
    Classes, StringCharClasses,
    ::testing::Values(
        CharCase{L"numeric;0x2D", L"1234-56", true}, CharCase{L"numeric;0x2D", L"12a", false},
        CharCase{L"numeric", L"1234-56", false}, CharCase{L"numeric;0x2d,0x2E", L"1.2-3", true},
        CharCase{L"numeric; 0x2D", L"1-2", false},        // tokens are not trimmed
        CharCase{L"numeric;2D", L"1-2", false},           // not a "0x" token
        CharCase{L"alphabet;0xE9", L"caf\u00E9", false},  // 0xE9 is negative
        CharCase{L"alphabet", L"AbcZ", true}, CharCase{L"alphanumeric", L"a1B2", true},
        CharCase{L"alphanumeric", L"a_1", false}, CharCase{L"printableascii", L"~ !", true},
        CharCase{L"printableascii", L"a\u00E9", false}, CharCase{L"printableascii", L"a\tb", false},
        CharCase{L"validpjl", kFiveHiragana + L"\tx", true},
        CharCase{L"validpjl", L"say \"hi\"", false}, CharCase{L"validpjl", L"a\nb", false},
        CharCase{L"validpjl", L"a\u0085b", false}, CharCase{L"nocheck", L"\"\n", true},
        CharCase{L"Numeric", L"abc", true},  // unknown class: everything
        CharCase{L"numeric;", L"12", true}, CharCase{L"numeric;;", L"12", true},
        CharCase{L"numeric;0x2D;0x2E", L"12", false}, CharCase{L"numeric;;0x2D", L"", false},
        CharCase{L"", L"", false}, CharCase{L"numeric", L"", true}));

struct LengthCase {
    int32_t min;
    int32_t max;
    bool required;
    std::wstring value;
    bool strict;
    bool accepted;
};

class StringLengths : public ::testing::TestWithParam<LengthCase> {};

// required is the last argument of StringLimitInfo. The class "nocheck" plays no part in the
// result, since lengthAllowed is called directly.
TEST_P(StringLengths, CountsAnsiBytes) {
    const LengthCase& c = GetParam();
    StringLimitInfo info(c.min, c.max, L"nocheck", false, c.required);
    EXPECT_EQ(StringItem::lengthAllowed(c.value, info, c.strict), c.accepted);
}

// An empty text passes a minimum of 1 unless the limit is required and the check strict; the two
// rows that differ only in strict show this. A maximum of -1 sets no upper bound, whereas a
// minimum of -1 refuses even "x".
INSTANTIATE_TEST_SUITE_P(Lengths, StringLengths,
                         ::testing::Values(LengthCase{0, 8, false, L"12345678", true, true},
                                           LengthCase{0, 8, false, L"123456789", true, false},
                                           LengthCase{3, 8, false, L"12", true, false},
                                           LengthCase{1, 8, false, L"", true, true},
                                           LengthCase{1, 8, true, L"", true, false},
                                           LengthCase{1, 8, true, L"", false, true},
                                           LengthCase{0, -1, false, L"long text", true, true},
                                           LengthCase{-1, 8, false, L"x", true, false}));

TEST(StringItem, JapaneseCodePageCountsDoubleBytes) {
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    StringLimitInfo info(0, 8, L"validpjl", false, false);
    // Each hiragana takes two bytes in code page 932, so five need 10 and exceed the maximum of 8,
    // while four need exactly 8.
    EXPECT_FALSE(StringItem::lengthAllowed(kFiveHiragana, info, true));
    EXPECT_TRUE(StringItem::lengthAllowed(kFiveHiragana.substr(0, 4), info, true));
    std::string ansi;
    ASSERT_TRUE(StringItem::toAnsi(kFiveHiragana, ansi));
    EXPECT_EQ(ansi.size(), 10u);

    // A cut never leaves half a character: nine bytes hold four hiragana.
    std::wstring value = kFiveHiragana;
    EXPECT_TRUE(StringItem::shortenToMax(value, StringLimitInfo(0, 9, L"", false, false)));
    EXPECT_EQ(value, kFiveHiragana.substr(0, 4));
}

TEST(StringItem, ShortenCountsUtf16Units) {
    // U+1F600 is two UTF-16 units: both go before "a" fits one byte.
    std::wstring value = L"a\U0001F600";
    // The result is the number of UTF-16 units removed, not characters: the one emoji counts as 2,
    // also where wchar_t is wide enough to hold it in a single element.
    EXPECT_EQ(StringItem::shortenToAnsiLength(value, 1), 2u);
    EXPECT_EQ(value, L"a");
    value = L"ab";
    EXPECT_EQ(StringItem::shortenToAnsiLength(value, 1), 1u);
    EXPECT_EQ(value, L"a");
}

TEST(StringItem, ShortenKeepsWhatCuttingOneUnitAtATimeKeeps) {
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    // Single bytes, double bytes, surrogate pairs and characters the page lacks, mixed.
    std::wstring text;
    const std::wstring pieces[] = {L"a", L"\u3042", L"\U0001F600", L"\u00e9", L"7", L"\uff71"};
    // A fixed seed gives the same mixed text on every run. Unsigned arithmetic wraps, so the
    // multiplication is well defined, and the piece is picked from the bits above the lowest 16,
    // which repeat quickly in such a generator.
    for (unsigned i = 0, x = 5; i < 300; ++i, x = x * 1103515245u + 12345u)
        text += pieces[(x >> 16) % 6];
    // The reference answer: drop one unit from the end, convert the whole rest again, and stop
    // once it fits. It is slow but plain, and shortenToAnsiLength has to agree with it at each
    // limit.
    auto byOneUnit = [](std::wstring value, uint32_t limit) {
        std::u16string units = Utf16::fromWide(value);
        std::string ansi;
        while (!units.empty() && StringItem::toAnsi(Utf16::toWide(units), ansi) &&
               ansi.size() > limit)
            units.pop_back();
        return Utf16::toWide(units);
    };
    // The ends matter as much as the middle: 0 must leave nothing, and 100000 is far more than 300
    // pieces can fill, so there the text must come back uncut.
    for (uint32_t limit : {0u, 1u, 2u, 3u, 57u, 58u, 200u, 401u, 100000u}) {
        std::wstring value = text;
        const std::wstring expected = byOneUnit(text, limit);
        // Both sizes are taken after conversion to UTF-16, since the length of a std::wstring
        // would count a surrogate pair once where wchar_t has 32 bits.
        EXPECT_EQ(StringItem::shortenToAnsiLength(value, limit),
                  Utf16::fromWide(text).size() - Utf16::fromWide(expected).size())
            << "limit " << limit;
        EXPECT_EQ(value, expected) << "limit " << limit;
    }
}

TEST(StringItem, JapaneseCodePageInEachMode) {
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    auto item = stringItem(oneLimit(limit(0, 8, L"validpjl")), L"abc");
    EXPECT_FALSE(item->setCurrentValue(kFiveHiragana, kSetByCaller));
    EXPECT_EQ(item->currentValueRef(), L"abc");
    EXPECT_FALSE(item->setCurrentValue(kFiveHiragana, kSetForced));
    EXPECT_EQ(item->currentValueRef(), L"abc");
    // Constraint mode cuts where the other two refuse: the 10 bytes shrink to the 8 of four
    // hiragana, and the call reports success.
    EXPECT_TRUE(item->setCurrentValue(kFiveHiragana, kSetByConstraint));
    EXPECT_EQ(item->currentValueRef(), kFiveHiragana.substr(0, 4));
    EXPECT_TRUE(item->setCurrentValue(kFiveHiragana.substr(0, 4), kSetByCaller));
}

TEST(StringItem, LengthFollowsTheMachineCodePage) {
    // The default code page is 1252, where a kana has no code and becomes one "?" byte.
    StringLimitInfo info(0, 3, L"nocheck", false, false);
    const std::wstring twoKana = kFiveHiragana.substr(0, 2);
    EXPECT_TRUE(StringItem::lengthAllowed(twoKana, info, true));
    EXPECT_TRUE(StringItem::lengthAllowed(L"ab\u00E9", info, true));
    // The same info object now gives another answer, so the code page is looked up when the check
    // runs. Two kana grow from two "?" bytes to four real ones and pass the maximum of 3.
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    EXPECT_FALSE(StringItem::lengthAllowed(twoKana, info, true));
}

TEST(StringItem, ConstraintFixValueTooShortSetsNothingButSucceeds) {
    auto item = stringItem(oneLimit(limit(3, 8, L"numeric")), L"1234");
    // The length rules are lenient here but the character class is not: "12" is below the minimum
    // of 3 and is dropped with a true result, "ab" fails as not numeric, and ten digits are cut to
    // the maximum of eight.
    EXPECT_TRUE(item->setValueText(L"12", kSetByConstraint));
    EXPECT_EQ(item->currentValueRef(), L"1234");
    EXPECT_FALSE(item->setValueText(L"ab", kSetByConstraint));
    EXPECT_TRUE(item->setValueText(L"1234567890", kSetByConstraint));
    EXPECT_EQ(item->currentValueRef(), L"12345678");
    EXPECT_FALSE(item->setValueText(L"1", 3));
}

TEST(StringItem, RequiredEmptyValueInCallerMode) {
    auto optional = stringItem(oneLimit(limit(1, 8, L"nocheck")), L"x");
    EXPECT_TRUE(optional->setCurrentValue(L"", kSetByCaller));
    auto required = stringItem(oneLimit(limit(1, 8, L"nocheck", true)), L"x");
    EXPECT_FALSE(required->setCurrentValue(L"", kSetByCaller));
    // The lenient checks of the other modes still take it.
    EXPECT_TRUE(required->setCurrentValue(L"", kSetForced));
    // setRequired on the item reaches its limit, so the strict caller check that refused the empty
    // text above now takes it.
    EXPECT_TRUE(required->setRequired(false));
    EXPECT_TRUE(required->setCurrentValue(L"", kSetByCaller));
}

TEST(StringItem, SuppressedLimitIsSkippedOnlyByCallerAndForcedPaths) {
    // Declared before the item so that it is destroyed after it; the constraint is given a pointer
    // to m.model.
    SwitchModel m;
    StringLimitList limits;
    // The two limits share no non-empty text, so whether "12" or "abcdef" is taken tells which of
    // them was asked.
    limits.push_back(limit(0, 4, L"numeric", false, listOf(whenSwitchOn(&m.model))));
    limits.push_back(limit(0, 8, L"alphabet"));
    auto item = stringItem(std::move(limits), L"1");
    m.set(L"on");

    EXPECT_FALSE(item->setCurrentValue(L"12", kSetByCaller));  // only "alphabet" applies
    EXPECT_TRUE(item->setCurrentValue(L"abcdef", kSetByCaller));
    // forceCurrentValue is not the same path as setCurrentValue with kSetForced: it passes over a
    // switched-off limit and refuses "12", which the mode takes just below.
    EXPECT_FALSE(item->forceCurrentValue(L"12"));
    EXPECT_TRUE(item->forceCurrentValue(L"xyz"));
    EXPECT_EQ(item->currentValueRef(), L"xyz");
    // Mode 1 and the default use the first limit even while it is switched off.
    EXPECT_TRUE(item->setCurrentValue(L"12", kSetForced));
    EXPECT_FALSE(item->setCurrentValue(L"abc", kSetForced));
    EXPECT_TRUE(item->setDefaultValue(L"34"));
    EXPECT_EQ(item->defaultValue(), L"34");
    EXPECT_FALSE(item->setDefaultValue(L"abc"));

    // The description reports the first limit in force.
    std::shared_ptr<ItemInfo> info = item->describe();
    EXPECT_EQ(info->kind, L"string");
    auto* shown = dynamic_cast<StringLimitInfo*>(info->kindData.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->charType, L"alphabet");
    m.set(L"off");
    info = item->describe();
    // shown points into the object held by info, so it has to be fetched again after each new
    // describe(); the old pointer may dangle once info is reassigned.
    shown = dynamic_cast<StringLimitInfo*>(info->kindData.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->charType, L"numeric");
}

TEST(StringItem, DisabledOrLockedRefusesOnlyCallerMode) {
    SwitchModel m;
    // This constraint sits on the item itself, not on its limit, and is brought into effect by
    // refresh() before values are set.
    auto item = stringItem(oneLimit(limit(0, 8, L"nocheck")), L"a", listOf(whenSwitchOn(&m.model)));
    m.set(L"on");
    item->refresh();
    EXPECT_FALSE(item->setCurrentValue(L"b", kSetByCaller));
    EXPECT_TRUE(item->setCurrentValue(L"c", kSetForced));
    EXPECT_TRUE(item->setCurrentValue(L"d", kSetByConstraint));

    auto locked = stringItem(oneLimit(limit(0, 8, L"nocheck")), L"a");
    ASSERT_TRUE(locked->attachLock(new FeatureLock(true, L"fixed", {})));
    EXPECT_FALSE(locked->setCurrentValue(L"b", kSetByCaller));
    EXPECT_TRUE(locked->setCurrentValue(L"c", kSetForced));
    EXPECT_TRUE(locked->describe()->locked);
}

TEST(StringItem, ConstraintFixValueGoesThroughTheChecks) {
    SwitchModel m;
    auto item = stringItem(oneLimit(limit(0, 4, L"numeric")), L"1",
                           listOf(whenSwitchOn(&m.model, L"123456", true)));
    m.set(L"on");
    EXPECT_TRUE(item->refresh());
    // The fix value "123456" is set by constraint and so cut to the limit's maximum of 4. The item
    // still counts as fixed although it holds the shortened text.
    EXPECT_EQ(item->currentValueRef(), L"1234");
    EXPECT_TRUE(item->isValueFixed());
}

TEST(StringItem, FilterValuesAsksEveryLimitStrictly) {
    SwitchModel m;
    StringLimitList limits;
    limits.push_back(limit(0, 4, L"numeric", false, listOf(whenSwitchOn(&m.model))));
    limits.push_back(limit(1, 8, L"alphabet", true));
    auto item = stringItem(std::move(limits), L"1");
    m.set(L"on");
    std::wstring value = L"12";
    std::vector<std::wstring> list{L"x"};
    // "12" passes through the numeric limit alone, as the alphabet limit would refuse it. One
    // accepting limit is enough, and the list is then left as it was.
    EXPECT_TRUE(item->filterValues(value, list));  // a switched-off limit counts here
    EXPECT_EQ(list.size(), 1u);
    value = L"";
    EXPECT_TRUE(item->filterValues(value, list));  // the first limit takes the empty text
    value = L"1a";
    // "1a" suits neither limit. Refusal empties the list but leaves the value untouched, so a
    // caller must go by the result and not by value.
    EXPECT_FALSE(item->filterValues(value, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(value, L"1a");
}

TEST(StringItem, WithoutLimitsNothingIsTaken) {
    auto item = stringItem(StringLimitList(), L"a");
    // With no limit there is nothing that could accept a text, so even the forced mode fails and
    // the old value stays.
    for (int mode : {kSetByCaller, kSetForced, kSetByConstraint})
        EXPECT_FALSE(item->setCurrentValue(L"b", mode));
    EXPECT_FALSE(item->setDefaultValue(L"b"));
    EXPECT_EQ(item->describe()->kindData, nullptr);
    EXPECT_EQ(item->currentValueRef(), L"a");
}

TEST(StringItem, StreamRoundTrip) {
    SwitchModel m;
    StringLimitList limits;
    limits.push_back(limit(2, 10, L"numeric;0x2D", true, listOf(whenSwitchOn(&m.model))));
    limits.push_back(limit(0, 20, L"validpjl"));
    auto item = stringItem(std::move(limits), L"12-34");
    std::vector<BYTE> bytes = written(*item);
    std::unique_ptr<CapsItem> back = readBack(bytes, &m.model);
    ASSERT_NE(back, nullptr);
    auto* string = dynamic_cast<StringItem*>(back.get());
    ASSERT_NE(string, nullptr);
    ASSERT_EQ(string->copyLimits().size(), 2u);
    StringLimitInfo first = string->copyLimits()[0]->info();
    EXPECT_EQ(first.min, 2);
    EXPECT_EQ(first.max, 10);
    EXPECT_EQ(first.charType, L"numeric;0x2D");
    EXPECT_TRUE(first.required);
    EXPECT_EQ(string->copyLimits()[0]->constraints().size(), 1u);
    // Writing the item again and comparing bytes also covers what the checks above do not look at,
    // such as the second limit and the content of the constraint.
    EXPECT_EQ(written(*back), bytes);
    EXPECT_EQ(back->dataValueText(7), L"12-34");
}

TEST(StringItem, AcceptsLocksWhoseFixedValueALimitAdmits) {
    StringLimitList limits;
    limits.push_back(limit(0, 4, L"numeric"));
    limits.push_back(limit(0, 8, L"alphabet"));
    auto item = stringItem(std::move(limits), L"1");
    std::wstring fixed = L"abcdef";
    std::vector<std::wstring> allowed{L"x"};
    // The first limit refuses letters, but the second admits "abcdef"; a lock needs just one limit
    // to accept its fixed value.
    EXPECT_TRUE(item->acceptFeatureLock(fixed, allowed));
    EXPECT_EQ(fixed, L"abcdef");
    EXPECT_EQ(allowed.size(), 1u);
    fixed = L"a1";
    EXPECT_FALSE(item->acceptFeatureLock(fixed, allowed));
    EXPECT_TRUE(allowed.empty());

    // An attached lock forces its fixed value through the first limit.
    ASSERT_TRUE(item->attachLock(new FeatureLock(true, L"42", {})));
    EXPECT_FALSE(item->featureLock()->appliesTo(item.get()));
    EXPECT_EQ(item->currentValueRef(), L"42");
}

TEST(StringItem, LimitTakesNewRulesButKeepsItsReservedFlag) {
    auto l = limit(0, 4, L"numeric");
    // Both flags arrive as true, but only required is taken over; the reserved flag keeps the
    // value the limit was built with.
    l->setFromInfo(StringLimitInfo(1, 9, L"alphabet", true, true));
    StringLimitInfo info = l->info();
    EXPECT_EQ(info.min, 1);
    EXPECT_EQ(info.max, 9);
    EXPECT_EQ(info.charType, L"alphabet");
    EXPECT_TRUE(info.required);
    EXPECT_FALSE(info.reservedFlag);
}

}  // namespace
