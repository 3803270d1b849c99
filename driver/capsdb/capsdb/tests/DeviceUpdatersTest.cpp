// The device-information updaters against the stand-in device libraries: DeviceUpdater over
// the device-communication library beside the module, ManagementUpdater (through the proxy
// and the management query) over the device-management library found by name.
#include "driver/capsdb/capsdb/DeviceUpdater.h"

#include <gtest/gtest.h>

#include "driver/capsdb/capsdb/DeviceUpdaterProxy.h"
#include "driver/capsdb/capsdb/ManagementDll.h"
#include "driver/capsdb/capsdb/ManagementQuery.h"
#include "driver/capsdb/capsdb/tests/DeviceFixture.h"

namespace {

// Flattens an entry to "tray|paper|feed|media|flag", for example "tray1|a4|lef|plain|1"; empty
// fields keep their bars, as in "kept||||0". Wide characters are narrowed one by one, which suits
// only the ASCII keywords compared here.
std::string describe(const SettingsEntry& e) {
    std::string s;
    for (const std::wstring* w : {&e.tray, &e.paperSize, &e.feedDirection, &e.mediaType})
        s += std::string(w->begin(), w->end()) + "|";
    return s + (e.flag ? "1" : "0");
}

// Keeps the list order, so comparing the results checks the order of the trays as well as their
// contents.
std::vector<std::string> describe(const std::vector<SettingsEntry>& list) {
    std::vector<std::string> out;
    for (const SettingsEntry& e : list)
        out.push_back(describe(e));
    return out;
}

// A device description with the given members over a plain base.
std::string device(const std::string& members) {
    // The extra members follow a comma only when there are some, because a trailing comma would
    // make the JSON invalid.
    return R"({"modelName": "QIVS 4536", "memoryBytes": 268435456, "colorants": 1)" +
           (members.empty() ? std::string() : ", " + members) + "}";
}

}  // namespace

// Fixture for the updater over the device-communication library. A test writes its scenario first
// and then calls open(), so the library is created with that scenario already in place.
class DeviceUpdaterTest : public DeviceFixture {
  protected:
    // Replaces the binding in dll_ and builds an updater over it. Without a code pointer, a local
    // takes the result, so create() is still handed a valid address. An updater from an earlier
    // call should be gone by then, since it was given the raw pointer of the binding that is
    // replaced here; the loops below ensure this by keeping the updater local to one pass.
    std::unique_ptr<DeviceUpdater> open(int32_t* code = nullptr) {
        dll_ = DeviceCommDll::create("QIVS 4536", "public");
        int32_t ignored = 7;
        return DeviceUpdater::create(dll_.get(), code ? code : &ignored);
    }

    // Owns the binding whose raw pointer the updater receives. A test's local updater is destroyed
    // before the fixture's members, so the binding outlives it.
    std::unique_ptr<DeviceCommDll> dll_;
};

TEST_F(DeviceUpdaterTest, TheSamplePrintersConfiguration) {
    writeScenario(161);
    // Starts at 7, which none of the expected codes uses, so the check for 0 proves that create()
    // wrote it.
    int32_t code = 7;
    std::unique_ptr<DeviceUpdater> updater = open(&code);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(code, 0);

    // The entry already in the list must survive, which shows that getTrayPapers appends and does
    // not clear. The device's entries follow it, and tray3 and tray3lct carry the same paper and
    // media, the two keywords that lookupTrayName gives for the single name "Tray 3 (LCT)".
    std::vector<SettingsEntry> trays = {{L"kept", L"", L"", L"", false}};
    ASSERT_TRUE(updater->getTrayPapers(&trays));
    EXPECT_EQ(describe(trays), (std::vector<std::string>{
                                   "kept||||0",
                                   "tray1|a4|lef|plain|1",
                                   "tray2|a3|sef|recycled|0",
                                   "tray3|letter|lef|blue|1",
                                   "tray3lct|letter|lef|blue|1",
                                   "bypasstray|custompapersize||transparency|1",
                               }));
    EXPECT_EQ(updater->getOptions(), (std::vector<DWORD>{6, 21, 30}));
    EXPECT_EQ(updater->getGenericOptions(), (std::vector<DWORD>{2}));
    EXPECT_EQ(updater->getInstalledPlugins(),
              (std::vector<std::wstring>{L"OCR Engine", L"Scan Archive"}));
    EXPECT_EQ(updater->getSecurityPrint(), 1);
    std::wstring memory;
    ASSERT_TRUE(updater->getMemorySize(&memory));
    EXPECT_EQ(memory, L"512mb");
    std::wstring address;
    ASSERT_TRUE(updater->getPrinterAddress(&address));
    EXPECT_EQ(address, L"127.0.0.1");
}

