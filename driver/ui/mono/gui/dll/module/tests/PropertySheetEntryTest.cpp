// The sheet entry points over the data layer's sample printer, with the resource module
// beside the settings file and the sample package's sheet descriptions in its archive.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/RegistryAccess.h"
#include "driver/ui/mono/gui/dll/ImageHack.h"
#include "driver/ui/mono/gui/dll/module/ComUse.h"
#include "driver/ui/mono/gui/dll/module/PropertySheetEntry.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"
#include "driver/ui/mono/gui/dll/tests/WindowsPath.h"

namespace {

// The sample metadata with one of its databases missing.
class MissingMember : public MetaDataIF {
  public:
    // The number picks the database that answers null: 0 capabilities, 1 language, 2 paper, 3
    // help. The other getters pass straight through. Only a reference to the sample is kept, so
    // the sample must outlive this object.
    MissingMember(MetaDataIF& sample, int missing) : sample_(sample), missing_(missing) {}
    CapsDBIF* getCapsDB() override { return missing_ == 0 ? nullptr : sample_.getCapsDB(); }
    LangDB* getLangDB() override { return missing_ == 1 ? nullptr : sample_.getLangDB(); }
    PaperDB* getPaperDB() override { return missing_ == 2 ? nullptr : sample_.getPaperDB(); }
    DeviceDBIF* getDeviceDB() override { return sample_.getDeviceDB(); }
    HelpDB* getHelpDB() override { return missing_ == 3 ? nullptr : sample_.getHelpDB(); }
    MediaTypeDB* getMediaTypeDB() override { return sample_.getMediaTypeDB(); }
    FeatureHookIF* getFeatureHook() override { return sample_.getFeatureHook(); }
    DialogHookIF* getDialogHook() override { return sample_.getDialogHook(); }
    BroadcastHookIF* getBroadcastHook() override { return sample_.getBroadcastHook(); }
    UiEventHookIF* getUiEventHook() override { return sample_.getUiEventHook(); }
    DriverContext* getContext() override { return sample_.getContext(); }

  private:
    MetaDataIF& sample_;
    int missing_;
};

struct Calls {
    std::vector<int32_t> codes;
    // The context pointer given to createProperty or autoConfig comes back here and must point to
    // a Calls. Only the code is kept; the two message parameters are dropped.
    static void record(void* context, int32_t code, LPARAM, LPARAM) {
        static_cast<Calls*>(context)->codes.push_back(code);
    }
};

struct Sheet {
    // The starting values are ones a finished call should not leave behind. After a failure, count
    // 0 and a null handle therefore prove that createProperty wrote them itself.
    HPROPSHEETPAGE* pages = nullptr;
    int32_t count = -1;
    int32_t start = -1;
    void* handle = reinterpret_cast<void*>(1);
    // The opaque handle is the instance itself, which lets the tests look at its members. Valid
    // only between creation and destroyProperty.
    GuiObjects_S* gui() const { return static_cast<GuiObjects_S*>(handle); }
};

class SheetEntry : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so the failure has to be
        // passed on by hand.
        if (HasFatalFailure())
            return;
        // The resource module is named in the settings file without a path, so a copy goes into
        // the directory that holds both.
        ASSERT_TRUE(CopyFileW(windowsPathOf(QIVS_TONVEXUR_MODULE).c_str(),
                              besideModule(L"tonvexur.dll").c_str(), FALSE));
        uiSetting(L"Resource_DllName", L"tonvexur.dll");
        setGuiModuleInstance(module);
    }
    void TearDown() override {
        // The instance is process-wide state; clearing it keeps a later test from using this
        // fixture's module.
        setGuiModuleInstance(nullptr);
        SampleModelMachine::TearDown();
    }
    static void uiSetting(const wchar_t* key, const wchar_t* value) {
        ASSERT_TRUE(WritePrivateProfileStringW(L"ui_scope", key, value,
                                               besideModule(L"tonvexcl.ini").c_str()));
    }
    Sheet create(int32_t device, MetaDataIF* metaDataUsed, PrinterHandle* printerUsed,
                 CriticalSectionLock* lockUsed) {
        Sheet sheet;
        sheet.pages = createProperty(metaDataUsed, device, printerUsed, lockUsed, &Calls::record,
                                     &calls, &sheet.count, &sheet.start, &sheet.handle);
        return sheet;
    }
    Sheet create(int32_t device) { return create(device, metaData.get(), printer.get(), &lock); }
    // Replaces one text of an archive entry.
    void edit(const std::string& entry, const std::string& from, const std::string& to) {
        // Changes the first occurrence only. The ASSERT stops a text that is no longer in the
        // sample from being passed on as npos to replace(), which would throw.
        std::string text = data.entry(entry);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << entry;
        data.set(entry, text.replace(at, from.size(), to));
        writeArchive();
    }
    void describeSheet(const std::string& name, const std::string& params) {
        // The extra text is spliced into the params object right after page_names, so it has to be
        // empty or begin with a comma, as in ', "page_width": 300'.
        data.set("gui/layout/documentproperties.dij",
                 R"({"type": "Screen::PropertySheet", "name": ")" + name +
                     R"(", "params": {"page_names": ["basic", "page_about"])" + params + "}}");
        writeArchive();
    }
    static LONG comUses() { return comUseCount().count; }

    Calls calls;
};

