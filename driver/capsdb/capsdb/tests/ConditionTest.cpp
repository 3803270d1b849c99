/*
 * Checks how a condition finds the item or reference its name stands for, compares it with a value
 * and reports what matched, and how a constraint combines such conditions with the values it
 * fixes. Most tests fill a CapsModel with plain items, evaluate, change an item and evaluate
 * again, because both the item lookup and the last match are kept between calls. Two small item
 * kinds stand in for an item that fails on reading and for a filter placed over another item. The
 * last tests cover a constraint's operands, given directly or read from a stream.
 */
#include "driver/capsdb/capsdb/Condition.h"

#include <gtest/gtest.h>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/Constraint.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/tests/ItemTestKinds.h"

using namespace testkinds;

namespace {

// An item whose value cannot be read.
class FailingItem : public PlainItem {
  public:
    using PlainItem::PlainItem;
    // Only reading the value throws, so the item can be built and added to a model like any other,
    // and the error first appears during an evaluation.
    std::wstring currentValue() override { throw CapsDBError("device gone"); }
};

// A filter over an item, with a value of its own.
class WrappingFilter : public PlainItem {
  public:
    // The filter takes over the inner item's name, which lets it replace that item in the model,
    // and it owns the inner item from then on. Its own value may differ from the inner one.
    WrappingFilter(CapsItem* inner, const std::wstring& value)
        : PlainItem(inner->name(), L"feature", value), inner_(inner) {}
    CapsItem* asItemAlt() override { return inner_.get(); }

  private:
    std::unique_ptr<CapsItem> inner_;
};

}  // namespace

TEST(Condition, TestsItemsAndReferences) {
    struct Case {
        const wchar_t* name;
        const wchar_t* op;
        const wchar_t* value;
        bool result;
        const wchar_t* matchedName;
        const wchar_t* matchedValue;
    };
    // The comparison is exact, so "On" does not equal "on", and an unknown operator is false. A
    // missing item satisfies only "is nothing", not even "!=". A true "!=" reports the value it
    // was compared with: duplex is "on", yet "!= off" reports "off". For
    // "@base_pickoneelement:media,plain" the text tested is "value_plain", the matched name joins
    // item and option to "media_plain", and the matched value is "media_value_plain".
    const Case cases[] = {
        {L"duplex", L"==", L"on", true, L"duplex", L"on"},
        {L"duplex", L"!=", L"on", false, L"", L""},
        {L"duplex", L"!=", L"off", true, L"duplex", L"off"},
        {L"duplex", L"==", L"On", false, L"", L""},
        {L"duplex", L"=", L"on", false, L"", L""},
        {L"duplex", L"<>", L"off", false, L"", L""},
        {L"duplex", L"is", L"nothing", false, L"", L""},
        {L"missing", L"is", L"nothing", true, L"missing", L"nothing"},
        {L"missing", L"==", L"", false, L"", L""},
        {L"missing", L"!=", L"on", false, L"", L""},
        {L"missing", L"is", L"something", false, L"", L""},
        // Three paper sources; the second (slip sheets) matches.
        {L"@all_inputtray", L"==", L"tray2", true, L"slipsheet_inputtray", L"tray2"},
        {L"@all_inputtray", L"==", L"tray9", false, L"", L""},
        // The chapter-page entry is tested as a reference.
        {L"@all_inputtray", L"==", L"tray5", true, L"chapterpages_inputtray", L"tray5"},
        {L"@documentbody_inputtray", L"==", L"tray1", true, L"transparency_inputtray", L"tray1"},
        {L"@documentbody_inputtray", L"==", L"tray5", false, L"", L""},
        // A reference of no keyword stands for itself.
        {L"@unknown", L"==", L"@unknown", true, L"@unknown", L"@unknown"},
        {L"@unknown", L"==", L"unknown", false, L"", L""},
        {L"@refitem:duplex", L"==", L"on", true, L"@refitem:duplex", L"on"},
        {L"@base_pickoneelement:media,plain", L"==", L"value_plain", true, L"media_plain",
         L"media_value_plain"},
        {L"@base_pickoneelement:media,plain", L"==", L"x", false, L"", L""},
        // Without an option, without a ":", with the "," before it, of no item.
        {L"@base_pickoneelement:media", L"==", L"value_", true, L"media_", L"media_value_"},
        {L"@base_pickoneelement", L"==", L"", true, L"_", L"_"},
        {L"@base_pickoneelement,plain:media", L"==", L"value_", true, L"media_plain:media",
         L"media_value_"},
        {L"@base_pickoneelement:nosuch,plain", L"==", L"", true, L"nosuch_plain", L"nosuch_"},
        {L"@base_pickoneelement:nosuch,plain", L"!=", L"", false, L"", L""},
    };
    for (const Case& c : cases) {
        CapsModel model;
        addPlain(model, L"duplex", L"on");
        addPlain(model, L"slipsheet", L"on");
        addPlain(model, L"transparency_inputtray", L"tray1");
        addPlain(model, L"slipsheet_inputtray", L"tray2");
        addPlain(model, L"chapterpages", L"on");
        // The model has no "chapterpages_inputtray" item. The tray5 match reported under that name
        // comes from the third field of this row.
        addPlain(model, L"chapterpages_setting", L"1:5:tray5;");
        addPlain(model, L"media", L"plain");
        Condition condition(&model, c.name, c.op, c.value);
        // Again, and as a copy: what the name stands for is found out by the first.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(condition.evaluate(), c.result) << c.name << L" " << c.op << L" " << c.value;
            EXPECT_EQ(condition.matchedName(), c.matchedName) << c.name << L" " << c.op;
            EXPECT_EQ(condition.matchedValue(), c.matchedValue) << c.name << L" " << c.op;
        }
        // The copy is made after the original has been evaluated, so it must work whether or not
        // it carries over what the original found.
        std::unique_ptr<Condition> copy = condition.copyFor(&model);
        EXPECT_EQ(copy->evaluate(), c.result) << c.name << L" " << c.op << L" " << c.value;
        EXPECT_EQ(copy->matchedName(), c.matchedName) << c.name << L" " << c.op;
    }
}

