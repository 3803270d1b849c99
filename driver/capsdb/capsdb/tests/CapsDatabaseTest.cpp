// The database object in the test's own process, over the installed module's archive, where
// the refresh state and the host callbacks can be seen; and the log settings beside it.
#include "driver/capsdb/capsdb/CapsDatabase.h"

#include <fstream>

#include "common/include/HookDispatcherIF.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/LogSettings.h"
#include "driver/capsdb/capsdb/ModuleHandle.h"
#include "driver/capsdb/capsdb/tests/CdbModuleFixture.h"
#include "platform/testing/Machine.h"
#include "platform/testing/Recorder.h"

namespace cdbtest {
namespace {

// Runs the database code linked into the test itself. That code has its own module handle, pointed
// at the installed module so that files beside it are found from here too.
class CapsDatabaseTest : public CdbModuleTest {
  protected:
    void SetUp() override {
        CdbModuleTest::SetUp();
        // A fatal assertion in the base SetUp ends that function alone, so without this check the
        // next line could run with no module loaded.
        ASSERT_FALSE(HasFatalFailure());
        setModuleHandle(cdb->handle());
    }
    void TearDown() override {
        setModuleHandle(nullptr);
        CdbModuleTest::TearDown();
    }

    // Hooks must outlive the returned object, because its destruction still sends them events. A
    // failed initialize is reported but does not stop the test, and the object comes back either
    // way.
    std::unique_ptr<CapsDatabase> initialized(FeatureHookIF* hooks = nullptr) {
        auto database = std::make_unique<CapsDatabase>();
        const PrinterInfoAdapter adapter(&info, L"alice");
        EXPECT_TRUE(database->initialize(sampleprinter::kSampleModel, &data, adapter, L"alice",
                                         false, 0, hooks));
        return database;
    }

    static void writeLogSettings(const std::string& content) {
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the next read. Binary mode keeps the line ends as they were passed.
        std::ofstream(platform::hostPath(besideModule(L"zelp_core_log.ini")), std::ios::binary)
            << content;
    }
    static int logMessages() {
        int count = 0;
        for (const std::wstring& line : platform::recordedDebugOutput()) {
            // Adds 1 for an exact match and 0 otherwise. Nothing is cleared here, so the expected
            // counts within one test are running totals.
            count += line == L"log setting file cannot read.";
        }
        return count;
    }
};

TEST_F(CapsDatabaseTest, AForcedSetRefreshesAtTheNextQueryAnOrdinarySetAtOnce) {
    std::unique_ptr<CapsDatabase> database = initialized();
    ASSERT_TRUE(database->isRefreshed());
    EXPECT_EQ(database->setItemCurrentValue(L"orientation", L"landscape", 0), 1);
    EXPECT_TRUE(database->isRefreshed());
    // Mode 1 stores the value but leaves the model unrefreshed, while after mode 0 above the
    // refresh was done by the time the call returned.
    EXPECT_EQ(database->setItemCurrentValue(L"collate", L"off", 1), 1);
    EXPECT_FALSE(database->isRefreshed());
    // Static information and the host's value reader do not refresh.
    database->getItemStaticInfo(L"collate");
    wchar_t* value = CapsDatabase::hostGetValue(database.get(), L"collate");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, L"off");
    cdb->ReleaseStream(value);
    EXPECT_FALSE(database->isRefreshed());
    ASSERT_NE(database->getItemInfo(L"orientation"), nullptr);
    EXPECT_TRUE(database->isRefreshed());
    // A refused value changes nothing.
    EXPECT_EQ(database->setItemCurrentValue(L"collate", L"sideways", 1), 0);
    EXPECT_TRUE(database->isRefreshed());
}

TEST_F(CapsDatabaseTest, TheHostValueReaderAnswersNullForUnknownNames) {
    std::unique_ptr<CapsDatabase> database = initialized();
    EXPECT_EQ(CapsDatabase::hostGetValue(database.get(), L"nosuchitem"), nullptr);
    EXPECT_EQ(CapsDatabase::hostGetValue(database.get(), nullptr), nullptr);
    EXPECT_EQ(CapsDatabase::hostGetValue(nullptr, L"orientation"), nullptr);
}

// A paper database callback that reads a value back through the callbacks it is given.
struct PaperHost {
    std::wstring seen;
    static PaperDB* paper(void* context, LPCWSTR, const HostCallbacks* callbacks) {
        LPWSTR value = callbacks->getValue(callbacks->context, L"orientation");
        static_cast<PaperHost*>(context)->seen = value ? value : L"<null>";
        callbacks->release(value);
        // The context's own address serves as the opaque result, which lets the test compare
        // pointers without a real paper database.
        return reinterpret_cast<PaperDB*>(context);
    }
};

TEST_F(CapsDatabaseTest, ThePaperDatabaseReadsValuesBackDuringItsCall) {
    std::unique_ptr<CapsDatabase> database = initialized();
    PaperHost paperHost;
    CDB_PrinterInfoAccess_S block{};
    block.context = &paperHost;
    block.getPaperDB = &PaperHost::paper;
    const PrinterInfoAdapter adapter(&block);
    EXPECT_EQ(adapter.getPaperDB(L"QIVS 4536", database.get()),
              reinterpret_cast<PaperDB*>(&paperHost));
    EXPECT_EQ(paperHost.seen, L"portrait");
    // Without a database, or with an adapter that has no callback block, the answer is null.
    EXPECT_EQ(adapter.getPaperDB(L"QIVS 4536", nullptr), nullptr);
    EXPECT_EQ(PrinterInfoAdapter().getPaperDB(L"QIVS 4536", database.get()), nullptr);
}

// A dispatcher of two hook modules that records the events it is sent.
class RecordingHooks : public FeatureHookIF {
  public:
    HookModuleName_S* listModules() override {
        // The nodes are members of this object, so freeing the list has only to be recorded. The
        // casts are needed because the name field is not const.
        second_ = {const_cast<wchar_t*>(L"hookb"), nullptr};
        first_ = {const_cast<wchar_t*>(L"hooka"), &second_};
        return &first_;
    }
    void freeModuleList(HookModuleName_S* list) override {
        events.push_back(list ? L"free" : L"?");
    }
    void event100(const wchar_t* module, const void*) override { log(L"100", module); }
    void event101(const wchar_t* module) override { log(L"101", module); }
    // The comma expression logs first and then returns null, an empty feature list that must still
    // come back through event107.
    void* event102(const wchar_t* module) override { return log(L"102", module), nullptr; }
    int32_t event103(const wchar_t* module, const wchar_t*, const wchar_t*) override {
        return log(L"103", module), 0;
    }
    void* event104(const wchar_t* module, const wchar_t*) override {
        return log(L"104", module), nullptr;
    }
    void event105(const wchar_t* module, const wchar_t*, int32_t*) override { log(L"105", module); }
    void event106(const wchar_t* module, const void*) override { log(L"106", module); }
    void event107(const wchar_t* module, void*) override { log(L"107", module); }

