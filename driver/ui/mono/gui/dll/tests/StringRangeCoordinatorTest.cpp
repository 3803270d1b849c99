/*
 * Tests the two coordinators that link a model item to an entry control, one for texts and one for
 * whole numbers. A model with a single item and recording accessors take the place of the
 * application and the controls. onModelUpdate() passes the item's limits to the control,
 * onValueChanged() shows the current value, and execute() writes what the control holds back to
 * the model. Accepted writes are reported to the sheet; texts are written without broadcast and
 * numbers with it.
 */
#include "driver/ui/mono/gui/dll/coordinators/RangeCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/StringCoordinator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/coordinators/SimpleAccessor.h"
#include "driver/ui/mono/gui/dll/coordinators/StringAccessor.h"
#include "driver/ui/mono/gui/dll/tests/RecordingSheet.h"

namespace {

using Texts = std::vector<std::wstring>;

// One item "entry" of the kind the test sets: a string of 2 to 8 digits, required, or a range
// of 1 to 999 with one decimal.
class EntryModel : public Application {
  public:
    explicit EntryModel(const std::wstring& kind) : Application(nullptr, nullptr, nullptr) {
        kind_ = kind;
        // The item holds bare pointers, so it must point into this object's own strings and not
        // into the constructor's argument. For the same reason a copy of the model would point
        // into the original.
        item_.kind = kind_.data();
        if (kind == L"string")
            item_.kindRecord = &string_;
        else
            item_.kindRecord = &range_;
        setCurrent(L"");
    }
    std::vector<std::wstring> getFeatureNames() override { return {L"entry"}; }
    std::vector<std::wstring> getOptionNames() override { return {}; }
    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        return name == L"entry" ? &item_ : nullptr;
    }
    bool setValue(const std::wstring& name, const std::wstring& value, bool broadcast) override {
        // Logged before the refusal, so the list shows each attempt that reached the model, not
        // just those that succeeded.
        writes.push_back(name + L"=" + value + (broadcast ? L" broadcast" : L""));
        if (refuse)
            return false;
        setCurrent(value);
        return true;
    }
    void setCurrent(const std::wstring& value) {
        current_ = value;
        // Assigning a longer text can move the string's buffer, so the pointer has to be taken
        // again after each change.
        item_.currentValue = current_.data();
    }
    CDB_Item_S& item() { return item_; }

    bool refuse = false;
    Texts writes;

  private:
    std::wstring kind_;
    std::wstring current_;
    // Must stay declared above string_, whose initialiser takes this text's pointer: members are
    // initialised in order of declaration.
    std::wstring digits_ = L"numeric";
    CDB_String_S string_{0, 2, 8, digits_.data(), 0, 1};
    CDB_Range_S range_{0, 1, 999, 1, 1};
    CDB_Item_S item_{};
};

// Tests assign "text" directly to play the user's typing. Only setText() raises "shows", so that
// count tells what the coordinator displayed.
class TextRecorder : public StringAccessor {
  public:
    std::wstring getText() override { return text; }
    void setText(const std::wstring& shown) override {
        text = shown;
        ++shows;
    }
    void setLengthLimits(uint32_t minimum, uint32_t maximum) override {
        limits = {minimum, maximum};
    }
    void setCharacterClasses(const std::wstring& classes) override { characterClass = classes; }
    void setRequired(bool flag) override { required = flag; }
    void setRejectedWords(const std::vector<std::wstring>&) override {}

    std::wstring text;
    int shows = 0;
    std::pair<uint32_t, uint32_t> limits{0, 0};
    std::wstring characterClass;
    bool required = false;
};

class SpinRecorder : public SimpleAccessor {
  public:
    void setRange(int32_t min, int32_t max, int32_t decimals) override {
        range = {min, max, decimals};
    }
    int32_t getValue() override { return value; }
    void setValue(int32_t shown) override { value = shown; }