TEST_F(SheetEntry, EachFailureLeavesNoInstanceAndNoComUse) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<Sheet()> call;
    };
    // Help and capabilities stand for the databases the sheet cannot do without; the remaining
    // getters of both objects still answer.
    MissingMember noHelp(*metaData, 3), noCaps(*metaData, 0);
    const std::vector<Case> cases = {
        {"null printer", nullptr, [this] { return create(0, metaData.get(), nullptr, &lock); }},
        {"null metadata", nullptr, [this] { return create(0, nullptr, printer.get(), &lock); }},
        {"no capability database", nullptr,
         [&] { return create(0, &noCaps, printer.get(), &lock); }},
        {"no help database", nullptr, [&] { return create(0, &noHelp, printer.get(), &lock); }},
        {"null lock", nullptr,
         [this] { return create(0, metaData.get(), printer.get(), nullptr); }},
        {"no resource module", [] { uiSetting(L"Resource_DllName", L"none.dll"); },
         [this] { return create(0); }},
        {"no sheet description",
         [this] {
             // Arrangements carry over from case to case. The previous one left "none.dll" in the
             // settings, so the real name is put back first; otherwise this case would fail for
             // that reason and never get as far as the sheet description.
             uiSetting(L"Resource_DllName", L"tonvexur.dll");
             data.remove("gui/layout/documentproperties.dij");
             writeArchive();
         },
         [this] { return create(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first cases need no arrangement and hold an empty function, which would throw if
        // called.
        if (c.arrange)
            c.arrange();
        const Sheet sheet = c.call();
        EXPECT_EQ(sheet.pages, nullptr);
        EXPECT_EQ(sheet.count, 0);
        EXPECT_EQ(sheet.handle, nullptr);
        // Some cases fail before the COM use is taken and others may fail after it; either way the
        // count must be back at zero.
        EXPECT_EQ(comUses(), 0);
        // The message-box hook was given back with the instance.
        EXPECT_FALSE(ImageHack::findHook(L"msgbox_hook").has_value());
    }
    // A sheet that never came into being must not call back.
    EXPECT_TRUE(calls.codes.empty());
}

TEST_F(SheetEntry, TheDocumentSheetStartsOnThePageItsDefaultsName) {
    // Only the initial page changes, from the first page to "page_paper". The start index counts
    // from zero, so the expected 2 is the third of the seven pages.
    edit("gui/main/documentproperties_defaults.json", R"("initial_page" : "basic")",
         R"("initial_page" : "page_paper")");
    const Sheet sheet = create(0);
    ASSERT_NE(sheet.pages, nullptr);
    EXPECT_EQ(sheet.count, 7);
    EXPECT_EQ(sheet.start, 2);
    for (int32_t i = 0; i < sheet.count; ++i)
        EXPECT_NE(sheet.pages[i], nullptr);
    EXPECT_EQ(comUses(), 1);
    // The hook lives as long as the instance: present after creation and gone after
    // destroyProperty.
    EXPECT_TRUE(ImageHack::findHook(L"msgbox_hook").has_value());
    destroyProperty(sheet.handle);
    EXPECT_EQ(comUses(), 0);
    EXPECT_FALSE(ImageHack::findHook(L"msgbox_hook").has_value());
}

TEST_F(SheetEntry, TheDeviceSheetStartsOnItsFirstPageWhateverItsDefaultsSay) {
    // "page_about" is made the initial page, yet the start stays 0, so the setting is not followed
    // for a device sheet.
    edit("gui/main/deviceproperties_defaults.json", R"("initial_page" : "configuration")",
         R"("initial_page" : "page_about")");
    const Sheet sheet = create(1);
    ASSERT_NE(sheet.pages, nullptr);
    EXPECT_EQ(sheet.count, 2);
    EXPECT_EQ(sheet.start, 0);
    EXPECT_EQ(sheet.gui()->scopeName, L"deviceproperties");
    destroyProperty(sheet.handle);
}

TEST_F(SheetEntry, ADescriptionWithoutTheSheetItemGivesNoPages) {
    // The item's name no longer matches the sheet's. This is not treated as a failure: the page
    // array is non-null though it holds no handles, and the instance exists and still has to be
    // destroyed.
    describeSheet("other_name", "");
    const Sheet sheet = create(0);
    ASSERT_NE(sheet.pages, nullptr);
    EXPECT_EQ(sheet.count, 0);
    EXPECT_EQ(sheet.start, 0);
    EXPECT_NE(sheet.handle, nullptr);
    destroyProperty(sheet.handle);
}

TEST_F(SheetEntry, ThePageSizeOfTheDescriptionIsWrittenIntoTheTemplate) {
    struct Size {
        int16_t cx, cy;
    };
    // Looks up resource type 5, a dialog template, in the instance's resource module, so the sheet
    // must still exist when this is called.
    auto templateOf = [](const Sheet& sheet) {
        ImageHack::ImageResource resource{sheet.gui()->resourceModule};
        return ImageHack::findResource(resource, 5, L"documentproperties");
    };
    auto sizeOf = [&](const Sheet& sheet) {
        const auto found = templateOf(sheet);
        Size size{};
        // In an extended dialog template the width is the 16-bit value at byte 22 and the height
        // the one at byte 24. Copying the bytes avoids reading them through a pointer of another
        // type.
        std::memcpy(&size.cx, static_cast<const BYTE*>(found.first) + 22, 2);
        std::memcpy(&size.cy, static_cast<const BYTE*>(found.first) + 24, 2);
        return size;
    };
    // Creates a sheet with both sizes zero to read the template's dimensions as a baseline for the
    // comparison below.
    describeSheet("documentproperties", R"(, "page_width": 0, "page_height": 0)");
    Sheet sheet = create(0);
    ASSERT_NE(sheet.pages, nullptr);
    const Size original = sizeOf(sheet);
    destroyProperty(sheet.handle);

    // 300 pixels are 200 template units across.
    describeSheet("documentproperties", R"(, "page_width": 300)");
    sheet = create(0);
    ASSERT_NE(sheet.pages, nullptr);
    const Size widened = sizeOf(sheet);
    // The width is scaled by two thirds, 300 * 2 / 3 = 200. The description gives no height, so
    // that field must keep its baseline value.
    EXPECT_EQ(widened.cx, 200);
    EXPECT_EQ(widened.cy, original.cy);
    // The template stays as the rest of the process's sheets expect it.
    const BYTE back[2] = {BYTE(original.cx & 0xFF), BYTE(original.cx >> 8)};
    // Must come before destroyProperty, because the template is found through the instance's
    // module handle.
    EXPECT_TRUE(ImageHack::writeMemory(
        const_cast<BYTE*>(static_cast<const BYTE*>(templateOf(sheet).first)) + 22, back, 2));
    destroyProperty(sheet.handle);
}

TEST_F(SheetEntry, OnlyAnAppliedDocumentSheetCountsItsFeatures) {
    // Reloads before looking, so that the answer reflects the stored document. An absent document
    // and an empty one both mean that nothing was logged.
    auto usageLogWritten = [](const std::shared_ptr<LocalStorage>& storage) {
        storage->reloadDocument(L"gui/log", L"feature_count");
        const Json::Value* document = storage->getDocument(L"gui/log", L"feature_count");
        return document && !document->empty();
    };
    guitest::Journal journal;
    // The document sheet comes last, and its applied run last of all. It is the only one of the
    // four that may write the log, so no earlier run can leave a document that would spoil a later
    // check.
    for (const int32_t device : {1, 0}) {
        for (const bool apply : {false, true}) {
            SCOPED_TRACE(device * 2 + apply);
            const Sheet sheet = create(device);
            ASSERT_NE(sheet.pages, nullptr);
            // Takes a share of the storage, since the log is looked at after destroyProperty has
            // given up the instance's own share.
            const std::shared_ptr<LocalStorage> storage = sheet.gui()->localStorage;
            auto page =
                std::make_shared<guitest::TestScreen>(L"page", ScreenEnvironment(), journal, false);
            if (apply) {
                // The page must be registered before it reports being applied. It is the test's
                // only registered page, so one report is enough to mark the sheet as applied.
                sheet.gui()->sheetHost->registerPage(page);
                sheet.gui()->sheetHost->onPageApplied();
                EXPECT_TRUE(sheet.gui()->sheetHost->isApplied());
            }
            destroyProperty(sheet.handle);
            // The check follows destroyProperty because the log is written while the sheet is
            // taken down, not when it is applied.
            EXPECT_EQ(usageLogWritten(storage), device == 0 && apply);
        }
    }
    // Four sheets were opened and two of them applied, which leaves two callbacks with code 1.
    EXPECT_EQ(calls.codes, (std::vector<int32_t>{1, 1}));
}

TEST_F(SheetEntry, TwoInstancesTakeAndGiveBackTheComUseTwice) {
    // A null handle is accepted and must not lower the count, or the totals below would be off by
    // one.
    destroyProperty(nullptr);
    const Sheet first = create(0);
    const Sheet second = create(1);
    ASSERT_NE(first.pages, nullptr);
    ASSERT_NE(second.pages, nullptr);
    EXPECT_EQ(comUses(), 2);
    // The first sheet goes while the second is still open, so only one use may be given back.
    destroyProperty(first.handle);
    EXPECT_EQ(comUses(), 1);
    destroyProperty(second.handle);
    EXPECT_EQ(comUses(), 0);
}

TEST_F(SheetEntry, AutoConfigRunsTheDeviceQueryUnlessSwitchedOff) {
    const Sheet sheet = create(1);
    ASSERT_NE(sheet.pages, nullptr);
    // Neither a null handle nor one with all bits set, the value of INVALID_HANDLE_VALUE, is taken
    // for an instance.
    EXPECT_FALSE(autoConfig(metaData.get(), nullptr, &Calls::record, &calls));
    EXPECT_FALSE(
        autoConfig(metaData.get(), reinterpret_cast<void*>(~uintptr_t(0)), &Calls::record, &calls));
    RegistryAccess registry(printer.get(), &lock, L"PrinterDriverData");
    // The switch is read from the printer's data at each call: with 1 the query is skipped, and
    // after 0 is written the same sheet runs it.
    ASSERT_TRUE(registry.setDword(L"Disable_Auto_Config", 1, L"ui_scope"));
    EXPECT_FALSE(autoConfig(metaData.get(), sheet.handle, &Calls::record, &calls));
    // None of the three refused calls may have reached the callback.
    EXPECT_TRUE(calls.codes.empty());
    ASSERT_TRUE(registry.setDword(L"Disable_Auto_Config", 0, L"ui_scope"));
    EXPECT_TRUE(autoConfig(metaData.get(), sheet.handle, &Calls::record, &calls));
    EXPECT_EQ(calls.codes, (std::vector<int32_t>{1}));
    destroyProperty(sheet.handle);
}

TEST_F(SheetEntry, AutoConfigLeavesAPrinterWhoseDataCannotBeWrittenAlone) {
    // This handle is opened without the right to change the printer's data. The instance keeps it
    // as a plain pointer, so the sheet has to be destroyed before it goes out of scope.
    const std::unique_ptr<PrinterHandle> user = openPrinter(0, &context);
    ASSERT_NE(user, nullptr);
    const Sheet sheet = create(1, metaData.get(), user.get(), &lock);
    // Opening the sheet needs no write access; only the device query is held back, and without a
    // callback.
    ASSERT_NE(sheet.pages, nullptr);
    EXPECT_FALSE(autoConfig(metaData.get(), sheet.handle, &Calls::record, &calls));
    EXPECT_TRUE(calls.codes.empty());
    destroyProperty(sheet.handle);
}

}  // namespace
