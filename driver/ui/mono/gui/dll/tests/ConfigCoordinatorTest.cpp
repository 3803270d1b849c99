/*
 * Covers the coordinators that tie a stored text or choice to a control, and the adapters that
 * give real controls the interface they expect. onModelUpdate and onValueChanged carry the stored
 * value to the accessor; execute takes the control's value back into the storage, after which a
 * text refreshes the model and a choice marks its page as changed. In the coordinator tests a
 * recorder takes the place of the control, and the tests type or select by setting its fields. The
 * adapter tests use text, list box and list view components in a real window, and end with
 * adapters that have no component.
 */
#include "driver/ui/mono/gui/dll/coordinators/PickOneConfigCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/StringConfigCoordinator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/JsonPath.h"
#include "common/script/ResourceResolver.h"
#include "driver/ui/mono/gui/dll/controls/EnumTextAccessor.h"
#include "driver/ui/mono/gui/dll/controls/IconMenuAccessor.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxAccessor.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/controls/TextAccessor.h"
#include "driver/ui/mono/gui/dll/controls/TextComponent.h"
#include "driver/ui/mono/gui/dll/controls/UpDownBoxAccessor.h"
#include "driver/ui/mono/gui/dll/coordinators/StringAccessor.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"
#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"

namespace {

constexpr UINT kPageChanged = 0x468;  // PSM_CHANGED

// What a coordinator asks of its control, as a list and as a text entry.
class ControlRecorder : public ValueAccessor, public StringAccessor {
  public:
    void clearItems() override { items.clear(); }
    // Both ways of adding fill the same list but leave different entries, "0=a" here and a bare
    // "c" from addItem, so the expected lists also show which way the coordinator chose.
    void addItemByValue(const std::wstring& value, const std::wstring& text,
                        bool disabled) override {
        items.push_back(value + L"=" + text + (disabled ? L" (disabled)" : L""));
    }
    void addItem(const std::wstring& value, bool disabled) override {
        items.push_back(value + (disabled ? L" (disabled)" : L""));
    }
    // Counts calls even if the value stays the same, so a test can tell no selection from
    // selecting the same value again.
    void setValue(const std::wstring& value) override {
        selected = value;
        ++selections;
    }
    std::wstring getValue() override { return selected; }

    std::wstring getText() override { return text; }
    void setText(const std::wstring& shown) override {
        text = shown;
        ++textsSet;
    }
    void setLengthLimits(uint32_t min, uint32_t max) override { lengths = {min, max}; }
    void setCharacterClasses(const std::wstring& name) override { charType = name; }
    void setRequired(bool flag) override { required = flag; }
    void setRejectedWords(const std::vector<std::wstring>& list) override { words = list; }

