/*
 * Runs the validator over setting items, edit boxes and lists whose outcome each test fixes
 * beforehand. The doubles return a preset result and the edit boxes write their name into a shared
 * journal when they get the focus. The item limits come from the capability double, which the
 * validator reaches through the meta data and the model. Each test then compares the return value,
 * the journal and the recorded message boxes.
 */
#include "driver/ui/mono/gui/dll/InputValidator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"
#include "platform/testing/Clock.h"
#include "platform/testing/Recorder.h"

using guitest::FakeCapsDB;
using guitest::FakeMetaData;

namespace {

using Journal = std::vector<std::wstring>;

class EditBoxDouble : public EditBoxComponent {
  public:
    EditBoxDouble(Journal& focus, const std::wstring& name, int32_t result)
        : EditBoxComponent(name, GeometryRecord{}, kNoId, nullptr, {}, nullptr, nullptr),
          focus_(focus),
          result(result) {}
    bool setFocus() override {
        // The journal belongs to the fixture and is shared by its boxes, so it shows both which
        // box got the focus and how often focus was set.
        focus_.push_back(getName());
        return true;
    }
    HWND createWindow() override { return nullptr; }
    std::wstring getTypeName() const override { return L"EditBoxDouble"; }
    // 0 means valid. 1 leads to the text key "warning_invalid_" plus the name and 2 to
    // "warning_different_" plus the name; 3 counts as a failure too.
    int32_t hasInvalidInput() override { return result; }

  private:
    Journal& focus_;

  public:
    int32_t result;
};

class ListViewDouble : public ListViewComponent {
  public:
    ListViewDouble(const std::wstring& name, bool valid)
        : ListViewComponent(name, GeometryRecord{}, kNoId, nullptr, {}, nullptr, nullptr),
          valid_(valid) {}
    HWND createWindow() override { return nullptr; }
    std::wstring getTypeName() const override { return L"ListViewDouble"; }
    bool validateItemTexts() override { return valid_; }

  private:
    bool valid_;
};

class Wordings : public LangDB {
  public:
    // A missing key gives an empty text, never null. The validator then shows the key itself, as
    // the expected messages below rely on.
    const wchar_t* getText(const wchar_t* key, int) override {
        auto found = texts.find(key);
        return found == texts.end() ? L"" : found->second.c_str();
    }
    const wchar_t* getOptionText(const wchar_t*, const wchar_t*, int) override { return L""; }
    const wchar_t* getLanguage() override { return L"en-US"; }
    const wchar_t* getDefaultLanguage() override { return L"en-US"; }

    std::map<std::wstring, std::wstring> texts;
};

class WordingMetaData : public FakeMetaData {
  public:
    LangDB* getLangDB() override { return &wordings; }
    Wordings wordings;
};

class Validator : public ::testing::Test {
  protected:
    void SetUp() override {
        caps.items[L"userid"] = guitest::requiredUserId();
        metaData.caps = &caps;
        metaData.wordings.texts = {{L"dialog_warning", L"Warning"},
                                   {L"warning_invalid_userid", L"The user ID is invalid."},
                                   {L"warning_different_b", L"The entries differ."}};
        // The validator gets both the meta data and the model, so the capability double and the
        // wordings are put in place before either is created.
        model = Application::create(&metaData, nullptr, nullptr, nullptr);
        validator = InputValidator::create(window, &metaData, model);
        ASSERT_NE(validator, nullptr);
    }
    std::shared_ptr<EditBoxDouble> editBox(const wchar_t* name, int32_t result) {
        auto box = std::make_shared<EditBoxDouble>(focus, name, result);
        validator->addEditBox(box);
        return box;
    }
    bool userIdPasses(const std::wstring& value, int32_t required = 1, int32_t disabled = 0,
                      const wchar_t* kind = L"string") {
        caps.items[L"userid"].current = value;
        caps.items[L"userid"].limits.required = required;
        caps.items[L"userid"].disabled = disabled;
        caps.items[L"userid"].kind = kind;
        // The item was changed directly in the capability double, so the model has to be told to
        // read it again. Without this a case could be judged by the values of the one before.
        model->setRefreshPending();
        return validator->validate(false);
    }