TEST_F(DeviceUpdaterTest, CustomMediaTypesNameTheirBase) {
    writeScenario(161);
    std::unique_ptr<DeviceUpdater> updater = open();
    ASSERT_NE(updater, nullptr);
    std::vector<ValueEntry> media;
    ASSERT_TRUE(updater->getCustomMediaTypes(&media, nullptr));
    // The base type at position 1 is not listed itself.
    ASSERT_EQ(media.size(), 2u);
    // Display names arrive decoded to wide text, each by its own character set. The first has
    // index 1, the one that reads code page 932, hence its Japanese name. Both types report the
    // keyword of their base, "plain", beside their own "+custom" keyword.
    EXPECT_EQ(media[0].mediaType, L"+custom1");
    EXPECT_EQ(media[0].displayName, L"\u793e\u5185\u7528\u7d19");
    EXPECT_EQ(media[0].baseMediaType, L"plain");
    EXPECT_EQ(media[0].charsetIndex, 1);
    EXPECT_EQ(media[1].mediaType, L"+custom2");
    EXPECT_EQ(media[1].displayName, L"Entw\u00fcrfe");
    EXPECT_EQ(media[1].baseMediaType, L"plain");
}

TEST_F(DeviceUpdaterTest, BasesOutsideTheListAndNullsAreSkipped) {
    // Base positions count from 1. In this list of two, base 9 points past the end, so "Far" is
    // dropped although its own type could be resolved: 16777216 is 0x1000000, the custom bitmap
    // value. Base 2 is "Own" itself, whose type 1 is "plain".
    writeScenarioWithDevice(161, "", device(R"("mediaTypes": [
        {"name": "Far", "charset": 3, "base": 9, "mediaType": 16777216,
         "customBitmap": [[0, 1]]},
        {"name": "Own", "charset": 3, "base": 2, "mediaType": 1}])"));
    std::unique_ptr<DeviceUpdater> updater = open();
    ASSERT_NE(updater, nullptr);
    std::vector<ValueEntry> media;
    ASSERT_TRUE(updater->getCustomMediaTypes(&media, nullptr));
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].displayName, L"Own");
    EXPECT_EQ(media[0].baseMediaType, L"plain");
}

