// The bridge to the user-interface module, with a module double in place of the real one and
// the component factory's choice between the bridge and the built-in option tree.
#include <memory>
#include <string>

#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/Gui.h"
#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"
#include "driver/ui/mono/ddi/interface/tests/OptionTreeDoubles.h"
#include "driver/ui/mono/ddi/interface/tests/SheetCallbackDouble.h"
#include "driver/ui/mono/ddi/interface/tests/UiModuleDouble.h"

namespace interface_test {
namespace {

// A made-up, non-null address that is compared but never followed; null stands for a module that
// gave no instance.
void* const kInstance = reinterpret_cast<void*>(0x1A57);

// The sample printer with the module double installed as its user-interface module.
class GuiBridgeTest : public InterfaceMachine {
  protected:
    void SetUp() override {
        InterfaceMachine::SetUp();
        // The base set-up has to run first, since it prepares the machine whose driver folder
        // receives the module.
        ui_.install(driverFolder());
        printer_.reset(PrinterHandle::createByName(kPrinterName.c_str(), 0, nullptr));
        ASSERT_NE(printer_, nullptr);
        // The metadata borrows both doubles, so a test can change caps_ after a bridge has been
        // made.
        metadata_.caps = &caps_;
        metadata_.wording = &wording_;
    }
    // Sets what the module double will answer: the number of pages, the zero-based start page and
    // the instance. Call it before addPages.
    void script(int32_t pages, int32_t start, void* instance) {
        ui_.script(pages, start, instance);
    }
    UiDoubleReport report() { return ui_.report(); }
    // The caller owns the bridge, and destroying it ends the module's instance. The printer,
    // metadata and delegate are passed as plain pointers to fixture members, which outlive a
    // bridge held in a test body. The result may be null.
    std::unique_ptr<Gui> bridge() {
        return std::unique_ptr<Gui>(
            Gui::create(module_, nullptr, printer_.get(), &metadata_, &delegate_));
    }

    UiModuleDouble ui_;
    std::unique_ptr<PrinterHandle> printer_;
    TreeCapsDB caps_;
    TreeWording wording_;
    TreeMetaData metadata_;
    RecordingDelegate delegate_;
    SheetCallbackDouble sheet_;
};

TEST_F(GuiBridgeTest, AddsEveryPageAndSetsTheStartPageOnItsAddedHandle) {
    // Three pages get the handles 0x101 to 0x103, so start index 1 means 0x102.
    script(3, 1, kInstance);
    auto gui = bridge();
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->addPages(0, SheetCallbackDouble::sheet(), SheetCallbackDouble::function()));
    const auto added = sheet_.of(CPSFUNC_ADD_HPROPSHEETPAGE);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].first, 0x101);
    EXPECT_EQ(added[2].first, 0x103);
    EXPECT_EQ(added[0].sheet, SheetCallbackDouble::sheet());
    const auto start = sheet_.of(CPSFUNC_SET_HSTARTPAGE);
    ASSERT_EQ(start.size(), 1u);
    // The start page is named by the handle the sheet returned when the page was added, not by the
    // module's own 0x102.
    EXPECT_EQ(start[0].first, 0x102 + SheetCallbackDouble::kAdded);
    // The calls come in page order, the start page right after its page.
    EXPECT_EQ(sheet_.calls[2].function, CPSFUNC_SET_HSTARTPAGE);
    // The calls so far were add 0x101, add 0x102, set start, add 0x103: the start page is set
    // before the last page is added.
    const UiDoubleReport seen = report();
    EXPECT_EQ(seen.createDevice, 0);
    EXPECT_EQ(seen.delegate, &delegate_);
    // A document sheet never updates the installed options.
    EXPECT_EQ(seen.autoConfigCalls, 0);
    // The module's notification reaches the delegate, any non-zero value as 1.
    seen.notify(seen.delegate, 7, 0, 0);
    // Zero is passed on as 0, while the next call, without a delegate, is dropped. That leaves the
    // two values 1 and 0.
    seen.notify(seen.delegate, 0, 0, 0);
    seen.notify(nullptr, 1, 0, 0);
    EXPECT_EQ(delegate_.values, (std::vector<int>{1, 0}));
    gui.reset();
    EXPECT_EQ(report().destroyCalls, 1);
    EXPECT_EQ(report().destroyedInstance, kInstance);
}

