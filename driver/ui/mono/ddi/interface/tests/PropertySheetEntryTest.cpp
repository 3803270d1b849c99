// The property-sheet entry points through the loaded module: the reasons of a request, the
// sheets the common property-sheet library drives (its function a recording double, the pages
// the option tree's or the user-interface module double's) and the spooler's direct calls.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/LiteDelegate.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/events/PrinterUserList.h"
#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"
#include "driver/ui/mono/ddi/interface/tests/SheetCallbackDouble.h"
#include "driver/ui/mono/ddi/interface/tests/UiModuleDouble.h"
#include "platform/testing/Faults.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace interface_test {
namespace {

using Bytes = std::vector<BYTE>;

// A fill pattern for output buffers: a buffer that still equals it was not written to.
const Bytes kUntouched(kDrvDevmodeSize, 0xEE);

// The size is checked first, so decoding does not read past the end of a short buffer. The public
// and the private part have a checksum each, and both must hold.
bool isSound(const Bytes& bytes) {
    if (bytes.size() != kDrvDevmodeSize)
        return false;
    auto record = std::make_unique<DrvDevmode_S>();
    DrvDevmode::decode(bytes.data(), *record);
    return DriverDevmode::verifyPublicChecksum(record.get()) &&
           DriverDevmode::verifyPrivateChecksum(record.get());
}

// What a caller left in the request's user data, and what its hooks saw.
struct CallerRecord {
    // Its first field is the context handed back to the hooks; tests point it at this same record,
    // so onApplied and onStore can count here.
    CallerHooksRecord_S hooks;
    int applied = 0;
    int stores = 0;
    BOOL storeAnswer = TRUE;
    Bytes stored;
};

// The cast is right only if the hooks' context was set to the CallerRecord itself, not to its
// hooks member.
void onApplied(void* context) {
    ++static_cast<CallerRecord*>(context)->applied;
}

// Copies the bytes during the call and does not keep the pointer. The DEVMODE must be a full
// driver one, since a fixed kDrvDevmodeSize is read; a second store replaces the first copy.
BOOL onStore(void* context, PDEVMODEW devmode) {
    auto* record = static_cast<CallerRecord*>(context);
    ++record->stores;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
    record->stored.assign(bytes, bytes + kDrvDevmodeSize);
    return record->storeAnswer;
}

// A sheet lives through several calls: a request with INIT makes it and leaves its state in
// UserData, the recorded callback applies it, and a request with DESTROY, given that same
// UserData, ends it. SheetCallbackDouble stands in for the common property-sheet library and
// records what the module asks of it.
class PropertySheetEntryTest : public InterfaceMachine {
  protected:
    void SetUp() override {
        // Comes first, because entry looks the functions up in the module that the base class
        // loads.
        InterfaceMachine::SetUp();
        document_ = entry<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
        device_ = entry<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets");
        ASSERT_NE(document_, nullptr);
        ASSERT_NE(device_, nullptr);
        out_ = kUntouched;
        documentHeader_.cbSize = sizeof documentHeader_;
        documentHeader_.pszPrinterName = const_cast<LPWSTR>(kPrinterName.c_str());
        // The header points into out_, so out_ must not grow. Tests only refill it with
        // kUntouched, which has the same size.
        documentHeader_.pdmOut = reinterpret_cast<PDEVMODEW>(out_.data());
        documentHeader_.fMode = DM_IN_PROMPT | DM_OUT_BUFFER;
        deviceHeader_.cbSize = sizeof deviceHeader_;
        deviceHeader_.pszPrinterName = const_cast<LPWSTR>(kPrinterName.c_str());
    }
    // UserData starts at zero. For DESTROY the caller has to fill in what INIT left there,
    // otherwise there is no sheet to close.
    PROPSHEETUI_INFO request(WORD reason, void* header) {
        PROPSHEETUI_INFO info{};
        info.cbSize = sizeof info;
        info.Reason = reason;
        info.hComPropSheet = SheetCallbackDouble::sheet();
        info.pfnComPropSheet = SheetCallbackDouble::function();
        info.lParamInit = reinterpret_cast<LPARAM>(header);
        return info;
    }
    // A direct call as DocumentPropertiesW makes it.
    LONG direct(const wchar_t* printer, HANDLE handle, Bytes* in, Bytes& out, DWORD mode) {
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof header;
        header.hPrinter = handle;
        header.pszPrinterName = const_cast<LPWSTR>(printer);
        // Without an input DEVMODE the module starts from the printer's own settings.
        header.pdmIn = in ? reinterpret_cast<PDEVMODEW>(in->data()) : nullptr;
        header.pdmOut = reinterpret_cast<PDEVMODEW>(out.data());
        header.fMode = mode;
        // The null first argument marks a direct call; the header then travels in the second
        // argument instead of in lParamInit.
        return document_(nullptr, reinterpret_cast<LPARAM>(&header));
    }
    // The sheet's own callback with APPLYNOW, as OK or Apply give it.
    void applyNow() {
        // Uses the option tree added last, so a document or device sheet must have been opened
        // before.
        const COMPROPSHEETUI& ui = sheet_.lastSheetUi;
        ASSERT_NE(ui.pfnCallBack, nullptr);
        CPSUICBPARAM param{};
        param.cbSize = sizeof param;
        param.Reason = CPSUICB_REASON_APPLYNOW;
        // The module finds its sheet again through this value, so it has to be passed back
        // unchanged.
        param.UserData = ui.UserData;
        EXPECT_EQ(ui.pfnCallBack(&param), 0);
    }
    // Each option item carries a pointer to its feature name in UserData. The names are copied, as
    // they belong to the sheet; an item without one gives an empty string.
    std::vector<std::wstring> itemNames() {
        std::vector<std::wstring> names;
        const COMPROPSHEETUI& ui = sheet_.lastSheetUi;
        for (WORD i = 0; i < ui.cOptItem; ++i) {
            const auto* name = reinterpret_cast<const wchar_t*>(ui.pOptItem[i].UserData);
            names.push_back(name ? name : L"");
        }
        return names;
    }
    // The result values the module set through the library, in the order of the calls.
    std::vector<LPARAM> results() {
        std::vector<LPARAM> values;
        for (const SheetCall& call : sheet_.of(CPSFUNC_SET_RESULT))
            values.push_back(call.second);
        return values;
    }
    // Opens the printer anew each time, so it sees what the module has written meanwhile. A value
    // that cannot be read comes back empty.
    std::wstring modelNameValue() {
        std::unique_ptr<PrinterHandle> printer(
            PrinterHandle::createByName(kPrinterName.c_str(), 0, nullptr));
        RegistryAccess registry(printer.get(), &lock_, L"PrinterDriverData");
        std::wstring value;
        registry.getString(L"PrinterModelName", value, L"common_scope");
        return value;
    }
    void setModelNameValue(const std::wstring& value) {
        std::unique_ptr<PrinterHandle> printer(
            PrinterHandle::createByName(kPrinterName.c_str(), 1, nullptr));
        RegistryAccess registry(printer.get(), &lock_, L"PrinterDriverData");
        ASSERT_TRUE(registry.setString(L"PrinterModelName", value, L"common_scope"));
    }
    // The DEVMODE level 2 answers for the printer.
    Bytes printerDevmode() {
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &printer, nullptr));
        DWORD needed = 0;
        // The first call has no buffer and fails on purpose: it only reports the size needed for
        // the second.
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        Bytes info(needed);
        Bytes devmode;
        if (GetPrinterW(printer, 2, info.data(), needed, &needed)) {
            const auto* record = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
            // A printer may have no default DEVMODE; the result is then empty.
            if (const auto* dm = record->pDevMode) {
                const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
                // The private driver data follows the public part directly, so both sizes together
                // give the full length. The bytes lie inside info and are copied out before it
                // goes.
                devmode.assign(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
            }
        }
        ClosePrinter(printer);
        return devmode;
    }

