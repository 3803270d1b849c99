// The settings text the job controller hands to the render hooks, seen through a recording
// broadcast dispatcher: what a job and a page carry, where the values come from, and the
// failures that keep the event from firing.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DateTime.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/Utf16.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "common/include/HookDispatcherIF.h"
#include "common/include/HookInterface.h"
#include "common/include/RenderHookRecords.h"
#include "driver/gr/mono/qivs/pre/JobController.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"
#include "driver/gr/mono/qivs/pre/tests/ModelWithBroadcast.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalData.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

using graphics_test::GraphicsMachine;
using graphics_test::kPrinterName;

namespace {

// What one event carried. The text is a copy, so it can be read after the controller has returned;
// the two pointers are kept just to compare addresses.
struct Fired {
    std::wstring name;
    std::string text;
    void* pdev;
    void* writer;
};

class RecordingBroadcast : public BroadcastHookIF {
  public:
    void event200() override {}
    void event201() override {}
    // Arguments a to d are the event's name, the event record, the PDEV and the writer. The
    // settings text is copied out during the call, and TRUE tells the controller that the event
    // was handled.
    BOOL event202(const wchar_t* a, void* b, void* c, void* d, void*) override {
        fired.push_back({a, static_cast<RenderEvent_S*>(b)->settingsText, c, d});
        return TRUE;
    }
    std::vector<Fired> fired;
};

// A settings model with only the broadcast dispatcher.
class BroadcastOnlyModel : public MetaDataIF {
  public:
    CapsDBIF* getCapsDB() override { return nullptr; }
    LangDB* getLangDB() override { return nullptr; }
    PaperDB* getPaperDB() override { return nullptr; }
    DeviceDBIF* getDeviceDB() override { return nullptr; }
    HelpDB* getHelpDB() override { return nullptr; }
    MediaTypeDB* getMediaTypeDB() override { return nullptr; }
    FeatureHookIF* getFeatureHook() override { return nullptr; }
    DialogHookIF* getDialogHook() override { return nullptr; }
    // The one getter with something to give. The others return null, so a job run on this model
    // has to do without capabilities, paper and device data.
    BroadcastHookIF* getBroadcastHook() override { return dispatcher; }
    UiEventHookIF* getUiEventHook() override { return nullptr; }
    DriverContext* getContext() override { return nullptr; }
    // Borrowed and changeable: tests set it to null or to another dispatcher before a run.
    BroadcastHookIF* dispatcher = nullptr;
};

// A writer that accepts nothing. It serves as an address to recognise, since the recording
// dispatcher does not write job text.
BOOL noWrite(void*, const char*, ULONG) {
    return FALSE;
}

class JobControllerTest : public GraphicsMachine {
  protected:
    // The base class comes first, because the printer opened below belongs to the machine it sets
    // up.
    void SetUp() override {
        GraphicsMachine::SetUp();
        devmode_ = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        printer_.reset(PrinterHandle::createByName(kPrinterName.c_str(), 0, nullptr));
        ASSERT_NE(printer_, nullptr);
        model_.dispatcher = &broadcast_;
        // Points into devmode_, so a test that gives the vector new contents has to set this
        // pointer again, as the storage may have moved.
        pdev_.bdevmode = devmode_.data();
        pdev_.jobId = 12;
        pdev_.jobName = jobName_;
        pdev_.printerHandle = printer_.get();
        pdev_.metaData = &model_;
    }
    // The printer handle is closed while the machine it belongs to still exists.
    void TearDown() override {
        printer_.reset();
        GraphicsMachine::TearDown();
    }
    // The settings text of the one event fired, parsed (it must be JSON).
    Json::Value firedSettings(const wchar_t* event) {
        EXPECT_EQ(broadcast_.fired.size(), 1u);
        if (broadcast_.fired.size() != 1)
            return Json::Value();
        const Fired& f = broadcast_.fired[0];
        EXPECT_EQ(f.name, event);
        // The hook has to get the caller's own PDEV and writer, not copies of them.
        EXPECT_EQ(f.pdev, &pdev_);
        EXPECT_EQ(f.writer, &writer_);
        Json::Value root;
        std::istringstream in(f.text);
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << f.text;
        return root;
    }
    // Writes under PrinterDriverData through a handle of its own with full access. The value stays
    // for the rest of the test, so later cases see it until it is overwritten.
    void setPrinterDword(const wchar_t* name, DWORD value) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &h, &d));
        ASSERT_EQ(SetPrinterDataExW(h, L"PrinterDriverData", name, REG_DWORD,
                                    reinterpret_cast<BYTE*>(&value), sizeof(value)),
                  ERROR_SUCCESS);
        ClosePrinter(h);
    }
    void setPrinterString(const wchar_t* name, const std::wstring& value) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &h, &d));
        // Converted to 16-bit units with a closing zero, so the size does not depend on the width
        // of wchar_t. For "job.log" that is 8 units, or 16 bytes.
        std::u16string units = Utf16::fromWide(value) + u'\0';
        ASSERT_EQ(SetPrinterDataExW(h, L"PrinterDriverData", name, REG_SZ,
                                    reinterpret_cast<BYTE*>(&units[0]),
                                    static_cast<DWORD>(units.size() * 2)),
                  ERROR_SUCCESS);
        ClosePrinter(h);
    }

    std::vector<BYTE> devmode_;
    // Each accented letter is the single byte 0xE9 here, while the settings text is expected to
    // carry it as the two UTF-8 bytes C3 A9.
    char jobName_[16] = "Report \xe9t\xe9";
    std::unique_ptr<PrinterHandle> printer_;
    RecordingBroadcast broadcast_;
    BroadcastOnlyModel model_;
    RenderTextWriter_S writer_{&noWrite};
    // Zeroed, so pass-through is off unless a test turns it on.
    PDEV pdev_{};
    // Has neither a module nor a lock; the settings model comes from the PDEV.
    JobController controller_{nullptr, nullptr};
};