    std::vector<std::wstring> items;
    // Tests assign this directly to act as the user; that way selections is not raised.
    std::wstring selected;
    int selections = 0;
    // Assigned directly by tests to act as typing, which leaves textsSet alone, so that count
    // covers the coordinator's own writes.
    std::wstring text;
    int textsSet = 0;
    // Starts with a pair unlike the limits 1 and 20 that the test expects, so a missing call would
    // be noticed.
    std::pair<uint32_t, uint32_t> lengths{7, 7};
    std::wstring charType;
    bool required = false;
    std::vector<std::wstring> words;
};

// A settings model that only counts its refreshes.
class RefreshCounter : public Application {
  public:
    RefreshCounter() : Application(nullptr, nullptr, nullptr) {}
    void refresh(bool propagate, bool reload) override { refreshes.push_back({propagate, reload}); }
    // One entry per refresh, propagate first and reload second.
    std::vector<std::pair<bool, bool>> refreshes;
};

// The coordinators' window is a page of a sheet that notes the messages it receives.
class ConfigCoordinators : public guitest::ControlMachine {
  protected:
    // The base runs first, as the rest builds on its storage. The page has to be a child of the
    // sheet's window and carry a screen, because a page change is reported from the page up to the
    // sheet.
    void SetUp() override {
        ControlMachine::SetUp();
        sheetScreen =
            std::make_shared<guitest::TestScreen>(L"sheet", ScreenEnvironment(), journal, false);
        sheet = std::make_unique<guitest::ScreenWindow>(sheetScreen.get());
        page = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 10, 10, sheet->window(), nullptr,
                               nullptr, nullptr);
        SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pageScreen));
        Json::Value& temp = storage->getTempDocument();
        JsonPath::setStringArray(temp, L".lines", {}, {L"one", L"two"});
        JsonPath::setStringArray(temp, L".banned", {}, {L"guest"});
        // The first item holds a line feed on purpose: it is offered as two choices or as one key,
        // depending on whether wordings are used.
        JsonPath::setStringArray(temp, L".choices", {}, {L"a\nb", L"c"});
        temp["name"] = "Anna";
    }

    // Length 1 to 20, the class ascii, the required flag and the banned list are fixed here, and
    // the first test expects these same values at the control. The accessor is attached after
    // creation, so it is whatever control points to at the time of the call.
    std::shared_ptr<StringConfigCoordinator> text(const std::wstring& uri) {
        auto made = StringConfigCoordinator::create(L"comment", model, page, storage, uri, L"ascii",
                                                    1, 20, true, L"temp:.banned");
        EXPECT_NE(made, nullptr);
        made->setAccessor(control);
        return made;
    }
    // With referWordings false the control works with positions among the pieces; with true it
    // works with the item keys themselves.
    std::shared_ptr<PickOneConfigCoordinator> choice(const std::wstring& storeUri,
                                                     bool referWordings) {
        auto made = PickOneConfigCoordinator::createWithItemsUri(
            L"pick", model, page, storage, L"temp:.choices", storeUri, referWordings);
        EXPECT_NE(made, nullptr);
        made->setAccessor(control);
        return made;
    }
    // Reads through a new resolver, so the answer comes from the storage and not from something a
    // coordinator remembers.
    std::wstring temp(const std::wstring& path) {
        return ResourceResolver(storage).getString(L"temp:" + path);
    }

    // The screen writes to this journal and the window points to the screen, so the three are
    // declared in this order and destroyed in reverse.
    guitest::Journal journal;
    std::shared_ptr<guitest::TestScreen> sheetScreen;
    std::unique_ptr<guitest::ScreenWindow> sheet;
    guitest::ScreenDouble pageScreen;
    HWND page = nullptr;
    std::shared_ptr<RefreshCounter> model = std::make_shared<RefreshCounter>();
    std::shared_ptr<ControlRecorder> control = std::make_shared<ControlRecorder>();
};

TEST_F(ConfigCoordinators, ATextSetsUpItsControlAndShowsTheValue) {
    auto coordinator = text(L"temp:.name");
    coordinator->onModelUpdate();
    EXPECT_EQ(control->charType, L"ascii");
    EXPECT_EQ(control->lengths, std::make_pair(1u, 20u));
    EXPECT_TRUE(control->required);
    // The coordinator was given the address of the list; the control receives the words found
    // there.
    EXPECT_EQ(control->words, std::vector<std::wstring>{L"guest"});
    EXPECT_EQ(control->text, L"Anna");
    coordinator->onValueChanged();
    EXPECT_EQ(coordinator->value(), L"Anna");
}

TEST_F(ConfigCoordinators, AnAddressOfAListShowsItsItemsEachEndedByCrLf) {
    text(L"temp:.lines")->onModelUpdate();
    EXPECT_EQ(control->text, L"one\r\ntwo\r\n");
}

TEST_F(ConfigCoordinators, EachChangedTextIsWrittenAndRefreshesTheModelButNotThePage) {
    auto coordinator = text(L"temp:.name");
    coordinator->onModelUpdate();
    coordinator->onValueChanged();

    control->text = L"Bert";
    coordinator->execute();
    EXPECT_EQ(temp(L".name"), L"Bert");
    // The model is asked to reload but not to propagate. The list holds a single pair, so one edit
    // causes one refresh.
    EXPECT_EQ(model->refreshes, (std::vector<std::pair<bool, bool>>{{false, true}}));
    control->text = L"Berta";
    coordinator->execute();
    EXPECT_EQ(temp(L".name"), L"Berta");
    EXPECT_EQ(model->refreshes.size(), 2u);

    // The same text again writes nothing.
    storage->getTempDocument()["name"] = "elsewhere";
    // The document was changed behind the coordinator's back to make a write visible: had "Berta"
    // been stored again, "elsewhere" would be gone.
    coordinator->execute();
    EXPECT_EQ(temp(L".name"), L"elsewhere");
    EXPECT_EQ(model->refreshes.size(), 2u);
    // The sheet has heard nothing through all the edits, unlike after a change of choice.
    EXPECT_TRUE(sheetScreen->messages.empty());

    // A value changed elsewhere is shown at the next value change.
    const int shown = control->textsSet;
    coordinator->onValueChanged();
    EXPECT_EQ(control->text, L"elsewhere");
    EXPECT_EQ(control->textsSet, shown + 1);
    // Nothing has changed since the last call, so the control's text is not set a second time.
    coordinator->onValueChanged();
    EXPECT_EQ(control->textsSet, shown + 1);
}