    PFN_DrvDocumentPropertySheets document_ = nullptr;
    PFN_DrvDevicePropertySheets device_ = nullptr;
    Bytes out_;
    DOCUMENTPROPERTYHEADER documentHeader_{};
    DEVICEPROPERTYHEADER deviceHeader_{};
    SheetCallbackDouble sheet_;
    CriticalSectionLock lock_;
};

TEST_F(PropertySheetEntryTest, AnswersEachReasonAndTheSizeQuery) {
    // The size query never opens the printer: its name names none.
    DOCUMENTPROPERTYHEADER query{};
    query.pszPrinterName = const_cast<LPWSTR>(L"Nobody's Printer");
    // With no output buffer and no mode bits set, the call only asks for the size, which comes
    // back both as the answer and in cbOut.
    EXPECT_EQ(document_(nullptr, reinterpret_cast<LPARAM>(&query)), 4840);
    EXPECT_EQ(query.cbOut, 4840u);
    // Cleared so that the next check proves the request form fills it in as well.
    query.cbOut = 0;
    PROPSHEETUI_INFO sized = request(PROPSHEETUI_REASON_INIT, &query);
    EXPECT_EQ(document_(&sized, 0), 4840);
    EXPECT_EQ(query.cbOut, 4840u);
    // A size query makes no sheet, so there is nothing for a later DESTROY to close.
    EXPECT_EQ(sized.UserData, 0u);

    struct Case {
        WORD reason;
        LONG answer;
    };
    // 7 is not a reason the library defines. DESTROY fails here because the request carries no
    // UserData from an earlier INIT.
    const Case cases[] = {{PROPSHEETUI_REASON_GET_INFO_HEADER, 1},
                          {PROPSHEETUI_REASON_SET_RESULT, 1},
                          {PROPSHEETUI_REASON_GET_ICON, 1},
                          {7, -1},
                          {PROPSHEETUI_REASON_DESTROY, -1}};
    for (const Case& c : cases) {
        PROPSHEETUI_INFO documentInfo = request(c.reason, &documentHeader_);
        EXPECT_EQ(document_(&documentInfo, 0), c.answer) << c.reason;
        PROPSHEETUI_INFO deviceInfo = request(c.reason, &deviceHeader_);
        EXPECT_EQ(device_(&deviceInfo, 0), c.answer) << c.reason;
    }
    // Only the document function has a direct form; the device function needs a request.
    EXPECT_EQ(device_(nullptr, reinterpret_cast<LPARAM>(&deviceHeader_)), -1);
    EXPECT_EQ(document_(nullptr, 0), -1);
    PROPSHEETUI_INFO noHeader = request(PROPSHEETUI_REASON_INIT, nullptr);
    EXPECT_EQ(document_(&noHeader, 0), -1);
    EXPECT_EQ(device_(&noHeader, 0), -1);
    // None of the calls above may reach the property-sheet library or write to the output buffer.
    EXPECT_TRUE(sheet_.calls.empty());
    EXPECT_EQ(out_, kUntouched);
}