TEST_F(DeviceUpdaterTest, FailedReadsGiveTheirFailureResults) {
    // One injected failure and what each getter must then report. The booleans are the return
    // values of getTrayPapers, getCustomMediaTypes and getMemorySize, and options is the length of
    // the list from getOptions.
    struct Case {
        const char* answers;
        bool trays;
        bool media;
        bool memory;
        const wchar_t* memoryText;  // after a read into "kept"
        size_t options;
    };
    // A failure must stay with the getter that needs the failing call: refusing PMDevGetCategory:2
    // loses the trays but leaves media types, memory and options readable. Memory has two failure
    // results: a failed category read empties the caller's string, while a failed information read
    // leaves it as it was.
    const Case cases[] = {
        {R"({"PMDevGetCategory:2": 1053})", false, true, true, L"512mb", 3},
        {R"({"PMDevGetInfo:2": 12})", false, true, true, L"512mb", 3},
        {R"({"PMDevGetCategory:1": 5})", true, true, false, L"", 3},
        {R"({"PMDevGetInfo:1": 5})", true, true, false, L"kept", 3},
        {R"({"PMDevGetInfo:64": 1237})", true, true, true, L"512mb", 0},
        {R"({"PMDevGetMediaTypeList": 2})", true, false, true, L"512mb", 3},
    };
    for (const Case& c : cases) {
        // The extra text is spliced into the scenario's JSON, so it brings its own leading comma.
        // It must be written before open(), which creates a new binding for this case.
        writeScenario(161, std::string(R"(, "answers": )") + c.answers);
        std::unique_ptr<DeviceUpdater> updater = open();
        ASSERT_NE(updater, nullptr) << c.answers;
        std::vector<SettingsEntry> trays;
        EXPECT_EQ(updater->getTrayPapers(&trays), c.trays) << c.answers;
        EXPECT_EQ(trays.empty(), !c.trays) << c.answers;
        std::vector<ValueEntry> media;
        EXPECT_EQ(updater->getCustomMediaTypes(&media, nullptr), c.media) << c.answers;
        // Seeded so that a string that was cleared can be told from one that was never touched.
        std::wstring memory = L"kept";
        EXPECT_EQ(updater->getMemorySize(&memory), c.memory) << c.answers;
        EXPECT_EQ(memory, c.memoryText) << c.answers;
        // getOptions has no success flag, so a failed read shows up here only as an empty list.
        EXPECT_EQ(updater->getOptions().size(), c.options) << c.answers;
    }
}

TEST_F(DeviceUpdaterTest, CreationCodes) {
    int32_t code = 7;
    // A missing binding is reported like a failed open, with code 2, and must not be dereferenced.
    EXPECT_EQ(DeviceUpdater::create(nullptr, &code), nullptr);
    EXPECT_EQ(code, 2);
    // The code depends on the step that failed: 1 for this connection failure, 3 for this address
    // failure and 2 for this open failure.
    const std::pair<const char*, int32_t> cases[] = {
        {R"({"PMDevConnectInfo": 1053})", 1},
        {R"({"PMGetWinPrnAddr": 50})", 3},
        {R"({"PMDevOpen": 5})", 2},
    };
    for (const auto& [answers, expected] : cases) {
        writeScenario(161, std::string(R"(, "answers": )") + answers);
        // Reset on each pass, or a code left by the previous case could pass for a new one.
        code = 7;
        EXPECT_EQ(open(&code), nullptr) << answers;
        EXPECT_EQ(code, expected) << answers;
    }
}

// ---- The device-management library ------------------------------------------------------

class ManagementUpdaterTest : public DeviceFixture {
  protected:
    // The override replaces the fixture's own SetUp, so that has to be called explicitly. The
    // management library is then installed where it can be found by name, which the proxy and the
    // query need in order to open.
    void SetUp() override {
        DeviceFixture::SetUp();
        platform::testing::installDeviceManagementLibrary();
    }
};