    using FakeItem = guitest::FakeItem;
    // No window stands behind this handle; it is only compared with the owner of the recorded box.
    HWND window = reinterpret_cast<HWND>(0x4711);
    Journal focus;
    FakeCapsDB caps;
    WordingMetaData metaData;
    // Declared after the journal, the capabilities and the meta data, so that the model and the
    // validator are released before the objects they refer to.
    std::shared_ptr<Application> model;
    std::shared_ptr<InputValidator> validator;
};

TEST_F(Validator, FailuresMakeOneBoxAndTheFirstFailingComponentGetsTheFocus) {
    validator->addCheckedItem(L"userid");
    editBox(L"c", 0);
    editBox(L"a", 1);
    editBox(L"b", 2);
    validator->addListCheck(std::make_shared<ListViewDouble>(L"sets", true));
    EXPECT_FALSE(validator->validate(true));
    // Box "c" is valid, so "a" is the first to fail. "b" fails as well but must not take the focus
    // from it.
    EXPECT_EQ(focus, Journal{L"a"});
    auto boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // One line for each failure, items before edit boxes, each ending in a line break. The valid
    // list adds none, and "a" has no wording, so its key appears.
    EXPECT_EQ(boxes[0].text, L"The user ID is invalid.\nwarning_invalid_a\nThe entries differ.\n");
    EXPECT_EQ(boxes[0].caption, L"Warning");
    EXPECT_EQ(boxes[0].owner, window);
    EXPECT_EQ(boxes[0].type, MB_ICONWARNING | MB_OK);
}

TEST_F(Validator, ListsFailAsAWhole) {
    validator->addListCheck(std::make_shared<ListViewDouble>(L"sets", false));
    validator->addListCheck(std::make_shared<ListViewDouble>(L"good", true));
    EXPECT_FALSE(validator->validate(true));
    ASSERT_EQ(platform::recordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::recordedMessageBoxes()[0].text, L"warning_invalid_sets\n");
}

TEST_F(Validator, StringLimitsHoldOnlyForEnabledStringItemsThatAskForThem) {
    validator->addCheckedItem(L"userid");
    // An unknown item must count as passing, otherwise no case below could pass.
    validator->addCheckedItem(L"nosuch");
    struct Case {
        std::wstring value;
        int32_t required;
        int32_t disabled;
        const wchar_t* kind;
        bool passes;
    } cases[] = {
        {L"", 1, 0, L"string", false},
        {L"abcdefghi", 1, 0, L"string", false},
        {L"abcdefgh", 1, 0, L"string", true},
        {L"a", 1, 0, L"string", true},
        {L"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", 1, 0, L"string", false},
        {L"", 0, 0, L"string", true},
        {L"", 1, 1, L"string", true},
        {L"", 1, 0, L"stringlimit", true},
    };
    // One to eight units pass and nine fail. The five emoji fail although they are fewer than
    // eight characters: in UTF-16 each takes two units, which makes ten. An empty value passes
    // once the item is not required, is disabled or is of another kind.
    for (const auto& c : cases) {
        EXPECT_EQ(userIdPasses(c.value, c.required, c.disabled, c.kind), c.passes)
            << StringUtil::wideToUtf8(c.value) << " " << c.required << c.disabled;
    }
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());
}

TEST_F(Validator, ASecondBoxWithinHalfASecondIsLeftOut) {
    // With the clock fixed, the time between two calls is exactly what advance adds.
    platform::clock::fix(SYSTEMTIME{2026, 12, 1, 28, 8, 0, 0, 0});
    editBox(L"a", 1);
    EXPECT_FALSE(validator->validate(true));
    // Exactly 500 ms is still too soon. The validation fails all the same; only the box is left
    // out.
    platform::clock::advance(500);
    EXPECT_FALSE(validator->validate(true));
    EXPECT_EQ(platform::recordedMessageBoxes().size(), 1u);
    // The box appears at 501 ms, so the time runs from the last box shown and not from the call
    // that was silenced.
    platform::clock::advance(1);
    EXPECT_FALSE(validator->validate(true));
    EXPECT_EQ(platform::recordedMessageBoxes().size(), 2u);
}

TEST_F(Validator, WithoutMessagesTheFocusStillMoves) {
    editBox(L"a", 0);
    editBox(L"b", 3);
    EXPECT_FALSE(validator->validate(false));
    EXPECT_EQ(focus, Journal{L"b"});
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());
}

TEST_F(Validator, ANameRegistersOnce) {
    // The item takes the name "a" first, so the edit box of that name is refused and its failing
    // result is never reported.
    validator->addCheckedItem(L"a");
    auto box = editBox(L"a", 1);
    validator->addEditBox(box);
    validator->addEditBox(nullptr);
    editBox(L"b", 1);
    // The helper has already tried to add this second "b", so it is refused twice and the first
    // box with result 1 stays.
    validator->addEditBox(editBox(L"b", 0));
    // "a" stays the unchecked item name (no such setting passes); "b" the first, failing box.
    EXPECT_FALSE(validator->validate(true));
    EXPECT_EQ(platform::recordedMessageBoxes().back().text, L"warning_invalid_b\n");
    EXPECT_EQ(focus, Journal{L"b"});
}

}  // namespace