TEST_F(PropertySheetEntryTest, TheDocumentSheetIsTheOptionTreeOfEveryFeature) {
    PROPSHEETUI_INFO info = request(PROPSHEETUI_REASON_INIT, &documentHeader_);
    ASSERT_EQ(document_(&info, 0), 1);
    // The sheet's state, which the DESTROY request below has to bring back.
    EXPECT_NE(info.UserData, 0u);
    EXPECT_EQ(documentHeader_.cbOut, 4840u);
    ASSERT_EQ(sheet_.of(CPSFUNC_ADD_PCOMPROPSHEETUIW).size(), 1u);
    const COMPROPSHEETUI& ui = sheet_.lastSheetUi;
    EXPECT_EQ(ui.cbSize, 128);
    EXPECT_EQ(ui.Flags, CPSUIF_UPDATE_PERMISSION);
    EXPECT_EQ(ui.pDlgPage, CPSUI_PDLGPAGE_ADVDOCPROP);
    EXPECT_EQ(ui.cDlgPage, 0);
    EXPECT_STREQ(ui.pOptItemName, kPrinterName.c_str());
    EXPECT_STREQ(ui.pCallerName, kDriverName.c_str());
    EXPECT_EQ(ui.CallerVersion, 0x0310);
    EXPECT_EQ(ui.OptItemVersion, 0x0400);
    const std::vector<std::wstring> names = itemNames();
    EXPECT_NE(std::find(names.begin(), names.end(), L"duplex"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"copies"), names.end());
    // Features only: no installable option is listed.
    EXPECT_EQ(std::find(names.begin(), names.end(), L"option_papertray"), names.end());
    applyNow();
    // Applying sets the result to 1, the library's value for OK, and fills the caller's buffer
    // before the sheet is closed.
    EXPECT_EQ(results(), std::vector<LPARAM>{1});
    EXPECT_TRUE(isSound(out_));
    PROPSHEETUI_INFO destroy = request(PROPSHEETUI_REASON_DESTROY, &documentHeader_);
    destroy.UserData = info.UserData;
    EXPECT_EQ(document_(&destroy, 0), 1);
    // Cleared on closing, so the value cannot be used for a second DESTROY.
    EXPECT_EQ(destroy.UserData, 0u);
    EXPECT_EQ(destroy.Result, 1u);
    // Closing sets the result once more, hence two entries: one from the apply and one from
    // DESTROY.
    EXPECT_EQ(results(), (std::vector<LPARAM>{1, 1}));
}