TEST_F(ManagementUpdaterTest, TheProxyReadsThroughTheLibrary) {
    writeScenario(161);
    int32_t code = 7;
    // The proxy takes just the printer name and finds its library itself. Over the same scenario
    // as the direct updater's test it must give the same trays, options, plug-ins, memory and
    // address, so the two access paths stay interchangeable for those values.
    std::unique_ptr<DeviceUpdaterProxy> proxy = DeviceUpdaterProxy::create(L"QIVS 4536", &code);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(code, 0);
    std::vector<SettingsEntry> trays;
    ASSERT_TRUE(proxy->getTrayPapers(&trays));
    EXPECT_EQ(describe(trays), (std::vector<std::string>{
                                   "tray1|a4|lef|plain|1",
                                   "tray2|a3|sef|recycled|0",
                                   "tray3|letter|lef|blue|1",
                                   "tray3lct|letter|lef|blue|1",
                                   "bypasstray|custompapersize||transparency|1",
                               }));
    EXPECT_EQ(proxy->getOptions(), (std::vector<DWORD>{6, 21, 30}));
    EXPECT_EQ(proxy->getGenericOptions(), (std::vector<DWORD>{2}));
    EXPECT_EQ(proxy->getInstalledPlugins(),
              (std::vector<std::wstring>{L"OCR Engine", L"Scan Archive"}));
    EXPECT_EQ(proxy->getSecurityPrint(), 1);
    std::wstring memory;
    ASSERT_TRUE(proxy->getMemorySize(&memory));
    EXPECT_EQ(memory, L"512mb");
    std::wstring address;
    ASSERT_TRUE(proxy->getPrinterAddress(&address));
    EXPECT_EQ(address, L"127.0.0.1");
    // The library has no media type list: nothing is read, nothing is replaced.
    std::vector<ValueEntry> media;
    EXPECT_FALSE(proxy->getCustomMediaTypes(&media, nullptr));
}

TEST_F(ManagementUpdaterTest, TheQueryAnswersWithoutSnmp) {
    writeScenario(9);
    int32_t code = 7;
    // Each getter reports through the code passed to it, separately from its return value, so one
    // variable can be reused as long as it is checked before the next call overwrites it.
    std::unique_ptr<ManagementQuery> query = ManagementQuery::create(L"QIVS 4536", &code);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(query->getSystemName(&code), L"QIVS 4536");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(query->hasPclXlEmulation(&code));
    EXPECT_TRUE(query->isMakerDevice(&code));
    EXPECT_EQ(query->getColorMode(&code), L"monochrome");
    EXPECT_EQ(query->getMaxPaperSize(&code), L"nota4");
    EXPECT_EQ(code, 0);
}

TEST_F(ManagementUpdaterTest, ColourAndPclXlOfOtherDevices) {
    struct Case {
        const char* members;
        const wchar_t* color;
        bool pclXl;
    };
    // Four or more colorants make a colour device; three, or no count at all, give "monochrome".
    // The function name must match exactly: a trailing blank or lower case is not accepted, but
    // its position in the list does not matter.
    const Case cases[] = {
        {R"("colorants": 4, "functions": ["PCL XL Emulation "])", L"color", false},
        {R"("colorants": 3, "functions": ["PDF", "PCL XL Emulation"])", L"monochrome", true},
        {R"("colorants": 5, "functions": ["pcl xl emulation"])", L"color", false},
        {R"("functions": [])", L"monochrome", false},
    };
    for (const Case& c : cases) {
        writeScenarioWithDevice(9, "",
                                std::string(R"({"modelName": "QIVS 4536", )") + c.members + "}");
        int32_t code = 7;
        std::unique_ptr<ManagementQuery> query = ManagementQuery::create(L"QIVS 4536", &code);
        ASSERT_NE(query, nullptr) << c.members;
        EXPECT_EQ(query->getColorMode(&code), c.color) << c.members;
        EXPECT_EQ(code, 0) << c.members;
        EXPECT_EQ(query->hasPclXlEmulation(&code), c.pclXl) << c.members;
        EXPECT_EQ(code, 0) << c.members;
    }
}

TEST_F(ManagementUpdaterTest, AnUnreadBlockIsNoAnswer) {
    // The category answers but the block does not: the code says so, for the model name as
    // much as for the colour, so a failed read is never taken for another model.
    const std::pair<const char*, int32_t> cases[] = {
        {R"({"PMDevGetInfo": 1053})", 1},
        {R"({"PMDevGetInfo": 5})", 2},
        {R"({"PMDevGetCategory": 5, "PMDevGetFuncCategory": 5})", 2},
    };
    for (const auto& [answers, expected] : cases) {
        writeScenario(9, std::string(R"(, "answers": )") + answers);
        int32_t code = 7;
        std::unique_ptr<ManagementQuery> query = ManagementQuery::create(L"QIVS 4536", &code);
        // Opening still succeeds, because only the later reads are made to fail. A valid query
        // object is therefore no promise that its getters have answers.
        ASSERT_NE(query, nullptr) << answers;
        EXPECT_EQ(query->getSystemName(&code), L"") << answers;
        EXPECT_EQ(code, expected) << answers;
        // The fallback equals the answer for a real monochrome device, so a caller has to look at
        // the code to tell the two apart.
        EXPECT_EQ(query->getColorMode(&code), L"monochrome") << answers;
        EXPECT_EQ(code, expected) << answers;
    }
}

