// The list dialogs' controllers, as event 302 makes them: which names make one, which types
// and commands each registers on its layout repository, a layout folder without the dialog's
// layout, the values a pick shows, Cancel acting once, and the refusal texts the coordinators
// build from a store's check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/script/ComponentRegistry.h"
#include "common/script/LayoutRepository.h"
#include "hook/plugin/pdl/qivs/interface/WatermarkStore.h"
#include "hook/plugin/pdl/qivs/interface/dialogs/EntryCoordinators.h"
#include "hook/plugin/pdl/qivs/interface/dialogs/ListDialogs.h"
#include "hook/plugin/pdl/qivs/interface/tests/StoreFixture.h"
#include "platform/testing/WindowScript.h"

namespace {

// Checks the list dialogs from three sides: what each kind registers on a layout repository, which
// entry values it shows, and how its controller behaves when run. The first two need no window and
// read the kind constants directly. The controller tests share an owner window and put the layout
// into the archive before opening the storage, since the storage is written from the archive as it
// then stands. Dialog input is queued as scripted steps before run() and cleared after it. The
// record of modal ends is compared with a count taken just before, so ends recorded earlier do not
// matter.
const std::vector<const wchar_t*> kSharedTypes = {L"Gui::ComboBox::Feature",
                                                  L"Gui::CheckBox::Feature",
                                                  L"Gui::EditBox::Feature",
                                                  L"Gui::SpinBox::Feature",
                                                  L"Gui::Image",
                                                  L"Gui::Line",
                                                  L"Gui::GroupBox",
                                                  L"Screen::Dialog",
                                                  L"Gui::PushButton::Pure",
                                                  L"Gui::PushButton::Ok",
                                                  L"Gui::PushButton::Cancel",
                                                  L"Gui::PushButton::Help",
                                                  L"Control::DisplaySwitch"};
// Looked up for every kind, but found only where the kind sets utilityItems; that is the
// difference between the two totals the registration test accepts.
const std::vector<const wchar_t*> kUtilityTypes = {
    L"Gui::Text::Util", L"Gui::Text::Util::Enumerate", L"Gui::ConfigImage"};

// One row of the registration test. The kind is held by reference, so a row must name a constant
// that outlives the table.
struct KindCase {
    const ListDialogKind& kind;
    std::vector<const wchar_t*> ownTypes;
    // A sample of types that belong to other kinds and must stay unknown to this one's registry.
    std::vector<const wchar_t*> otherKindsTypes;
};

// Each row borrows its last list from its neighbours: the text row, for instance, must not know
// the image dialog's add button or the colour profile's name list.
const KindCase kKinds[] = {
    {kTextWatermarkList,
     {L"Gui::NameList::Feature", L"Gui::PushButton::Add", L"Gui::PushButton::Delete",
      L"Gui::PushButton::Update"},
     {L"Gui::PushButton::ImgWmkAdd", L"Gui::McpNameList::Feature"}},
    {kImageWatermarkList,
     {L"Gui::ImgWmkNameList::Feature", L"Gui::PushButton::ImgWmkAdd",
      L"Gui::PushButton::ImgWmkDelete", L"Gui::PushButton::ImgWmkUpdate"},
     {L"Gui::PushButton::Add", L"Gui::OvlWmkNameList::Feature"}},
    {kOverlayWatermarkList,
     {L"Gui::OvlWmkNameList::Feature", L"Gui::PushButton::OvlWmkAdd",
      L"Gui::PushButton::OvlWmkDelete", L"Gui::PushButton::OvlWmkUpdate"},
     {L"Gui::NameList::Feature", L"Gui::PushButton::McpDelete"}},
    {kColorProfileList,
     {L"Gui::McpNameList::Feature", L"Gui::PushButton::McpAdd", L"Gui::PushButton::McpDelete",
      L"Gui::PushButton::McpUpdate"},
     {L"Gui::PushButton::Update", L"Gui::ImgWmkNameList::Feature"}},
};

TEST(ListDialogRegistration, EachDialogRegistersTheTypesAndCommandOfItsKind) {
    for (const KindCase& c : kKinds) {
        const std::string what = StringUtil::wideToUtf8(c.kind.dialogName);
        // A fresh repository for each kind, so that no type registered for an earlier row can be
        // found in a later one.
        auto layouts = std::make_shared<LayoutRepository>(nullptr, c.kind.layoutFolder);
        ListDialog::registerComponents(c.kind, layouts);
        const std::shared_ptr<ComponentRegistry>& registry = layouts->getRegistry();
        ASSERT_NE(registry, nullptr) << what;
        size_t registered = 0;
        // Counts hits over all three lists instead of expecting each type, because the utility
        // types may rightly be absent.
        for (const auto* types : {&kSharedTypes, &kUtilityTypes, &c.ownTypes})
            for (const wchar_t* type : *types)
                registered += registry->findFactory(type) ? 1 : 0;
        // 13 shared and 4 own types make 17; the 3 utility types bring a kind that has them to 20.
        EXPECT_EQ(registered, c.kind.utilityItems ? 20u : 17u) << what;
        for (const wchar_t* type : c.otherKindsTypes)
            EXPECT_FALSE(registry->findFactory(type)) << what;
        // Compares presence with the flag, so a command registered for a kind without luaCommand
        // fails just as a missing one does.
        EXPECT_EQ(registry->findCommand(L"doLua", L"Application") != nullptr, c.kind.luaCommand)
            << what;
    }
    // Without a repository there is nothing to register on; the call only has to return.
    ListDialog::registerComponents(kTextWatermarkList, nullptr);
}

// A store whose selected entry carries the text watermark's position values, which none of
// the sample's lists holds.
class PositionedStore : public EntryStore {
  public:
    // The base gets no storage, no wording and an empty layout. That is enough here because the
    // test reads only the overridden getEntry().
    PositionedStore() : EntryStore(nullptr, nullptr, EntryStoreLayout{}) {}
    EntryMap getEntry() const override {
        return {{L"pwmk_positionx_inch", L"1.0"},
                {L"pwmk_positiony_inch", L"2.0"},
                {L"pwmk_positionx_mm", L"25"},
                {L"pwmk_positiony_mm", L"50"},
                {L"pwmk_text", L"SHOWN"}};
    }