TEST_F(JobControllerTest, JobTextCarriesDevmodeJobAndDriverSettings) {
    // Changes the DEVMODE in place before the run. Both values have to come back as the same text
    // they were set with.
    setSettings(devmode_, {{L"duplex", L"shortedgetoporleft"}, {L"copies", L"3"}});
    ASSERT_TRUE(controller_.run(&pdev_, JobController::kJobPhase, &writer_));
    const Json::Value s = firedSettings(kRenderEventStartJob);
    EXPECT_EQ(s["duplex"].asString(), "shortedgetoporleft");
    EXPECT_EQ(s["copies"].asString(), "3");
    EXPECT_EQ(s["documentsize"].asString(), "a4");
    EXPECT_TRUE(s.isMember("dmCollate"));
    EXPECT_EQ(s["printjobid"].asString(), "12");
    EXPECT_EQ(s["jobname"].asString(), "Report \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(s["drivername"].asString(), "QIVS 4536 PCL");
    EXPECT_EQ(s["printericonname"].asString(), "Office 4536");
    // No Logging value is set for this printer, so both members are present but empty, in contrast
    // to "off", which needs an explicit 0.
    EXPECT_EQ(s["loggingmode"].asString(), "");
    EXPECT_EQ(s["loggingfilename"].asString(), "");
    EXPECT_FALSE(s.isMember("previewpassthrough"));
}

TEST_F(JobControllerTest, PageTextCarriesOnlyTheDevmodeSettings) {
    // Turned on so that the missing previewpassthrough member below is due to the page phase and
    // not to the switch being off.
    pdev_.settings.passThrough = TRUE;
    ASSERT_TRUE(controller_.run(&pdev_, JobController::kPagePhase, &writer_));
    const Json::Value s = firedSettings(kRenderEventStartPage);
    EXPECT_TRUE(s.isMember("dmCollate"));
    EXPECT_TRUE(s.isMember("documentsize"));
    for (const char* jobOnly :
         {"printjobid", "jobname", "drivername", "loggingmode", "previewpassthrough"})
        EXPECT_FALSE(s.isMember(jobOnly)) << jobOnly;
}

// Each page's text has the settings of the DEVMODE as it is at that page, also when the
// DEVMODE was written in place between pages.
TEST_F(JobControllerTest, EachPageTextFollowsTheDevmodeOfItsPage) {
    // The pages start from copies, because devmode_ itself is overwritten on each round.
    const std::vector<BYTE> original = devmode_;
    std::vector<BYTE> corrupt = devmode_;
    // Overwrites 3000 bytes behind the public DEVMODE fields with one value, which leaves settings
    // the controller cannot read.
    std::fill(corrupt.begin() + 236, corrupt.begin() + 3236, 0xAB);
    std::vector<BYTE> changed = devmode_;
    setSettings(changed, {{L"copies", L"7"}});
    // The order matters: an equal page may reuse earlier work, the changed one must not, the
    // corrupt one must fail in spite of the good page before it, and the last shows that a failure
    // does not spoil the page after it.
    struct Page {
        const std::vector<BYTE>* devmode;
        const char* copies;  // null: the page fails
    } pages[] = {
        {&original, "1"}, {&original, "1"}, {&changed, "7"}, {&corrupt, nullptr}, {&original, "1"}};
    int number = 0;
    for (const Page& page : pages) {
        ++number;
        // Assigning a vector of the same size can reuse its storage, so bdevmode may hold the same
        // address with other contents. A controller that compared just the pointer would then send
        // the text of the page before.
        devmode_ = *page.devmode;
        pdev_.bdevmode = devmode_.data();
        // Also drops the event of the page before, so a page that wrongly fires nothing cannot be
        // checked against an old text.
        broadcast_.fired.clear();
        const BOOL ran = controller_.run(&pdev_, JobController::kPagePhase, &writer_);
        ASSERT_EQ(ran != FALSE, page.copies != nullptr) << "page " << number;
        if (!page.copies)
            continue;
        EXPECT_EQ(firedSettings(kRenderEventStartPage)["copies"].asString(), page.copies)
            << "page " << number;
    }
}

// Each page's text has that page's geometry, resolution and public DEVMODE fields, also when
// only they changed since the page before; a job's text in between changes nothing of that.
TEST_F(JobControllerTest, EachPageTextFollowsTheGeometryAndCollateOfItsPage) {
    const PaperGeometry a4{2100, 2970, 4960, 7016, 4760, 6816, 2015, 2885, 9, 100, 100};
    PaperGeometry wide = a4;
    wide.paperWidthPx = 5000;
    PaperGeometry shifted = a4;
    shifted.offsetY = 120;
    const std::vector<BYTE> original = devmode_;
    std::vector<BYTE> uncollated = devmode_;
    DEVMODEW publicPart;
    // Copied out and back with memcpy, because the bytes of the vector are not a DEVMODEW object.
    // Collate is flipped to the other of 0 and 1, so the two DEVMODEs differ in that one field.
    std::memcpy(&publicPart, uncollated.data(), sizeof(publicPart));
    publicPart.dmCollate = publicPart.dmCollate == 0 ? 1 : 0;
    std::memcpy(uncollated.data(), &publicPart, sizeof(publicPart));
    // From page to page mostly one input changes: width, offset, resolution, then collate. The job
    // phase in seventh place uses other values on purpose; the page after it repeats the sixth and
    // must show its values again, not those of the job.
    struct Page {
        int phase;
        const PaperGeometry* paper;
        WORD resolution;
        const std::vector<BYTE>* devmode;
    } pages[] = {
        {JobController::kPagePhase, &a4, 600, &original},
        {JobController::kPagePhase, &a4, 600, &original},
        {JobController::kPagePhase, &wide, 600, &original},
        {JobController::kPagePhase, &shifted, 600, &original},
        {JobController::kPagePhase, &shifted, 1200, &original},
        {JobController::kPagePhase, &shifted, 1200, &uncollated},
        {JobController::kJobPhase, &a4, 600, &original},
        {JobController::kPagePhase, &shifted, 1200, &uncollated},
        {JobController::kPagePhase, &a4, 600, &original},
    };
    int number = 0;
    for (const Page& page : pages) {
        ++number;
        devmode_ = *page.devmode;
        pdev_.bdevmode = devmode_.data();
        pdev_.paper = *page.paper;
        pdev_.settings.resolution = page.resolution;
        broadcast_.fired.clear();
        ASSERT_TRUE(controller_.run(&pdev_, page.phase, &writer_)) << "page " << number;
        // A job's text is not checked here. It runs for what it might leave behind in the
        // controller.
        if (page.phase != JobController::kPagePhase)
            continue;
        const Json::Value s = firedSettings(kRenderEventStartPage);
        // Reads the expected collate value from the DEVMODE just used, so publicPart no longer
        // holds the flipped copy built above.
        std::memcpy(&publicPart, devmode_.data(), sizeof(publicPart));
        EXPECT_EQ(s["paperwidthdot"].asString(), std::to_string(page.paper->paperWidthPx))
            << "page " << number;
        EXPECT_EQ(s["printoffsetydot"].asString(), std::to_string(page.paper->offsetY))
            << "page " << number;
        EXPECT_EQ(s["deviceresolution"].asString(), std::to_string(page.resolution))
            << "page " << number;
        EXPECT_EQ(s["dmCollate"].asString(), std::to_string(publicPart.dmCollate))
            << "page " << number;
        // The job phase in between must not leave its own members in a later page's text.
        EXPECT_FALSE(s.isMember("printjobid")) << "page " << number;
    }
}

TEST_F(JobControllerTest, PassThroughAndLoggingSwitches) {
    // The order of the cases counts, because printer values stay once written. The first needs
    // LogFileName to be unset to show the default name. In the last the name is still job.log, yet
    // the file member is empty, since 7 is neither on nor off.
    struct Case {
        DWORD logging;
        const wchar_t* fileName;  // null: not set
        const char* mode;
        const char* file;
    } cases[] = {
        {1, nullptr, "on", "CoreDrvLog.log"},
        {1, L"job.log", "on", "job.log"},
        {0, L"job.log", "off", ""},
        {7, nullptr, "", ""},
    };
    // Applies to each case below; this switch is independent of the logging value.
    pdev_.settings.passThrough = TRUE;
    for (const Case& c : cases) {
        setPrinterDword(L"Logging", c.logging);
        if (c.fileName)
            setPrinterString(L"LogFileName", c.fileName);
        broadcast_.fired.clear();
        ASSERT_TRUE(controller_.run(&pdev_, JobController::kJobPhase, &writer_));
        const Json::Value s = firedSettings(kRenderEventStartJob);
        EXPECT_EQ(s["loggingmode"].asString(), c.mode) << c.logging;
        EXPECT_EQ(s["loggingfilename"].asString(), c.file) << c.logging;
        EXPECT_EQ(s["previewpassthrough"].asString(), "on");
    }
}

TEST_F(JobControllerTest, NoEventWithoutDevmodeSettingsOrDispatcher) {
    // A valid dispatcher is in place for the first three calls, so they fail for want of readable
    // settings, a DEVMODE or a PDEV.
    std::vector<BYTE> corrupt = devmode_;
    std::fill(corrupt.begin() + 236, corrupt.begin() + 3236, 0xAB);
    pdev_.bdevmode = corrupt.data();
    EXPECT_FALSE(controller_.run(&pdev_, JobController::kJobPhase, &writer_));
    pdev_.bdevmode = nullptr;
    EXPECT_FALSE(controller_.run(&pdev_, JobController::kPagePhase, &writer_));
    EXPECT_FALSE(controller_.run(nullptr, JobController::kPagePhase, &writer_));
    pdev_.bdevmode = devmode_.data();
    // Has not run before, so it meets the model for the first time when that has no dispatcher to
    // give.
    JobController fresh(nullptr, nullptr);
    model_.dispatcher = nullptr;
    EXPECT_FALSE(fresh.run(&pdev_, JobController::kJobPhase, &writer_));
    // None of the four failed runs above reached the dispatcher. The empty list also means that
    // the run below needs no clearing first.
    EXPECT_TRUE(broadcast_.fired.empty());
    // A job without a job name still fires, without the member.
    model_.dispatcher = &broadcast_;
    pdev_.jobName = nullptr;
    ASSERT_TRUE(fresh.run(&pdev_, JobController::kJobPhase, &writer_));
    EXPECT_FALSE(firedSettings(kRenderEventStartJob).isMember("jobname"));
}

}  // namespace