TEST_F(ConfigCoordinators, ReadOnlyAddressesTakeNoText) {
    auto coordinator = text(L"layout:basic?path=.title");
    control->text = L"typed";
    // The layout address cannot be written, and the typed text is dropped without an error.
    coordinator->execute();
    EXPECT_EQ(ResourceResolver(storage).getString(L"layout:basic?path=.title"), L"");
    // Without an accessor nothing happens at all.
    auto bare = StringConfigCoordinator::create(L"bare", model, page, storage, L"temp:.name",
                                                L"nocheck", 0, -1, false, L"");
    ASSERT_NE(bare, nullptr);
    bare->onModelUpdate();
    bare->execute();
    // The stored name has survived both calls, so a coordinator without a control does not
    // overwrite it with an empty text.
    EXPECT_EQ(temp(L".name"), L"Anna");
}

TEST_F(ConfigCoordinators, PiecesOfItemsWithLineFeedsAreChoicesOfTheirOwn) {
    auto coordinator = choice(L"temp:.picked", false);
    coordinator->onModelUpdate();
    // The numbering runs on across items: "a\nb" supplies positions 0 and 1, and "c" follows with
    // 2.
    EXPECT_EQ(control->items, (std::vector<std::wstring>{L"0=a", L"1=b", L"2=c"}));
    // Nothing stored matches no piece: the first is shown.
    EXPECT_EQ(control->selected, L"0");

    // The order matters: position 0 is shown at the start, so 1, 2 and 0 are each a real change
    // that is stored and marks the page. Ending on 0 leaves "a" as the current choice for the
    // refusals that follow.
    struct Case {
        const wchar_t* chosen;
        const wchar_t* stored;
    } cases[] = {{L"1", L"b"}, {L"2", L"c"}, {L"0", L"a"}};
    size_t marks = 0;
    for (const Case& c : cases) {
        control->selected = c.chosen;
        coordinator->execute();
        EXPECT_EQ(temp(L".picked"), c.stored) << c.chosen;
        EXPECT_EQ(sheetScreen->messages.size(), ++marks) << c.chosen;
    }
    EXPECT_EQ(sheetScreen->messages.back(), kPageChanged);

    // The current choice, a position beyond the pieces or no selection store nothing.
    for (const wchar_t* chosen : {L"0", L"3", L"", L"x1", L"99999999999"}) {
        // 3 is one past the last piece, x1 is not a number, and 99999999999 does not fit into 32
        // bits and must not wrap round to a valid position. 0 is valid but is already the current
        // choice.
        control->selected = chosen;
        coordinator->execute();
        EXPECT_EQ(temp(L".picked"), L"a") << chosen;
    }
    // None of the refused values has told the sheet of a change either.
    EXPECT_EQ(sheetScreen->messages.size(), marks);
}

TEST_F(ConfigCoordinators, TheStoredTextSelectsItsPieceAndIsWrittenBack) {
    struct Case {
        const char* stored;
        const wchar_t* shown;
    } cases[] = {{"b", L"1"}, {"c", L"2"}, {"a", L"0"}, {"z", L"0"}};
    // "b" is found inside the first item and gives position 1, "c" gives 2, and "z" matches no
    // piece and falls back to the first.
    for (const Case& c : cases) {
        storage->getTempDocument()["picked"] = c.stored;
        choice(L"temp:.picked", false)->onModelUpdate();
        EXPECT_EQ(control->selected, c.shown) << c.stored;
        // The next coordinator gets an untouched recorder, so a selection left over from this case
        // cannot pass for its result.
        control = std::make_shared<ControlRecorder>();
    }
    // A value that was not there is written back empty.
    choice(L"temp:.fresh", false)->onModelUpdate();
    EXPECT_TRUE(storage->getTempDocument().isMember("fresh"));
}