    std::vector<std::wstring> events;

  private:
    void log(const wchar_t* event, const wchar_t* module) {
        events.push_back(std::wstring(event) + L":" + module);
    }
    HookModuleName_S first_{};
    HookModuleName_S second_{};
};

TEST_F(CapsDatabaseTest, HookModulesAreAllInitialisedBeforeTheirFeaturesAreListed) {
    RecordingHooks hooks;
    // Destroying the database at once makes the closing 101 events part of the recording before it
    // is compared.
    initialized(&hooks).reset();
    // Every list is handed back, also an empty one; every module is reset when the object goes.
    EXPECT_EQ(hooks.events, (std::vector<std::wstring>{L"free", L"100:hooka", L"100:hookb",
                                                       L"102:hooka", L"107:hooka", L"102:hookb",
                                                       L"107:hookb", L"101:hooka", L"101:hookb"}));
}

TEST_F(CapsDatabaseTest, LogSettingsKeepWhatWasReadBeforeABadValue) {
    // Reading stops at the bad level: target is already 3, level stays 0, and output=1 further
    // down is not taken, so output is 0 too. The call still returns true and logs one message.
    writeLogSettings("[zelp]\r\ntarget=3\r\nlevel=high\r\noutput=1\r\n");
    LogSettings settings;
    EXPECT_TRUE(settings.read());
    EXPECT_EQ(settings.target, 3);
    EXPECT_EQ(settings.level, 0);
    EXPECT_EQ(settings.output, 0);
    EXPECT_EQ(logMessages(), 1);

    writeLogSettings("[zelp]\r\ntarget=1\r\nlevel=2\r\noutput=-3\r\n");
    LogSettings complete;
    EXPECT_TRUE(complete.read());
    EXPECT_EQ(complete.output, -3);
    EXPECT_EQ(complete.filename, L"c:\\zelp_core.log");

    DeleteFileW(besideModule(L"zelp_core_log.ini").c_str());
    LogSettings missing;
    // Preset values show what a missing file overwrites: target goes from 7 to 0, while the
    // filename is kept. No message is added, so the count stays at 1.
    missing.target = 7;
    missing.filename = L"d:\\kept.log";
    EXPECT_TRUE(missing.read());
    EXPECT_EQ(missing.target, 0) << "without the file every value is its fallback";
    EXPECT_EQ(missing.filename, L"d:\\kept.log");
    EXPECT_EQ(logMessages(), 1);
    writeLogSettings("[zelp]\r\ntarget=x\r\n");
    EXPECT_TRUE(LogSettings().read());
    EXPECT_EQ(logMessages(), 2) << "a file that appears is read";

    // With no module handle there is no place to look for the settings, and here read answers
    // false.
    setModuleHandle(nullptr);
    EXPECT_FALSE(LogSettings().read());
}

TEST_F(CapsDatabaseTest, ABadLevelGivesTheMessageOncePerCreationAndTheModuleStillWorks) {
    // The trailing x makes the whole of 12x a bad number; it is not read as 12. Creation still
    // succeeds, and the second object brings a second message.
    writeLogSettings("[zelp]\r\nlevel=12x\r\n");
    EXPECT_NE(create(), nullptr);
    EXPECT_EQ(logMessages(), 1);
    EXPECT_NE(create(), nullptr);
    EXPECT_EQ(logMessages(), 2);
}

TEST_F(CapsDatabaseTest, StoredCustomMediaTypesRenameTheirOptions) {
    // Three groups of four lines, with the option name second and its new text third. The middle
    // group has an empty option name and must not shift the group after it.
    const std::wstring stored =
        L"plain\n+custom1\nMy Paper\n3\n\n\nskipped\n2\nthick\n+custom2\nHeavy\n 4\n";
    std::vector<BYTE> bytes;
    // Widens by hand to two bytes per character, low byte first, since wchar_t can be larger than
    // the stored units. This suits ASCII text, where the high byte is 0.
    for (wchar_t c : stored) {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(0);
    }
    ASSERT_TRUE(data.write(data.context, L"CDB_CUSTOM_MEDIA_TYPE", bytes.data(),
                           static_cast<DWORD>(bytes.size())));
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(text(cdb->GetDisplayString(object, L"standardpages_mediatype", L"+custom1")),
              L"My Paper");
    EXPECT_EQ(text(cdb->GetDisplayString(object, L"standardpages_mediatype", L"+custom2")),
              L"Heavy");
}

}  // namespace
}  // namespace cdbtest