namespace {

// Hands event 202 to the maker's render hook module, loaded as the hook loader loads it.
class RenderHookBroadcast : public BroadcastHookIF {
  public:
    // Stops early if the module lacks an entry point or gives no function list. event_ then stays
    // null, ready() is false, and the test ends before it sends an event.
    RenderHookBroadcast() {
        // Makes a Windows path of a host path: the root becomes drive Z: and each slash a
        // backslash, so /build/hook.dll turns into Z:\build\hook.dll.
        std::wstring path = L"Z:";
        for (char c : std::string(QIVS_RENDERHOOK_MODULE))
            path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
        module_ = LoadLibraryW(path.c_str());
        // GetProcAddress returns a general function pointer; going through void* gives it the real
        // signature without a direct cast between unrelated function types.
        auto activate = reinterpret_cast<ActivateHookProc>(
            reinterpret_cast<void*>(GetProcAddress(module_, "ActivateHook")));
        auto list = reinterpret_cast<GetEventHookFuncListProc>(
            reinterpret_cast<void*>(GetProcAddress(module_, "GetEventHookFuncList")));
        EventHookFuncList table{};
        if (!activate || !list || !list(0, &table))
            return;
        // The handle belongs to this object. It goes into each event and back to the module in the
        // destructor.
        hook_ = activate(nullptr, nullptr, nullptr, nullptr, L"renderhook", L"", nullptr);
        // The table lists functions by event number, so the handler is found by its number and not
        // by its position.
        for (int32_t i = 0; i < table.count; ++i)
            if (table.entries[i].eventId == kHookRenderEvent)
                event_ = reinterpret_cast<HookEvent202>(table.entries[i].function);
    }
    // The module gets its handle back before it is unloaded, because the code that releases the
    // handle is in the module itself.
    ~RenderHookBroadcast() override {
        auto inactivate = reinterpret_cast<InActivateHookProc>(
            reinterpret_cast<void*>(GetProcAddress(module_, "InActivateHook")));
        if (inactivate)
            inactivate(hook_);
        FreeLibrary(module_);
    }
    bool ready() const { return event_ != nullptr; }
    void event200() override {}
    void event201() override {}
    // Keeps the settings text and then passes the same event on, so a test can compare what went
    // into the hook with the job text that came out. The hook's status is not looked at: TRUE just
    // says that the event was delivered.
    BOOL event202(const wchar_t* a, void* b, void* c, void* d, void* e) override {
        settingsText = static_cast<RenderEvent_S*>(b)->settingsText;
        int32_t status = kHookStatusNotDone;
        event_(hook_, a, b, c, d, e, &status);
        return TRUE;
    }
    std::string settingsText;