TEST_F(ConfigCoordinators, WithWordingsTheKeysAreOfferedAndStored) {
    storage->getTempDocument()["picked"] = "c";
    auto coordinator = choice(L"temp:.picked", true);
    coordinator->onModelUpdate();
    // The item with the line feed stays whole here, and the entries have no "=" because keys are
    // added without a separate text.
    EXPECT_EQ(control->items, (std::vector<std::wstring>{L"a\nb", L"c"}));
    EXPECT_EQ(control->selected, L"c");
    control->selected = L"a\nb";
    coordinator->execute();
    EXPECT_EQ(temp(L".picked"), L"a\nb");
    // One execute with a new key leaves exactly one notice at the sheet.
    EXPECT_EQ(sheetScreen->messages, std::vector<UINT>{kPageChanged});
}

TEST_F(ConfigCoordinators, WithoutAStoreAddressNothingIsSelectedWrittenOrMarked) {
    auto coordinator = choice(L"", false);
    coordinator->onModelUpdate();
    EXPECT_EQ(control->items.size(), 3u);
    // The choices are offered, but setValue is not called at all, not even for the first one.
    EXPECT_EQ(control->selections, 0);
    control->selected = L"2";
    coordinator->execute();
    // The choice is still taken over by the coordinator itself, position 2 being "c", although
    // there is nowhere to store it.
    EXPECT_EQ(coordinator->value(), L"c");
    EXPECT_TRUE(sheetScreen->messages.empty());
}

TEST_F(ConfigCoordinators, ListedItemsNeedNoAddressAndAnEmptyListIsReadAgain) {
    auto listed = PickOneConfigCoordinator::createWithItems(L"pick", model, page, storage,
                                                            {L"x", L"y"}, L"temp:.p", false);
    ASSERT_NE(listed, nullptr);
    listed->setAccessor(control);
    listed->onModelUpdate();
    EXPECT_EQ(control->items, (std::vector<std::wstring>{L"0=x", L"1=y"}));

    auto later = PickOneConfigCoordinator::createWithItemsUri(L"pick", model, page, storage,
                                                              L"temp:.later", L"temp:.p", false);
    ASSERT_NE(later, nullptr);
    // A recorder of its own keeps the items of the first coordinator out of the comparison.
    auto other = std::make_shared<ControlRecorder>();
    later->setAccessor(other);
    // The address holds no list yet. The coordinator could be created all the same, and an empty
    // result does not count as read, so the next update tries again.
    later->onModelUpdate();
    EXPECT_TRUE(other->items.empty());
    JsonPath::setStringArray(storage->getTempDocument(), L".later", {}, {L"k"});
    later->onModelUpdate();
    EXPECT_EQ(other->items, std::vector<std::wstring>{L"0=k"});
    // Read once: a changed list is not read again.
    JsonPath::setStringArray(storage->getTempDocument(), L".later", {}, {L"m", L"n"});
    later->onModelUpdate();
    EXPECT_EQ(other->items, std::vector<std::wstring>{L"0=k"});
}

TEST_F(ConfigCoordinators, TheFirstAccessorStays) {
    auto coordinator = choice(L"temp:.picked", false);
    auto second = std::make_shared<ControlRecorder>();
    // choice has already attached control, and this second accessor is ignored without an error.
    coordinator->setAccessor(second);
    EXPECT_EQ(coordinator->getAccessor(), control);
    EXPECT_EQ(coordinator->getTypeName(), L"PickOneConfigCoordinator");
    EXPECT_EQ(text(L"temp:.name")->getTypeName(), L"StringConfigCoordinator");
}