TEST_F(PropertySheetEntryTest, TheDeviceSheetListsTheInstallableOptions) {
    PROPSHEETUI_INFO info = request(PROPSHEETUI_REASON_INIT, &deviceHeader_);
    ASSERT_EQ(device_(&info, 0), 1);
    const COMPROPSHEETUI& ui = sheet_.lastSheetUi;
    EXPECT_EQ(ui.pDlgPage, CPSUI_PDLGPAGE_PRINTERPROP);
    EXPECT_EQ(ui.cDlgPage, 1);
    const std::vector<std::wstring> names = itemNames();
    // The opposite of the document sheet: installable options are listed and print features such
    // as duplex are not.
    EXPECT_NE(std::find(names.begin(), names.end(), L"option_papertray"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), L"duplex"), names.end());
    PROPSHEETUI_INFO destroy = request(PROPSHEETUI_REASON_DESTROY, &deviceHeader_);
    destroy.UserData = info.UserData;
    EXPECT_EQ(device_(&destroy, 0), 1);
}

TEST_F(PropertySheetEntryTest, OpeningASheetRecordsItsPrinterAndUserOnce) {
    for (int open = 0; open < 2; ++open) {
        PROPSHEETUI_INFO info = request(PROPSHEETUI_REASON_INIT, &documentHeader_);
        ASSERT_EQ(document_(&info, 0), 1);
        PROPSHEETUI_INFO destroy = request(PROPSHEETUI_REASON_DESTROY, &documentHeader_);
        destroy.UserData = info.UserData;
        EXPECT_EQ(document_(&destroy, 0), 1);
    }
    // The folder name must be the one the test machine gives kPrinterName; the list is read from
    // there, not through the module.
    PrinterUserList list(LocalStorage::makeFolderPath(kDriverName, L"p7k2q1", true));
    // One entry after two rounds: opening the sheet again for the same printer and user adds
    // nothing.
    EXPECT_EQ(list.printers, std::vector<std::wstring>{kPrinterName});
    EXPECT_EQ(list.users, std::vector<std::wstring>{SystemUtil::getEffectiveUserName()});
}

// What the module reports before the sheet closes decides its result and what is stored.
TEST_F(PropertySheetEntryTest, DestroyStoresUnlessTheSheetWasOnlyReset) {
    UiModuleDouble ui;
    // With this module in the driver's folder the sheet gets its page from it, added as a ready
    // page handle, and not as an option tree.
    ui.install(driverFolder());
    struct Case {
        const char* name;
        std::vector<int32_t> reports;
        // In the reports 0 is a reset and 1 an apply. With {1, 0} the apply sets 1, the reset sets
        // nothing and DESTROY sets 1 again, giving {1, 1}: a reset does not take back what was
        // applied. A lone reset gives 0 and stores nothing, while no report at all counts as
        // accepted.
        std::vector<LPARAM> results;  // through CPSFUNC_SET_RESULT, in order
        bool stored;
    };
    const Case cases[] = {
        {"reset only", {0}, {0}, false},
        {"nothing reported", {}, {1}, true},
        {"applied then reset", {1, 0}, {1, 1}, true},
        {"applied", {1}, {1, 1}, true},
    };
    for (const Case& c : cases) {
        ui.script(1, 0, reinterpret_cast<void*>(0x1A57));
        // Calls and buffer are reset each round, so the results belong to this case alone.
        sheet_.calls.clear();
        out_ = kUntouched;
        PROPSHEETUI_INFO info = request(PROPSHEETUI_REASON_INIT, &documentHeader_);
        ASSERT_EQ(document_(&info, 0), 1) << c.name;
        EXPECT_EQ(sheet_.of(CPSFUNC_ADD_HPROPSHEETPAGE).size(), 1u) << c.name;
        for (int32_t report : c.reports)
            ui.tell(report);
        // Taken before DESTROY, to tell a store made by the apply from one made on closing.
        const bool storedEarly = out_ != kUntouched;
        PROPSHEETUI_INFO destroy = request(PROPSHEETUI_REASON_DESTROY, &documentHeader_);
        destroy.UserData = info.UserData;
        EXPECT_EQ(document_(&destroy, 0), 1) << c.name;
        EXPECT_EQ(results(), c.results) << c.name;
        // The request's Result must agree with the last value given to the library.
        EXPECT_EQ(destroy.Result, static_cast<ULONG_PTR>(c.results.back())) << c.name;
        EXPECT_EQ(out_ != kUntouched, c.stored) << c.name;
        if (c.stored) {
            EXPECT_TRUE(isSound(out_)) << c.name;
        }
        // An apply stores at once.
        EXPECT_EQ(storedEarly, c.reports.size() > 0 && c.reports[0] == 1) << c.name;
        EXPECT_EQ(ui.report().destroyCalls, 1) << c.name;
    }
}