  private:
    HMODULE module_ = nullptr;
    HookHandle hook_ = nullptr;
    HookEvent202 event_ = nullptr;
};

// A global, because the writer is a plain function that ignores its first argument and so has no
// object to store the text in.
std::string g_jobText;

// Replaces what was there, so after several writes the last one remains. The text is taken by its
// length and needs no closing zero.
BOOL keepJobText(void*, const char* text, ULONG length) {
    g_jobText.assign(text, length);
    return TRUE;
}

// A value set in the DEVMODE reaches the settings text, and the job text where the setting
// has a job-language variable.
TEST_F(JobControllerTest, DevmodeValuesReachTheSettingsAndJobText) {
    // Job-language values are often not the setting's own words: "dualleft" becomes LEFT2,
    // "internaltray" becomes INNER, and any number of punch holes must not be expected in the
    // line, as "3holes" gives just ON. Duplex appears with different variables depending on its
    // value.
    struct Case {
        const wchar_t* feature;
        const wchar_t* value;
        const char* line;  // empty: no job-language variable
    } cases[] = {
        {L"copies", L"5", "@PJL SET COPIES = 5"},
        {L"collate", L"off", "@PJL SET COLLATE = OFF"},
        {L"duplex", L"off", "@PJL SET DUPLEX = OFF"},
        {L"duplex", L"longedgerightortop", "@PJL SET BINDING = RIGHT"},
        {L"duplex", L"shortedgetoporleft", "@PJL SET BINDING = TOP"},
        {L"documentsize", L"a3", "@PJL SET PAPER = A3"},
        {L"documentsize", L"letter", "@PJL SET PAPER = LETTER"},
        {L"orientation", L"landscape", ""},  // the page text's
        {L"standardpages_inputtray", L"tray3", "@PJL SET TRAY = TRAY3"},
        {L"standardpages_mediatype", L"recycled", "@PJL SET MEDIATYPE = RECYCLED"},
        {L"resolution", L"1200x1200dpi", "@PJL SET DSTRESOLUTIONW = 1200"},
        {L"staple", L"dualleft", "@PJL SET STAPLE = LEFT2"},
        {L"punch", L"3holes", "@PJL SET PUNCH = ON"},
        {L"outputtray", L"internaltray", "@PJL SET OUTBIN = INNER"},
        {L"usercode", L"8812", "@PJL SET USERCODE = \"8812\""},
        {L"jobcode", L"PRJ-7", "@PJL COMMENT JOBCODE = \"PRJ-7\""},
        {L"tonersaving", L"on", ""},
        {L"printquality", L"photo", ""},
        {L"layout", L"1pagepersheet", ""},
    };
    RenderHookBroadcast renderHook;
    // Stops here if the module could not be used; the event function would otherwise be called
    // through a null pointer.
    ASSERT_TRUE(renderHook.ready());
    model_.dispatcher = &renderHook;
    RenderTextWriter_S writer{&keepJobText};
    const std::string jobName = "@PJL SET JOBNAME = \"Report \xc3\xa9t\xc3\xa9\"\r\n";
    for (const Case& c : cases) {
        // A new DEVMODE and a new controller for each case, so the one feature set below is the
        // difference from the sample and nothing carries over from the case before.
        std::vector<BYTE> dm = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        setSettings(dm, {{c.feature, c.value}});
        pdev_.bdevmode = dm.data();
        // Cleared so that a run which writes nothing cannot be matched against the text of the
        // previous case.
        g_jobText.clear();
        JobController controller(nullptr, nullptr);
        ASSERT_TRUE(controller.run(&pdev_, JobController::kJobPhase, &writer));
        Json::Value s;
        std::istringstream in(renderHook.settingsText);
        std::string errors;
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &s, &errors));
        // Narrows the wide strings character by character, which is correct because the names and
        // values in the table are plain ASCII.
        std::string name(c.feature, c.feature + std::wcslen(c.feature));
        std::string value(c.value, c.value + std::wcslen(c.value));
        EXPECT_EQ(s[name].asString(), value) << name;
        if (*c.line) {
            // The line end is part of the search, so a value must match to its end: "COPIES = 5"
            // is not found in "COPIES = 50".
            EXPECT_NE(g_jobText.find(std::string(c.line) + "\r\n"), std::string::npos)
                << name << "=" << value << "\n"
                << g_jobText;
        }
        // The job name does not depend on the feature under test and has to be there in each case,
        // with its accented letters as UTF-8.
        EXPECT_NE(g_jobText.find(jobName), std::string::npos) << g_jobText;
    }
}

}  // namespace

