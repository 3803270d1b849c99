// The bidirectional-value updater over the printer port of the stand-in device-communication
// library, which answers from the scenario's device description.
#include "driver/capsdb/capsdb/BidiUpdater.h"

#include <gtest/gtest.h>

#include "driver/capsdb/capsdb/tests/DeviceFixture.h"

namespace {

// A fragment spliced into the scenario's JSON object after other members, hence the leading comma.
const char* const kPort = R"(, "port": {"result": 1, "status": 0})";

// Joins the four texts with bars and ends with the flag, so one string comparison covers a whole
// entry. An empty field leaves two bars together, as in
// "bypasstray|custompapersize||transparency|1". Copying character by character suits only ASCII
// keywords.
std::string describe(const SettingsEntry& e) {
    std::string s;
    for (const std::wstring* w : {&e.tray, &e.paperSize, &e.feedDirection, &e.mediaType})
        s += std::string(w->begin(), w->end()) + "|";
    return s + (e.flag ? "1" : "0");
}

}  // namespace

class BidiUpdaterTest : public DeviceFixture {
  protected:
    // Creates the library object and an updater over it. The library stays in dll_ because create
    // takes a bare pointer and the updater is used after this function returns. Callers that do
    // not care about the codes get local ones.
    std::unique_ptr<BidiUpdater> open(int32_t* code = nullptr, DWORD* kind = nullptr) {
        dll_ = DeviceCommDll::create("QIVS 4536", "public");
        int32_t ignoredCode = 7;
        DWORD ignoredKind = 99;
        return BidiUpdater::create(dll_.get(), kind ? kind : &ignoredKind,
                                   code ? code : &ignoredCode);
    }
    // The sample printer with a port whose scenario entry has the further members.
    std::unique_ptr<BidiUpdater> openWith(const std::string& portMembers,
                                          const std::string& extra = "") {
        // portMembers land inside the port object, before its closing brace; extra lands after it,
        // beside the port. Both must therefore begin with a comma when not empty.
        writeScenario(161, R"(, "port": {"result": 1, "status": 0)" + portMembers + "}" + extra);
        return open();
    }

    std::unique_ptr<DeviceCommDll> dll_;
};

TEST_F(BidiUpdaterTest, TheSamplePrinterOverItsPort) {
    writeScenario(161, kPort);
    // Neither 7 nor 99 is an expected result, so the zeros below show that create wrote both
    // values.
    int32_t code = 7;
    DWORD kind = 99;
    std::unique_ptr<BidiUpdater> updater = open(&code, &kind);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(kind, 0u);

    EXPECT_EQ(updater->getModelName(&code), L"QIVS 4536");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(updater->getLocalOptions(), (std::vector<DWORD>{1, 3, 7}));
    EXPECT_TRUE(updater->hasFeature17(&code));
    EXPECT_EQ(updater->getInstalledPlugins(),
              (std::vector<std::wstring>{L"OCR Engine", L"Scan Archive"}));
    EXPECT_EQ(updater->getSecurityPrint(), 1);
    std::wstring memory;
    EXPECT_EQ(updater->getMemorySize(&memory), 0u);
    EXPECT_EQ(memory, L"512mb");

    std::vector<SettingsEntry> trays;
    ASSERT_TRUE(updater->getTrayPapers(&trays));
    std::vector<std::string> described;
    for (const SettingsEntry& e : trays)
        described.push_back(describe(e));
    // Tray code 13 gives two entries with the same paper and media.
    EXPECT_EQ(described, (std::vector<std::string>{
                             "tray1|a4|lef|plain|1",
                             "tray2|a3|sef|recycled|0",
                             "tray3|letter|lef|blue|1",
                             "tray3lct|letter|lef|blue|1",
                             "bypasstray|custompapersize||transparency|1",
                         }));

    std::vector<ValueEntry> media;
    ASSERT_TRUE(updater->getCustomMediaTypes(&media, nullptr));
    ASSERT_EQ(media.size(), 2u);
    // Character set 2024 is read with code page 932.
    EXPECT_EQ(media[0].displayName, L"\u793e\u5185\u7528\u7d19");
    EXPECT_EQ(media[0].charsetIndex, 1);
    EXPECT_EQ(media[0].baseMediaType, L"plain");
    EXPECT_EQ(media[1].displayName, L"Entw\u00fcrfe");
}