    std::vector<int32_t> range;
    // Starts outside the item's range of 1 to 999, so a value that was never shown cannot pass for
    // a real one.
    int32_t value = -1;
};

class StringEntries : public ::testing::Test {
  protected:
    void SetUp() override {
        sheet = std::make_unique<guitest::RecordingSheet>(&screen);
        coordinator = StringCoordinator::create(L"entry", model, sheet->page());
        ASSERT_NE(coordinator, nullptr);
        coordinator->setAccessor(box);
        model->setCurrent(L"1234");
    }
    // One full refresh in the order the tests rely on: the limits first, then the value.
    void modelPass() {
        coordinator->onModelUpdate();
        coordinator->onValueChanged();
    }

    // The order of these members matters at the end of a test: they are destroyed from the last to
    // the first, so the coordinator is released before the sheet and the sheet before the screen
    // it points to.
    guitest::ScreenDouble screen;
    std::unique_ptr<guitest::RecordingSheet> sheet;
    std::shared_ptr<EntryModel> model = std::make_shared<EntryModel>(L"string");
    std::shared_ptr<TextRecorder> box = std::make_shared<TextRecorder>();
    std::shared_ptr<StringCoordinator> coordinator;
};

TEST_F(StringEntries, TheItemSetsUpTheBoxAndShowsItsValue) {
    modelPass();
    EXPECT_EQ(box->limits, std::make_pair(2u, 8u));
    EXPECT_EQ(box->characterClass, L"numeric");
    EXPECT_TRUE(box->required);
    EXPECT_EQ(box->text, L"1234");
    EXPECT_EQ(coordinator->getTypeName(), L"StringCoordinator");
}

TEST_F(StringEntries, ADisabledItemShowsItsValueOnlyWhenItsConstraintForcedIt) {
    const struct {
        int32_t disabled;
        int32_t forced;
        const wchar_t* shown;
    } cases[] = {{1, 0, L""}, {1, 1, L"1234"}, {0, 0, L"1234"}, {0, 1, L"1234"}};
    coordinator->onModelUpdate();
    for (const auto& c : cases) {
        model->item().disabled = c.disabled;
        model->item().valueFixed = c.forced;
        // Without this the text from the previous case could satisfy the next one, as three of the
        // four cases expect the same value.
        box->text = L"stale";
        coordinator->onValueChanged();
        EXPECT_EQ(box->text, c.shown) << c.disabled << c.forced;
    }
}

TEST_F(StringEntries, AChangedTextIsWrittenWithoutBroadcast) {
    modelPass();
    // The box holds what the model already has, so execute() must neither write nor report a
    // change.
    box->text = L"1234";
    coordinator->execute();
    EXPECT_TRUE(model->writes.empty());
    EXPECT_TRUE(sheet->changed().empty());

    box->text = L"98765";
    coordinator->execute();
    EXPECT_EQ(model->writes, Texts{L"entry=98765"});
    EXPECT_EQ(sheet->changed().size(), 1u);

    // Refused: the saved value comes back.
    model->refuse = true;
    // Brings the coordinator up to the accepted 98765, the text that has to return after the
    // refused entry. The sheet's count stays at one because nothing new was taken.
    coordinator->onValueChanged();
    box->text = L"1";
    coordinator->execute();
    EXPECT_EQ(box->text, L"98765");
    EXPECT_EQ(sheet->changed().size(), 1u);
}

// Until an accessor is set the three calls have no effect. After that the first accessor stays in
// place: it shows the 1234 from SetUp(), while the second is never asked to show a text.
TEST_F(StringEntries, NothingHappensBeforeTheAccessorAndASecondOneIsIgnored) {
    auto late = StringCoordinator::create(L"entry", model, sheet->page());
    ASSERT_NE(late, nullptr);
    late->onModelUpdate();
    late->onValueChanged();
    late->execute();
    auto first = std::make_shared<TextRecorder>();
    auto second = std::make_shared<TextRecorder>();
    late->setAccessor(first);
    late->setAccessor(second);
    late->onModelUpdate();
    late->onValueChanged();
    EXPECT_EQ(first->text, L"1234");
    EXPECT_EQ(second->shows, 0);
    EXPECT_TRUE(model->writes.empty());
}