// A condition keeps the item its name found; an item added or a filter installed for the name
// afterwards is the one it tests from then on.
TEST(Condition, FollowsTheItemsItsNameFinds) {
    CapsModel model;
    // Both conditions are made before the item exists, so a failed lookup must not be remembered
    // as final.
    Condition equal(&model, L"duplex", L"==", L"on");
    Condition absent(&model, L"duplex", L"is", L"nothing");
    EXPECT_FALSE(equal.evaluate());
    EXPECT_TRUE(absent.evaluate());

    PlainItem* item = addPlain(model, L"duplex", L"on");
    EXPECT_TRUE(equal.evaluate());
    EXPECT_FALSE(absent.evaluate());
    // Only the item is kept, not its value, so a change shows in the next evaluation.
    item->setCurrentValue(L"off", kSetByCaller);
    EXPECT_FALSE(equal.evaluate());

    // A second item of the name is kept in the list but never found by it.
    addPlain(model, L"duplex", L"on");
    // The second item is "on", so a true result would mean that it had been found instead of the
    // first, which is "off".
    EXPECT_FALSE(equal.evaluate());

    // The filter says "on" while the item inside it still says "off", so a true result can come
    // only from the filter.
    auto* filter = new WrappingFilter(item, L"on");
    model.replaceItem(filter);
    EXPECT_TRUE(equal.evaluate());
    EXPECT_EQ(equal.matchedName(), L"duplex");
}

TEST(Condition, EvaluationClearsLastMatch) {
    CapsModel model;
    PlainItem* item = addPlain(model, L"duplex", L"on");
    Condition condition(&model, L"duplex", L"==", L"on");
    ASSERT_TRUE(condition.evaluate());
    item->setCurrentValue(L"off", kSetByCaller);
    EXPECT_FALSE(condition.evaluate());
    // The match must be cleared at the start of an evaluation, or a false condition would still
    // report the name and value of the last true one.
    EXPECT_TRUE(condition.matchedName().empty());
    EXPECT_TRUE(condition.matchedValue().empty());
}

TEST(Condition, DatabaseErrorMakesConditionFalse) {
    CapsModel model;
    model.addItem(new FailingItem(L"broken"));
    // "!=" is the telling operator here: if the failed read counted as an empty value, the
    // condition would be true, since that differs from "x".
    Condition condition(&model, L"broken", L"!=", L"x");
    EXPECT_FALSE(condition.evaluate());

    // The item's evaluation goes on with its other constraints.
    addPlain(model, L"sw", L"on");
    ConstraintList list;
    list.push_back(constraint(&model, given(L"first"), absent(), L"broken", L"!=", L"x"));
    list.push_back(constraint(&model, given(L"second"), absent(), L"sw"));
    PlainItem item(L"i", L"feature", L"v", std::move(list));
    // The broken condition only makes its own constraint inactive. The refresh goes on to the next
    // one, which holds because "sw" is "on".
    EXPECT_TRUE(item.refresh());
    EXPECT_EQ(item.currentValue(), L"second");
}