// The port opens but its request function fails, and an updater is still created. Each getter then
// has its own answer for "nothing": an empty list, 0, false or the code 2.
TEST_F(BidiUpdaterTest, NoFunctionNoValues) {
    std::unique_ptr<BidiUpdater> updater = openWith("", R"(, "portErrors": {"request": 55})");
    ASSERT_NE(updater, nullptr);
    // The port would now answer: the function is not asked again.
    writeScenario(161, kPort);
    EXPECT_TRUE(updater->getLocalOptions().empty());
    EXPECT_TRUE(updater->getInstalledPlugins().empty());
    EXPECT_EQ(updater->getSecurityPrint(), 0);
    // The list and the memory text start filled, to show that a failed call leaves the caller's
    // values as they were.
    std::vector<ValueEntry> media = {{L"+custom1", L"Kept", L"plain", 0}};
    EXPECT_FALSE(updater->getCustomMediaTypes(&media, nullptr));
    EXPECT_EQ(media.size(), 1u);
    std::wstring memory = L"kept";
    EXPECT_EQ(updater->getMemorySize(&memory), 2u);
    EXPECT_EQ(memory, L"kept");
    std::vector<SettingsEntry> trays;
    // Unlike the custom media types, the trays answer true here with nothing added, so callers
    // cannot read true as "trays found".
    EXPECT_TRUE(updater->getTrayPapers(&trays));
    EXPECT_TRUE(trays.empty());
    EXPECT_FALSE(updater->ensureFunctionOpen());
}

TEST_F(BidiUpdaterTest, MemoryKeywords) {
    // A size between two keywords takes the lower one: 200000 KB is about 195 MB and gives
    // "192mb". 130000 KB, about 127 MB, gives an empty keyword, yet the call still returns 0.
    struct Case {
        unsigned kilobytes;
        const wchar_t* keyword;
    };
    // 4 GiB and 4.25 GiB lie beyond the table (and beyond 32 bits in bytes): its largest keyword.
    const Case cases[] = {{262144, L"256mb"},
                          {200000, L"192mb"},
                          {130000, L""},
                          {4194304, L"2048mb"},
                          {4456448, L"2048mb"}};
    for (const Case& c : cases) {
        // The ull factor makes the product 64 bits wide. In 32 bits, 4194304 KB would wrap to 0
        // bytes and 4456448 KB to 256 MB, so the last case would also expose a wrapping conversion
        // in the updater by giving "256mb".
        writeScenarioWithDevice(161, kPort,
                                R"({"modelName": "QIVS 4536", "memoryBytes": )" +
                                    std::to_string(c.kilobytes * 1024ull) + "}");
        std::unique_ptr<BidiUpdater> updater = open();
        ASSERT_NE(updater, nullptr);
        // The starting text tells an empty keyword that was written from a text left untouched.
        std::wstring memory = L"kept";
        EXPECT_EQ(updater->getMemorySize(&memory), 0u) << c.kilobytes;
        EXPECT_EQ(memory, c.keyword) << c.kilobytes;
    }
}

TEST_F(BidiUpdaterTest, ValuesOfUnequalLengthsAndFailedReads) {
    // Three names, two states: the shorter list counts.
    std::unique_ptr<BidiUpdater> updater = openWith(
        R"(, "values": {"304": "A\u0000B\u0000C\u0000\u0000", "306": "\u0001\u0000", "11": ""})");
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->getInstalledPlugins(), (std::vector<std::wstring>{L"A"}));
    // A memory value without a number is no answer.
    std::wstring memory = L"kept";
    EXPECT_NE(updater->getMemorySize(&memory), 0u);
    EXPECT_EQ(memory, L"kept");

    // The function opens this time and only three single values fail, so each getter below meets
    // its own failed read.
    updater = openWith("", R"(, "portErrors": {"data:3": 2, "data:11": 2, "data:23": 2})");
    // Starts at 0, unlike the 7 used elsewhere, because here the failure has to change it.
    int32_t code = 0;
    EXPECT_FALSE(updater->hasFeature17(&code));
    EXPECT_NE(code, 0);
    memory = L"kept";
    EXPECT_NE(updater->getMemorySize(&memory), 0u);
    EXPECT_EQ(memory, L"kept");
    // One tray value missing: an answer, but no trays.
    std::vector<SettingsEntry> trays;
    EXPECT_TRUE(updater->getTrayPapers(&trays));
    EXPECT_TRUE(trays.empty());
}

// Creation fails with a null result, and the code tells the cases apart: 2 without a library or
// without a port, 1 for a port whose status is 7.
TEST_F(BidiUpdaterTest, CreationCodes) {
    int32_t code = 7;
    DWORD kind = 99;
    EXPECT_EQ(BidiUpdater::create(nullptr, &kind, &code), nullptr);
    EXPECT_EQ(code, 2);
    // No port in the scenario, then a port of an unknown kind.
    writeScenario(161);
    EXPECT_EQ(open(&code), nullptr);
    EXPECT_EQ(code, 2);
    writeScenario(161, R"(, "port": {"result": 1, "status": 7})");
    EXPECT_EQ(open(&code), nullptr);
    EXPECT_EQ(code, 1);
}