TEST_F(PropertySheetEntryTest, ACallersRecordBecomesTheSheetsHooks) {
    CallerRecord caller;
    // Context first, then the two hooks. The context is the whole record, as onApplied and onStore
    // expect.
    caller.hooks = {&caller, &onApplied, &onStore};
    PROPSHEETUI_INFO info = request(PROPSHEETUI_REASON_INIT, &documentHeader_);
    // On INIT this field carries the caller's hooks in; on return the module has put its own sheet
    // state there.
    info.UserData = reinterpret_cast<ULONG_PTR>(&caller.hooks);
    ASSERT_EQ(document_(&info, 0), 1);
    EXPECT_NE(info.UserData, reinterpret_cast<ULONG_PTR>(&caller.hooks));
    // A copy: the record may go once the sheet is made.
    caller.hooks = {};
    applyNow();
    applyNow();
    EXPECT_EQ(caller.applied, 2);
    // A document sheet never stores a default.
    EXPECT_EQ(caller.stores, 0);
    PROPSHEETUI_INFO destroy = request(PROPSHEETUI_REASON_DESTROY, &documentHeader_);
    destroy.UserData = info.UserData;
    EXPECT_EQ(document_(&destroy, 0), 1);
}

// The database's model name replaces another one in the printer data, and the device DEVMODE
// then becomes the printer's default, or goes to the caller's hooks when it brought some.
TEST_F(PropertySheetEntryTest, ADeviceSheetStoresTheDefaultOnlyForANewModelName) {
    struct Case {
        const char* name;
        // Written to the printer data after the sheet is opened, so the apply finds it either
        // equal to the database's name or different.
        const wchar_t* storedModel;
        bool withHooks;
        // Whether the printer's default DEVMODE must change. With the caller's hooks present it
        // stays as it is and the hook gets the DEVMODE instead.
        bool printerDefault;
        int hookStores;
    };
    const Case cases[] = {
        {"same model", L"QIVS 4536", false, false, 0},
        // The value changed while the sheet was open.
        {"other model", L"QIVS 4530", false, true, 0},
        {"other model, caller hooks", L"QIVS 4530", true, false, 1},
    };
    // Every apply asks the spooler to update the printer's directory entry (level 7).
    platform::faults::Fault counted;
    // The fault point serves as a counter here: firedCount tells how often the spooler was asked
    // to publish.
    counted.count = 0;
    platform::faults::arm("PublishPrinter", counted);
    unsigned applies = 0;
    for (const Case& c : cases) {
        // Every round starts from the database's name, whatever the round before left.
        setModelNameValue(L"QIVS 4536");
        // Read anew for each case, because the second one leaves a changed default behind.
        const Bytes before = printerDevmode();
        CallerRecord caller;
        caller.hooks = {&caller, &onApplied, &onStore};
        PROPSHEETUI_INFO info = request(PROPSHEETUI_REASON_INIT, &deviceHeader_);
        if (c.withHooks)
            info.UserData = reinterpret_cast<ULONG_PTR>(&caller.hooks);
        ASSERT_EQ(device_(&info, 0), 1) << c.name;
        setModelNameValue(c.storedModel);
        applyNow();
        // The count is not reset between cases, so it must grow by exactly one with each apply.
        EXPECT_EQ(platform::faults::firedCount("PublishPrinter"), ++applies) << c.name;
        EXPECT_EQ(modelNameValue(), L"QIVS 4536") << c.name;
        const Bytes after = printerDevmode();
        EXPECT_EQ(after != before, c.printerDefault) << c.name;
        if (c.printerDefault) {
            EXPECT_TRUE(isSound(after)) << c.name;
        }
        EXPECT_EQ(caller.stores, c.hookStores) << c.name;
        if (c.hookStores) {
            EXPECT_TRUE(isSound(caller.stored)) << c.name;
        }
        PROPSHEETUI_INFO destroy = request(PROPSHEETUI_REASON_DESTROY, &deviceHeader_);
        destroy.UserData = info.UserData;
        EXPECT_EQ(device_(&destroy, 0), 1) << c.name;
    }
}