// The adapters over real controls.
class ConfigAccessors : public guitest::ControlMachine {
  protected:
    // Makes the component the screen's root before showing it. The local pointer that the tests
    // keep is also what they hand to the adapter.
    std::shared_ptr<TextComponent> note() {
        auto made = TextComponent::create(L"note", GeometryRecord{5, 5, 100, 40}, window(), ids,
                                          &metaData, nullptr, nullptr, false, L"");
        EXPECT_NE(made, nullptr);
        screen.root = made;
        made->show();
        return made;
    }
    // GetWindowTextW cuts the text to the buffer, so this is good for up to 255 characters.
    static std::wstring textOf(HWND window) {
        wchar_t text[256] = {};
        GetWindowTextW(window, text, 256);
        return text;
    }
};

TEST_F(ConfigAccessors, AnEnumeratedTextListsTheOptionsThatCanBeChosen) {
    auto text = note();
    EnumTextAccessor list(text);
    list.clearItems();
    list.addItemByValue(L"0", L"A4", false);
    // Disabled, so the text goes from A4 straight to letter. The item added without a text is
    // shown by its value.
    list.addItemByValue(L"1", L"A3", true);
    list.addItem(L"letter", false);
    EXPECT_EQ(textOf(text->getHandle()), L"A4\r\nletter\r\n");
    list.setValue(L"0");
    // A text has no selection, so a value set before cannot be asked for again.
    EXPECT_EQ(list.getValue(), L"");
    list.clearItems();
    EXPECT_EQ(textOf(text->getHandle()), L"");
}

TEST_F(ConfigAccessors, APlainTextIsShownButNeverReadBack) {
    auto text = note();
    TextAccessor shown(text);
    shown.setText(L"hello");
    EXPECT_EQ(textOf(text->getHandle()), L"hello");
    // This adapter works in one direction: the window shows "hello", but getText does not return
    // it.
    EXPECT_EQ(shown.getText(), L"");
}

TEST_F(ConfigAccessors, ListAdaptersLeaveOutDisabledItems) {
    auto box = ListBoxComponent::create(L"paper", GeometryRecord{5, 5, 100, 60}, window(), {}, ids,
                                        &metaData);
    ASSERT_NE(box, nullptr);
    screen.root = box;
    box->show();
    ListBoxAccessor list(box);
    list.addItemByValue(L"a4", L"A4", false);
    list.addItemByValue(L"a3", L"A3", true);
    list.addItemByValue(L"b5", L"B5", false);
    // Three items were added and A3 was disabled, which leaves two rows in the box.
    EXPECT_EQ(SendMessageW(box->getHandle(), LB_GETCOUNT, 0, 0), 2);
    // Selection goes by the value b5 and not by the shown text B5, and the same value comes back.
    list.setValue(L"b5");
    EXPECT_EQ(list.getValue(), L"b5");

    auto view = ListViewComponent::create(L"menu", GeometryRecord{5, 70, 150, 70}, window(), {},
                                          ids, &metaData, storage, ListViewComponent::IconView, {});
    ASSERT_NE(view, nullptr);
    screen.root = view;
    view->show();
    IconMenuAccessor menu(view);
    menu.addItemByValue(L"basic", L"Basic", false);
    menu.addItemByValue(L"hidden", L"Hidden", true);
    menu.addItemByValue(L"finish", L"Finish", false);
    EXPECT_EQ(view->getItemCount(), 2);
    // The cells are looked up by the item's value, finish, and hold the text that was given with
    // it.
    EXPECT_EQ(view->getItemCells(L"finish"), std::vector<std::wstring>{L"Finish"});
    menu.clearItems();
    EXPECT_EQ(view->getItemCount(), 0);
}

TEST_F(ConfigAccessors, AdaptersWithoutAComponentDoNothing) {
    EnumTextAccessor list(nullptr);
    list.addItem(L"a", false);
    TextAccessor(nullptr).setText(L"x");
    ListBoxAccessor box(nullptr);
    box.addItemByValue(L"a", L"b", false);
    box.selectNext();
    EXPECT_EQ(box.getValue(), L"");
    IconMenuAccessor menu(nullptr);
    menu.addItemByValue(L"a", L"b", false);
    EXPECT_EQ(menu.getValue(), L"");
    UpDownBoxAccessor spin(nullptr);
    spin.setRange(0, 9, 0);
    spin.setValue(3);
    // The 3 set just before is lost: with no component behind it, the adapter does not remember a
    // value and answers 0.
    EXPECT_EQ(spin.getValue(), 0);
}

}  // namespace