TEST_F(GuiBridgeTest, AStartIndexOutsideThePagesSetsNoStartPageAndTheLastPageDecides) {
    // Index 5 is past the last valid index, 2, of three pages.
    script(3, 5, kInstance);
    auto gui = bridge();
    ASSERT_NE(gui, nullptr);
    // Refusing the first page does not spoil the answer, because the last page is accepted.
    sheet_.refusedPages = {0x101};
    EXPECT_TRUE(gui->addPages(0, SheetCallbackDouble::sheet(), SheetCallbackDouble::function()));
    EXPECT_TRUE(sheet_.of(CPSFUNC_SET_HSTARTPAGE).empty());
    sheet_.calls.clear();
    // Now the last page is refused and the answer turns false, although the two before it were
    // added. All three are still offered.
    sheet_.refusedPages = {0x103};
    EXPECT_FALSE(gui->addPages(0, SheetCallbackDouble::sheet(), SheetCallbackDouble::function()));
    EXPECT_EQ(sheet_.of(CPSFUNC_ADD_HPROPSHEETPAGE).size(), 3u);
}

TEST_F(GuiBridgeTest, NoPagesOrNoSheetAddNothing) {
    script(0, 0, kInstance);
    auto gui = bridge();
    ASSERT_NE(gui, nullptr);
    EXPECT_FALSE(gui->addPages(0, SheetCallbackDouble::sheet(), SheetCallbackDouble::function()));
    EXPECT_FALSE(gui->addPages(0, nullptr, SheetCallbackDouble::function()));
    EXPECT_FALSE(gui->addPages(0, SheetCallbackDouble::sheet(), nullptr));
    EXPECT_TRUE(sheet_.calls.empty());
    // Three calls led to one create: the calls lacking a sheet or a function make no further
    // instance.
    EXPECT_EQ(report().createCalls, 1);
}

// "updatewithbidi_devprop": only "off" (as written) keeps the installed options; otherwise
// the answer is whether the update could run, whatever the pages gave.
TEST_F(GuiBridgeTest, ADeviceSheetUpdatesTheInstalledOptionsUnlessSwitchedOff) {
    struct Case {
        const wchar_t* value;  // null: the database has none
        void* instance;
        bool refusePage;
        bool answer;
        int autoConfigCalls;
    };
    // With "off" the answer follows the last page, true or false. With "on" or no value it is true
    // even though that page is refused, because the update ran. "Off" does not match, so it
    // updates as well. Without an instance there is nothing to update, and the answer is false
    // with no call.
    const Case cases[] = {
        {L"off", kInstance, false, true, 0}, {L"off", kInstance, true, false, 0},
        {L"on", kInstance, true, true, 1},   {L"Off", kInstance, false, true, 1},
        {nullptr, kInstance, true, true, 1}, {L"on", nullptr, false, false, 0},
    };
    // The settings, the script and the refusals are set anew for each case, and the bridge ends
    // with each round. The expected counts are per case, not running totals.
    for (const Case& c : cases) {
        caps_.currentValues.clear();
        if (c.value)
            caps_.currentValues[L"updatewithbidi_devprop"] = c.value;
        script(2, 0, c.instance);
        sheet_.refusedPages.clear();
        if (c.refusePage)
            sheet_.refusedPages.insert(0x102);
        // 0x102 is the last of the two pages, so refusing it would make the page result false.
        auto gui = bridge();
        ASSERT_NE(gui, nullptr);
        const wchar_t* shown = c.value ? c.value : L"(none)";
        EXPECT_EQ(gui->addPages(1, SheetCallbackDouble::sheet(), SheetCallbackDouble::function()),
                  c.answer)
            << shown;
        EXPECT_EQ(report().autoConfigCalls, c.autoConfigCalls) << shown;
        EXPECT_EQ(report().createDevice, 1) << shown;
        if (c.autoConfigCalls) {
            EXPECT_EQ(report().autoConfigInstance, kInstance) << shown;
        }
    }
}

// The instance is made by addPages, not by Gui::create, so a bridge dropped before that has
// nothing to destroy.
TEST_F(GuiBridgeTest, ABridgeWithoutPagesEndsNoInstance) {
    script(2, 0, kInstance);
    bridge().reset();
    EXPECT_EQ(report().createCalls, 0);
    EXPECT_EQ(report().destroyCalls, 0);
}

TEST_F(GuiBridgeTest, IsNotMadeWithoutItsModuleOrItsReferences) {
    EXPECT_EQ(Gui::create(nullptr, nullptr, printer_.get(), &metadata_, &delegate_), nullptr);
    EXPECT_EQ(Gui::create(module_, nullptr, nullptr, &metadata_, &delegate_), nullptr);
    EXPECT_EQ(Gui::create(module_, nullptr, printer_.get(), nullptr, &delegate_), nullptr);
    // A name with no file behind it and a setting written as null are both found out in create,
    // which returns null, so a caller learns it before adding pages.
    writeSetting(L"ui_scope", L"GUI_DllName", L"missing.dll");
    EXPECT_EQ(bridge(), nullptr);
    writeSetting(L"ui_scope", L"GUI_DllName", nullptr);
    EXPECT_EQ(bridge(), nullptr);
}

}  // namespace
}  // namespace interface_test