// For direct calls the module keeps the objects of one printer between calls. The tests make one
// merge to fill them, remove the data file, and then see from the answer alone whether a call used
// kept objects (1) or had to load new ones (-1).
class DirectCallTest : public PropertySheetEntryTest {
  protected:
    void SetUp() override {
        PropertySheetEntryTest::SetUp();
        ASSERT_TRUE(sampleprinter::addPrinter(kOtherPrinter, nullptr, L"q8m3z5")) << GetLastError();
        Bytes out(kDrvDevmodeSize, 0xEE);
        // No input and DM_COPY gives a complete DEVMODE of the printer, a valid base for the
        // change below.
        ASSERT_EQ(direct(kPrinterName.c_str(), nullptr, nullptr, out, DM_COPY), 1);
        // An application's change: merging it takes the data layer.
        input_ = out;
        // Changed directly in the bytes, with the checksums left as they were, as a program that
        // knows only the public part would do.
        reinterpret_cast<PDEVMODEW>(input_.data())->dmCopies = 2;
    }
    // The merge of the input, -1 when it fails.
    LONG merge(const wchar_t* printer, HANDLE handle = nullptr) {
        // The output is thrown away; these tests look only at whether the merge succeeds.
        Bytes out(kDrvDevmodeSize, 0xEE);
        return direct(printer, handle, &input_, out, DM_COPY | DM_MODIFY);
    }
    // From here on only kept objects can answer.
    void breakDataLayer() { ASSERT_TRUE(DeleteFileW((driverFolder() + L"QIVSDRV.cfz").c_str())); }

    // A second printer of the same driver, with a folder name of its own, so that only the printer
    // tells the two apart.
    const std::wstring kOtherPrinter = L"Office 4536 B";
    Bytes input_;
};

TEST_F(DirectCallTest, KeepsOnePrinterObjectsOnTheThread) {
    ASSERT_EQ(merge(kPrinterName.c_str()), 1);
    breakDataLayer();
    EXPECT_EQ(merge(kPrinterName.c_str()), 1);
    // This call fails for lack of the data file, yet it has already given up the first printer's
    // objects, so the last merge fails although the same one worked before.
    EXPECT_EQ(merge(kOtherPrinter.c_str()), -1);
    // The other printer's call replaced them.
    EXPECT_EQ(merge(kPrinterName.c_str()), -1);
}

TEST_F(DirectCallTest, AHandleOnlyCallDoesNotTakeObjectsOpenedByName) {
    ASSERT_EQ(merge(kPrinterName.c_str()), 1);
    breakDataLayer();
    HANDLE other = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kOtherPrinter.c_str()), &other, nullptr));
    // The kept objects were opened by name. A call that brings only a handle must not be given
    // them unchecked: here the handle is another printer's, and an answer of 1 would mean the
    // wrong printer's objects were used.
    EXPECT_EQ(merge(nullptr, other), -1);
    ClosePrinter(other);
}

TEST_F(DirectCallTest, AReplacedHandleServesOnlyItsOwnPrinter) {
    HANDLE first = nullptr, again = nullptr, other = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &first, nullptr));
    // A second handle to the same printer, with a different value from the first.
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &again, nullptr));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kOtherPrinter.c_str()), &other, nullptr));
    ASSERT_EQ(merge(nullptr, first), 1);
    breakDataLayer();
    // Succeeds although the handle is not the one the objects were made with: the printer behind
    // it counts, not the handle's value.
    EXPECT_EQ(merge(nullptr, again), 1);
    EXPECT_EQ(merge(nullptr, other), -1);
    // The call for the other printer dropped the kept objects, so the handle that worked two lines
    // above now fails.
    EXPECT_EQ(merge(nullptr, again), -1);
    // Closed only at the end, so that no handle value can be given out again while the test
    // compares them.
    ClosePrinter(first);
    ClosePrinter(again);
    ClosePrinter(other);
}

}  // namespace
}  // namespace interface_test