TEST(Constraint, ActiveOnlyWhenEveryConditionHolds) {
    CapsModel model;
    addPlain(model, L"a", L"on");
    addPlain(model, L"b", L"off");
    ConditionList conditions;
    conditions.push_back(condition(&model, L"a", L"==", L"on"));
    conditions.push_back(condition(&model, L"b", L"==", L"on"));
    Constraint both(&model, nullptr, absent(), absent(), std::move(conditions));
    EXPECT_FALSE(both.evaluate());
    EXPECT_FALSE(both.isActive());
    std::shared_ptr<ConstraintInfo> info = both.describe();
    EXPECT_FALSE(info->active);
    // An inactive constraint describes no conditions at all, not even "a", which holds on its own.
    EXPECT_TRUE(info->conditions.empty());

    model.findItem(L"b")->setCurrentValue(L"on", kSetByCaller);
    EXPECT_TRUE(both.evaluate());
    info = both.describe();
    EXPECT_TRUE(info->active);
    ASSERT_EQ(info->conditions.size(), 2u);
    // The described conditions keep the order in which they were given, so index 1 is "b".
    EXPECT_EQ(info->conditions[1]->matchedName, L"b");

    Constraint none(&model, nullptr, absent(), absent(), ConditionList());
    // With no conditions there is nothing to fail, so the constraint holds. The second call checks
    // that evaluating does not change that.
    EXPECT_TRUE(none.evaluate());
    EXPECT_TRUE(none.evaluate());
}

TEST(Constraint, OperandsAndFixValues) {
    CapsModel model;
    addPlain(model, L"src", L"A3");
    Constraint plain(&model, nullptr, given(L"A4"), given(L"yes"), ConditionList());
    EXPECT_TRUE(plain.hasFixValue());
    EXPECT_EQ(plain.fixValues(), std::vector<std::wstring>{L"A4"});
    EXPECT_TRUE(plain.hasHidden());
    EXPECT_TRUE(plain.hiddenValue());

    // A reference as fix value is resolved through the model, so "@refitem:src" yields the value
    // of src, "A3", and not its own text. The hidden operand must be exactly "yes": "Yes" is
    // present but does not hide.
    Constraint ref(&model, nullptr, given(L"@refitem:src"), given(L"Yes"), ConditionList());
    EXPECT_EQ(ref.fixValues(), std::vector<std::wstring>{L"A3"});
    EXPECT_FALSE(ref.hiddenValue());

    Constraint none(&model, nullptr, absent(), absent(), ConditionList());
    EXPECT_FALSE(none.hasFixValue());
    // An absent hidden operand and a present one other than "yes" both read as not hidden;
    // hasHidden tells them apart.
    EXPECT_FALSE(none.hasHidden());
    EXPECT_FALSE(none.hiddenValue());
}

TEST(Constraint, AnOperandIsPresentOnlyWhenItsByteIsOne) {
    for (BYTE flag : {BYTE{0}, BYTE{1}, BYTE{2}, BYTE{0xFF}}) {
        SCOPED_TRACE(testing::Message() << "present byte " << int{flag});
        // The writes follow the order readFrom expects: the fix value's presence byte and text,
        // the same pair for the hidden operand, the number of conditions and a closing flag. The
        // stream has to be rewound before it is read.
        SsdStream s;
        s.writeByte(flag);
        s.writeString(L"fixed");
        s.writeByte(flag);
        s.writeString(L"yes");
        s.writeInt(0);  // no conditions
        s.writeFlag(false);
        s.rewind();
        CapsModel model;
        std::unique_ptr<Constraint> c = Constraint::readFrom(s, &model, nullptr);
        ASSERT_TRUE(c);
        // Bytes 2 and 0xFF count as absent like 0, so the test is for exactly 1 and not for any
        // nonzero byte.
        const bool present = flag == 1;
        EXPECT_EQ(c->fixValue(), present ? ConditionValue(L"fixed", true) : ConditionValue());
        EXPECT_EQ(c->hiddenOperand(), present ? ConditionValue(L"yes", true) : ConditionValue());
        EXPECT_EQ(c->hasFixValue(), present);
        // The text after a presence byte is read even when the operand is absent. Skipping it
        // would leave the stream in the wrong place for everything that follows.
        EXPECT_TRUE(s.atEnd());
    }
}