namespace {

// The job controller of the installed module over the printer's own settings model and
// personal data, as DrvStartPage runs it.
class JobSettingsTest : public JobControllerTest {
  protected:
    // The steps depend on one another: the base class opens the printer, the lock is initialised
    // before it is handed out, and the settings model and the personal data are created from the
    // module. The PDEV is switched from the base's bare model to the full one at the end.
    void SetUp() override {
        JobControllerTest::SetUp();
        lock_.initialize();
        module_ = loadModule();
        ASSERT_NE(module_, nullptr);
        settingsModel_.reset(MetaData::create(module_, &lock_, printer_.get(), &context_, nullptr));
        ASSERT_NE(settingsModel_, nullptr);
        // Wraps the printer's real settings model but answers with the recording dispatcher, so
        // the settings are genuine and the events still end up in the test.
        recording_ = std::make_unique<ModelWithBroadcast>(settingsModel_.get(), &broadcast_);
        translator_.reset(Encrypt::create(module_));
        personal_.reset(PersonalData::create(module_, &lock_, translator_.get(), &context_,
                                             graphics_test::kDriverName, L"g7k2p1", kPrinterName));
        ASSERT_NE(personal_, nullptr);
        pdev_.metaData = recording_.get();
        pdev_.personalData = personal_.get();
        jobController_ = std::make_unique<JobController>(module_, &lock_);
    }
    // Objects go before those they were given: the controller first, the personal data before its
    // translator, and the wrapper before the model inside it. The printer and the machine follow
    // in the base class.
    void TearDown() override {
        jobController_.reset();
        personal_.reset();
        recording_.reset();
        settingsModel_.reset();
        translator_.reset();
        JobControllerTest::TearDown();
    }
    // Runs a complete job each time on the same controller, so calls in a row act like successive
    // jobs in one process. Old events are cleared first, as firedSettings accepts just one.
    Json::Value jobSettings() {
        broadcast_.fired.clear();
        EXPECT_TRUE(jobController_->run(&pdev_, JobController::kJobPhase, &writer_));
        return firedSettings(kRenderEventStartJob);
    }
    // Changes made through this reach the next job, because the wrapper in the PDEV stands over
    // the same settings model.
    CapsDBIF* caps() { return settingsModel_->getCapsDB(); }
    // The plug-in repository with the render hook and the given files.
    void writeRepository(const std::vector<std::pair<std::string, std::string>>& files) {
        testsupport::ZipBuilder zip;
        zip.file("renderhook.dll", platform::testing::readFile(QIVS_RENDERHOOK_MODULE),
                 testsupport::ZipMethod::Stored);
        for (const auto& [name, bytes] : files)
            zip.file(name, bytes);
        ASSERT_TRUE(zip.write(platform::hostPath(driverFolder() + L"plugins.dlz")));
    }
    // The job's job-code document as the printer interface module stores it for the job.
    void storeJobCode(const std::string& json) {
        std::vector<BYTE> block;
        ASSERT_TRUE(compressBlock(json.data(), static_cast<DWORD>(json.size()), &block));
        ASSERT_TRUE(personal_->writeJobCode(block, std::to_wstring(pdev_.jobId)));
    }