TEST_F(ManagementUpdaterTest, OpeningCodes) {
    // Proxy and query must translate failures alike, which is why both run over the same table.
    // For PMGetWinPrnAddr the error itself matters: 50 gives code 3, but 87 gives the general code
    // 2.
    const std::pair<const char*, int32_t> cases[] = {
        {R"(, "answers": {"PMDevConnectInfo": 1223})", 1},
        {R"(, "answers": {"PMDevConnectInfo": 1053})", 1},
        {R"(, "answers": {"PMGetWinPrnAddr": 50})", 3},
        {R"(, "answers": {"PMGetWinPrnAddr": 87})", 2},
        {R"(, "answers": {"PMDevOpen": 5})", 2},
    };
    for (const auto& [extra, expected] : cases) {
        writeScenario(9, extra);
        int32_t code = 7;
        EXPECT_EQ(DeviceUpdaterProxy::create(L"QIVS 4536", &code), nullptr) << extra;
        EXPECT_EQ(code, expected) << extra;
        code = 7;
        EXPECT_EQ(ManagementQuery::create(L"QIVS 4536", &code), nullptr) << extra;
        EXPECT_EQ(code, expected) << extra;
    }
}

TEST_F(ManagementUpdaterTest, TheBindingsResultCodes) {
    writeScenario(9);
    std::unique_ptr<ManagementDll> dll = ManagementDll::create("QIVS 4536");
    ASSERT_NE(dll, nullptr);
    DWORD category = 1;
    // No device yet.
    EXPECT_EQ(dll->getCategory(0, &category), 2u);
    ASSERT_EQ(dll->openDevice("QIVS 4536"), 0u);
    EXPECT_EQ(dll->getCategory(0, &category), 0u);
    // Nothing is bound for media type lists.
    dll->freeMediaTypeList(nullptr);
    // The binding folds library errors into a few results: 1237, 12 and 1223 become 1, 5 becomes
    // 2, and 0 stays 0.
    const std::pair<int, DWORD> cases[] = {{1237, 1}, {12, 1}, {1223, 1}, {5, 2}, {0, 0}};
    for (const auto& [answer, expected] : cases) {
        writeScenario(9, R"(, "answers": {"PMDevGetInfo": )" + std::to_string(answer) +
                             R"(, "PMDevGetFuncInfo": )" + std::to_string(answer) + "}");
        void* block = nullptr;
        EXPECT_EQ(dll->getInfo(1, 0, 4, 0, &block), expected) << answer;
        // A block belongs to the caller once the read hands one out. It is released with the same
        // number that was the third argument of the read, 4 here and 3 for the function block
        // below.
        if (block)
            dll->freeInfo(block, 4);
        // Cleared because the block above may have been freed; if the next read fails without
        // setting it, the old pointer would be freed a second time.
        block = nullptr;
        EXPECT_EQ(dll->getFuncInfo(4, 0, 3, 0, &block), expected) << answer;
        if (block)
            dll->freeFuncInfo(block, 3);
    }
    dll->closeDevice();
}

// Uses no fixture on purpose of the case: nothing here installs the management library, so
// create() must return null instead of a binding without functions behind it.
TEST(ManagementDllTest, NoLibraryNoBinding) {
    EXPECT_EQ(ManagementDll::create("QIVS 4536"), nullptr);
}