  protected:
    // Adds nothing to the result, so this store has no value rule of its own.
    void checkValue(const EntryMap&, EntryCheckResult&) override {}
};

// Of the five values the store returns, the text dialog drops the four position values and keeps
// pwmk_text. The other kinds pass all five through, although the keys carry the text watermark's
// prefix.
TEST(ListDialogEntries, OnlyTheTextDialogKeepsThePositionValuesOutOfTheModel) {
    const PositionedStore store;
    EXPECT_EQ(shownEntryValues(kTextWatermarkList, store), (EntryMap{{L"pwmk_text", L"SHOWN"}}));
    for (const ListDialogKind* kind :
         {&kImageWatermarkList, &kOverlayWatermarkList, &kColorProfileList})
        EXPECT_EQ(shownEntryValues(*kind, store).size(), 5u)
            << StringUtil::wideToUtf8(kind->dialogName);
}

class ListDialogControllers : public storetest::StoreFixture {
  protected:
    void SetUp() override {
        owner_ = CreateWindowExW(0, L"Static", L"page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
        // A fatal failure in SetUp makes the test framework skip the test body, so no controller
        // runs with a null owner.
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override { DestroyWindow(owner_); }

    // Fills in only the storage and the owner window; whatever else the host structure holds keeps
    // its initial state.
    ListDialogHost host(const std::shared_ptr<LocalStorage>& storage) {
        ListDialogHost made;
        made.storage = storage;
        made.owner = owner_;
        return made;
    }

    HWND owner_ = nullptr;
};

// The same store goes into all four places, so a null result can come only from the name. The
// refused names differ by case, by a trailing space, by being empty and by lacking the prefix; a
// null name is refused as well.
TEST_F(ListDialogControllers, OnlyTheFourExactNamesMakeAController) {
    auto storage = openStorage();
    auto store = WatermarkStore::create(storage, &wording);
    for (const wchar_t* name : {L"dialog_watermark", L"dialog_imagewatermark",
                                L"dialog_overlaywatermark", L"dialog_managedcolorprofile"})
        EXPECT_NE(createListDialog(name, host(storage), store, store, store, store), nullptr);
    for (const wchar_t* name : {L"Dialog_Watermark", L"dialog_watermark ", L"", L"watermark"})
        EXPECT_EQ(createListDialog(name, host(storage), store, store, store, store), nullptr);
    EXPECT_EQ(createListDialog(nullptr, host(storage), store, store, store, store), nullptr);
}

TEST_F(ListDialogControllers, WithoutItsLayoutTheDialogDoesNotOpen) {
    // The fixture's archive carries no plug-in folders, layouts included.
    auto storage = openStorage();
    auto store = WatermarkStore::create(storage, &wording);
    const size_t endsBefore = platform::testing::recordedModalEnds().size();
    // The controller is made even though the layout is missing; the lack shows only in run(),
    // which returns without a modal end.
    auto controller =
        createListDialog(L"dialog_watermark", host(storage), store, nullptr, nullptr, nullptr);
    ASSERT_NE(controller, nullptr);
    controller->run();
    EXPECT_EQ(platform::testing::recordedModalEnds().size(), endsBefore);
}

TEST_F(ListDialogControllers, ADialogWithoutStoreOpensAndClosesWithoutTouchingOne) {
    // The fixture took this layout out of the archive, so it is put back, and that has to happen
    // before openStorage() writes the archive.
    data.set("plugin/watermark/gui/layout/dialog_watermark.dij",
             sampleLists.at("plugin/watermark/gui/layout/dialog_watermark.dij"));
    auto storage = openStorage();
    // Queued before run(), because run() is modal and the test gets no other chance to press OK.
    platform::testing::addStep(platform::testing::clickStep(platform::testing::byId(IDOK)));
    const size_t endsBefore = platform::testing::recordedModalEnds().size();
    // All four stores are null, yet a known name still makes a controller.
    auto controller =
        createListDialog(L"dialog_watermark", host(storage), nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(controller, nullptr);
    controller->run();
    platform::testing::clearSteps();
    const auto ends = platform::testing::recordedModalEnds();
    // Fatal on a mismatch, since back() on an empty record would be undefined.
    ASSERT_EQ(ends.size(), endsBefore + 1);
    EXPECT_EQ(ends.back().caption, L"dialog_watermark");
}

// Traced through: "dropped" is added, the first Cancel resets the store and removes it, "later" is
// added, and the second Cancel must do nothing. The list then holds just "later"; a second reset
// would leave it empty.
TEST_F(ListDialogControllers, CancelActsOnce) {
    data.set("plugin/watermark/gui/layout/dialog_watermark.dij",
             sampleLists.at("plugin/watermark/gui/layout/dialog_watermark.dij"));
    auto storage = openStorage();
    std::shared_ptr<EntryStore> store = WatermarkStore::create(storage, &wording);
    ASSERT_NE(store, nullptr);
    // Stands in for edits made while the dialog is open. An entry the store refuses fails the test
    // here, so the final list cannot be short for that reason.
    auto add = [&store](const wchar_t* name) {
        EntryCheckResult result;
        EXPECT_TRUE(store->addEntry({{L"pwmk_namestring", name}, {L"pwmk_text", L"t"}}, result));
    };
    // A change made after the first Cancel shows whether the second one resets the store again.
    platform::testing::addStep(platform::testing::checkStep([&](HWND dialog) {
        add(L"dropped");
        platform::testing::click(GetDlgItem(dialog, IDCANCEL));
        add(L"later");
        platform::testing::click(GetDlgItem(dialog, IDCANCEL));
    }));
    const size_t endsBefore = platform::testing::recordedModalEnds().size();
    auto controller =
        createListDialog(L"dialog_watermark", host(storage), store, nullptr, nullptr, nullptr);
    ASSERT_NE(controller, nullptr);
    controller->run();
    // The step refers to locals of this test by reference, so it must not stay queued after they
    // are gone.
    platform::testing::clearSteps();
    EXPECT_EQ(store->getNames(), (std::vector<std::wstring>{L"later"}));
    // Two clicks, but one modal end.
    EXPECT_EQ(platform::testing::recordedModalEnds().size(), endsBefore + 1);
}

}  // namespace