    CriticalSectionLock lock_;
    DriverContext context_{22};
    HMODULE module_ = nullptr;
    std::unique_ptr<MetaDataIF> settingsModel_;
    std::unique_ptr<ModelWithBroadcast> recording_;
    std::unique_ptr<Encrypt> translator_;
    std::unique_ptr<PersonalData> personal_;
    std::unique_ptr<JobController> jobController_;
};

TEST_F(JobSettingsTest, AJobOfTheSampleModelCarriesEveryGroupOfSettings) {
    // Gives the job codes something to send, so the group is checked with a known value and not
    // just for its presence.
    ASSERT_TRUE(caps()->setItemCurrentValue(L"usercode", L"8812", 1));
    const Json::Value s = jobSettings();
    // Collects the names of the members that did arrive, so a failed check shows the whole list.
    std::string text;
    for (const std::string& name : s.getMemberNames())
        text += name + " ";
    // One row for each source of settings, so a failure tells which source was left out of the
    // text.
    const struct {
        const char* source;
        std::vector<const char*> members;
    } groups[] = {
        {"DEVMODE", {"documentsize", "orientation", "resolution", "dmCollate"}},
        {"registry", {"memory", "papersettings_papersize", "printjobid"}},
        {"job codes", {"usercode"}},
        {"job and driver", {"jobname", "drivername", "printericonname", "driverfilename"}},
        {"capabilities", {"colorspec", "controllerplatformtype"}},
        {"logging", {"loggingmode", "loggingfilename"}},
    };
    for (const auto& group : groups)
        for (const char* member : group.members)
            EXPECT_TRUE(s.isMember(member)) << group.source << ": " << member << " in " << text;
    EXPECT_EQ(s["driverfilename"].asString(), "qivsgr.dll");
    EXPECT_EQ(s["usercode"].asString(), "8812");
    EXPECT_EQ(s["printjobid"].asString(), "12");
}

// The stored job code of the job goes on unchanged while pop-ups are on (the switch the
// printer's installation writes); otherwise the job's own job codes go on, after the stored
// ones were applied when the user is known by the Windows login name.
TEST_F(JobSettingsTest, TheJobCodesFollowThePopupSwitchAndTheLoginKind) {
    // The two codes tell the sources apart: 4711 is in the stored document, 8812 is the job's own.
    // In the fourth case the stored code is applied over the job's own first, so 4711 comes out
    // although no switch is on.
    struct Case {
        const wchar_t* popupValue;  // null: neither is 0 or 1
        DWORD popup;
        const wchar_t* useridType;
        const char* usercode;
        const char* what;
    } cases[] = {
        {L"gr_scope::EnablePopup", 1, L"", "4711", "pop-ups on"},
        {L"gr_scope::EnablePopup", 0, L"", "8812", "pop-ups off"},
        {L"EnablePopup", 1, L"", "8812", "unscoped switch on (not the one installation writes)"},
        {nullptr, 0, L"windowsloginname", "4711", "no switch, Windows login name"},
        {nullptr, 0, L"usercode", "8812", "no switch, user code"},
    };
    for (const Case& c : cases) {
        // Printer values outlive a case, so both switches go back to 7, which counts as not set,
        // before the one under test is written.
        setPrinterDword(L"gr_scope::EnablePopup", 7);
        setPrinterDword(L"EnablePopup", 7);
        if (c.popupValue)
            setPrinterDword(c.popupValue, c.popup);
        std::vector<BYTE> dm = devmode_;
        setSettings(dm, {{L"userid_type", c.useridType}});
        pdev_.bdevmode = dm.data();
        // Set again for each case, because a job that applies the stored codes may change the
        // current value.
        ASSERT_TRUE(caps()->setItemCurrentValue(L"usercode", L"8812", 1));
        storeJobCode("{\"usercode\":\"4711\"}");
        EXPECT_EQ(jobSettings()["usercode"].asString(), c.usercode) << c.what;
    }
}

TEST_F(JobSettingsTest, OnlyDataFilesThatExistAreNamed) {
    // Three places are covered: two entries inside the archive and, below, a file in the driver
    // folder that the ini file names. The archive entries have to be extracted before their paths
    // can be given.
    writeRepository({{"jimondata/QIVS 4536/jimondata.json", "{}"},
                     {"colorprofile/QIVS 4536/redandblack.qcm", "profile"}});
    platform::testing::writeFile(platform::hostPath(driverFolder() + L"vivid.dat"), "table");
    ASSERT_TRUE(WritePrivateProfileStringW(L"gr_scope", L"CLPVivid_FileName", L"vivid.dat",
                                           (driverFolder() + L"qivscl.ini").c_str()));
    // The ini file names this one too, but it is never created, so the entry in the ini file alone
    // must not bring its path into the text.
    ASSERT_TRUE(WritePrivateProfileStringW(L"gr_scope", L"CLPTone_FileName", L"missing.dat",
                                           (driverFolder() + L"qivscl.ini").c_str()));
    const Json::Value s = jobSettings();
    for (const char* key :
         {"pdcc_pattern_filepath", "limitcolor_redandblack_filepath", "pcp_vivid_filepath"}) {
        ASSERT_TRUE(s.isMember(key)) << key;
        const std::wstring path = StringUtil::utf8ToWide(s[key].asString());
        // The path is opened to the test as the hook would see it, converted back from UTF-8, and
        // has to lead to an existing file.
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << key;
    }
    // Absent altogether, not present with an empty path.
    for (const char* key : {"dither_filepath", "pcp_tone_filepath", "pcp_charvivid_filepath",
                            "limitcolor_blackandred_filepath"})
        EXPECT_FALSE(s.isMember(key)) << key;
}

// Each job asks the repository as it is then: an entry the archive gained is extracted and
// named, and a copy left from an archive that no longer holds the entry is not.
TEST_F(JobSettingsTest, DataFilesFollowTheRepositoryFromJobToJob) {
    // Archive 2 appears twice: the first time the entry has to be extracted, the second time the
    // copy is already there. Archive 3 then lacks the entry while the old copy is still on disk,
    // and the copy alone must not be enough.
    struct Step {
        int archive;  // a new number writes the archive again, with a time of its own
        bool holdsDither;
        const char* what;
    } steps[] = {
        {1, false, "the archive lacks it"},
        {2, true, "added to the archive"},
        {2, true, "its copy is in place"},
        {3, false, "gone from the archive, its copy left behind"},
    };
    using Files = std::vector<std::pair<std::string, std::string>>;
    const Files dither{{"dither/QIVS 4536/dither.dat", "table"}};
    const std::wstring archive = driverFolder() + L"plugins.dlz";
    int written = 0;
    std::wstring copy;
    for (const Step& step : steps) {
        // Left alone when the number repeats, so that its time stays the same and the copy from
        // the job before still belongs to it.
        if (step.archive != written) {
            writeRepository(step.holdsDither ? dither : Files{});
            DateTime t = StorageFileAccess::getFileTimeOf(archive);
            // Archives written within the same second would have equal times. Adding 10 seconds
            // per number sets them apart, and the remainder keeps the field below 60: written at
            // second 45, the numbers 1, 2 and 3 give 55, 5 and 15.
            t.second = static_cast<uint16_t>((t.second + 10 * step.archive) % 60);
            ASSERT_TRUE(StorageFileAccess::setFileTime(archive, t));
            written = step.archive;
        }
        // The same controller serves the whole loop, so an answer it remembered from an earlier
        // job would show here.
        const Json::Value s = jobSettings();
        ASSERT_EQ(s.isMember("dither_filepath"), step.holdsDither) << step.what;
        if (!step.holdsDither)
            continue;
        // Kept beyond the loop: the last step names no path, but the check at the end needs the
        // place of the copy left behind.
        copy = StringUtil::utf8ToWide(s["dither_filepath"].asString());
        EXPECT_EQ(platform::testing::readFile(platform::hostPath(copy)), "table") << step.what;
    }
    // A copy carrying the archive's time counts as extracted from it, as the locator has it.
    ASSERT_TRUE(StorageFileAccess::setFileTime(copy, StorageFileAccess::getFileTimeOf(archive)));
    EXPECT_EQ(StringUtil::utf8ToWide(jobSettings()["dither_filepath"].asString()), copy);
}

}  // namespace