class RangeEntries : public ::testing::Test {
  protected:
    void SetUp() override {
        sheet = std::make_unique<guitest::RecordingSheet>(&screen);
        coordinator = RangeCoordinator::create(L"entry", model, sheet->page());
        ASSERT_NE(coordinator, nullptr);
        coordinator->setAccessor(spin);
        model->setCurrent(L"1");
        coordinator->onModelUpdate();
        coordinator->onValueChanged();
    }
    // Plays the user's entry: the field is set directly, past setValue(), and execute() then reads
    // it.
    void enter(int32_t value) {
        spin->value = value;
        coordinator->execute();
    }

    guitest::ScreenDouble screen;
    std::unique_ptr<guitest::RecordingSheet> sheet;
    std::shared_ptr<EntryModel> model = std::make_shared<EntryModel>(L"range");
    std::shared_ptr<SpinRecorder> spin = std::make_shared<SpinRecorder>();
    std::shared_ptr<RangeCoordinator> coordinator;
};

TEST_F(RangeEntries, TheLimitsAndDecimalsComeFromTheItem) {
    // One decimal is passed on as a display setting. The value is not scaled by it: the model's
    // "1" arrives as 1.
    EXPECT_EQ(spin->range, (std::vector<int32_t>{1, 999, 1}));
    EXPECT_EQ(spin->value, 1);
    EXPECT_EQ(coordinator->getTypeName(), L"RangeCoordinator");
}

TEST_F(RangeEntries, TheBoundsAreWrittenAndValuesBeyondThemRefused) {
    enter(999);
    EXPECT_EQ(model->writes, Texts{L"entry=999 broadcast"});
    // Makes 999 the shown value that refused entries return to. 1000, 0 and -5 are turned away
    // before they reach the model, as the list of writes further down holds just 999 and 1.
    coordinator->onValueChanged();
    for (int32_t outside : {1000, 0, -5}) {
        enter(outside);
        EXPECT_EQ(spin->value, 999) << outside;
    }
    enter(1);
    EXPECT_EQ(model->writes, (Texts{L"entry=999 broadcast", L"entry=1 broadcast"}));
    EXPECT_EQ(sheet->changed().size(), 2u);
    // The same value again writes nothing.
    coordinator->onValueChanged();
    enter(1);
    EXPECT_EQ(model->writes.size(), 2u);
    EXPECT_EQ(sheet->changed().size(), 2u);
}

// Reading skips leading blanks, takes one sign and stops at the first character that is no digit,
// so "  12ab" gives 12, "3.5" gives 3 and "--2" gives 0. Numbers too large for 32 bits end at the
// nearest limit. The lowest limit is written as a subtraction because 2147483648 does not fit an
// int.
TEST_F(RangeEntries, ValueTextsReadAsDecimalIntegers) {
    const struct {
        const wchar_t* text;
        int32_t value;
    } cases[] = {
        {L"  12ab", 12},
        {L"", 0},
        {L"abc", 0},
        {L"-40", -40},
        {L"+7", 7},
        {L"99999999999", 2147483647},
        {L"-99999999999", -2147483647 - 1},
        {L"3.5", 3},
        {L"--2", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RangeCoordinator::readInteger(c.text), c.value) << StringUtil::wideToUtf8(c.text);
        model->setCurrent(c.text);
        // Showing a value does not apply the item's range: -40 reaches the control as it is,
        // although entering it would be refused.
        coordinator->onValueChanged();
        EXPECT_EQ(spin->value, c.value) << StringUtil::wideToUtf8(c.text);
    }
}

}  // namespace
