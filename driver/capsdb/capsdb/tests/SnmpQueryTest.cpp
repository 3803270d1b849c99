// The SNMP route against a real agent (snmpsim on 127.0.0.1) serving the sample printers'
// records, through the stand-in device-communication library.
#include "driver/capsdb/capsdb/SnmpQuery.h"

#include <gtest/gtest.h>

#include <chrono>

#include "driver/capsdb/capsdb/DeviceUpdaterProxy.h"
#include "driver/capsdb/capsdb/SnmpRequester.h"
#include "driver/capsdb/capsdb/tests/DeviceFixture.h"
#include "platform/testing/SnmpAgent.h"

namespace {

// Puts the maker's number under the private enterprises branch. The rest must begin with its own
// dot, as in ".3.2.1.1.1.20.0", because none is added between the two.
std::string makerOid(const std::string& rest) {
    return ".1.3.6.1.4.1." + platform::testing::makerEnterpriseNumber() + rest;
}

}  // namespace

// Runs each test against a live agent. The agent is a member, so it exists before SetUp asks for
// its port, and the library is declared after it and therefore released first.
class SnmpQueryTest : public DeviceFixture {
  protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        // A fatal failure here keeps the test body from running, so no test goes on without an
        // agent or a library.
        ASSERT_TRUE(agent.running()) << agent.failure();
        // The port has to be in the scenario before the library is created and used against the
        // agent.
        writeScenario(agent.port());
        dll = DeviceCommDll::create("QIVS 4536", "public");
        ASSERT_NE(dll, nullptr);
    }

    // One agent plays two printers: the community name given when the library is created selects
    // the record file that answers.
    platform::testing::SnmpAgent agent{
        {{"public", "qivs4536.snmprec"}, {"foreign", "cx500.snmprec"}}};
    std::unique_ptr<DeviceCommDll> dll;
};

TEST_F(SnmpQueryTest, TheSamplePrintersFiveAnswers) {
    // Starts at 7, a value none of the checks expects, so a later 0 shows that the call really
    // wrote its code.
    int32_t code = 7;
    std::unique_ptr<SnmpQuery> query = SnmpQuery::create(dll.get(), &code);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(query->getSystemName(&code), L"QIVS 4536");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(query->hasPclXlEmulation(&code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(query->isMakerDevice(&code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(query->getColorMode(&code), L"monochrome");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(query->getMaxPaperSize(&code), L"nota4");
    EXPECT_EQ(code, 0);
}

TEST_F(SnmpQueryTest, AForeignColourDevice) {
    // Replaces the library made in SetUp before any query exists, so the query below talks to the
    // "foreign" records from the start.
    dll = DeviceCommDll::create("QIVS 4536", "foreign");
    int32_t code = 7;
    std::unique_ptr<SnmpQuery> query = SnmpQuery::create(dll.get(), &code);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->getSystemName(&code), L"CX-500");
    // Its only PCL XL entry says more than "PCL XL Emulation".
    EXPECT_FALSE(query->hasPclXlEmulation(&code));
    EXPECT_EQ(code, 0);
    // No private object of the maker: the device is not one of the maker's.
    EXPECT_FALSE(query->isMakerDevice(&code));
    // A false answer alone is ambiguous. Here code 2 marks an object that could not be read,
    // whereas the emulation check above returned false with code 0, meaning that the device was
    // read and the answer is no.
    EXPECT_EQ(code, 2);
    EXPECT_EQ(query->getColorMode(&code), L"color");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(query->getMaxPaperSize(&code), L"nota4");
    EXPECT_EQ(code, 0);
}

// Refused reads must leave the caller's variables alone: the text stays "kept" through three
// different failures and the number stays 42 until a read succeeds.
TEST_F(SnmpQueryTest, SessionReadsAndRefusals) {
    int32_t code = 7;
    std::unique_ptr<SnmpSession> session = SnmpSession::create(dll.get(), &code);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(code, 0);
    std::string text = "kept";
    // A reply longer than the 256-byte buffer is refused, not cut.
    EXPECT_FALSE(session->getString(makerOid(".3.2.1.1.1.20.0"), &text));
    EXPECT_FALSE(session->getString("no identifier", &text));
    EXPECT_FALSE(session->getString(".1.3.6.1.2.1.1.99.0", &text));
    EXPECT_EQ(text, "kept");
    DWORD value = 42;
    // A text where a number is asked is refused.
    EXPECT_FALSE(session->getNumber(".1.3.6.1.2.1.1.5.0", &value));
    EXPECT_EQ(value, 42u);
    EXPECT_TRUE(session->getNumber(".1.3.6.1.2.1.25.2.2.0", &value));
    EXPECT_EQ(value, 524288u);

    std::vector<std::string> values = {"first"};
    // A walk over a missing branch fails and leaves the list as it was. A successful walk appends,
    // so "first" is still in front of the four tray names afterwards.
    EXPECT_FALSE(session->walk(".1.3.6.1.2.1.99", &values, 10, 5));
    EXPECT_EQ(values.size(), 1u);
    ASSERT_TRUE(session->walk(".1.3.6.1.2.1.43.8.2.1.13", &values, 10, 5));
    EXPECT_EQ(values, (std::vector<std::string>{"first", "Tray 1", "Tray 2", "Tray 3 (LCT)",
                                                "Bypass Tray"}));
    EXPECT_EQ(session->countValues(".1.3.6.1.2.1.43.15.1.1.5.1", 10, 5), 3u);
}

// 0xA5 is SNMP's bulk request and 0xA0 its plain get. A bulk request expects its non-repeaters
// once and the other identifiers once per repetition: 2 identifiers, 1 non-repeater and 10
// repetitions give 1 + 1 * 10 = 11. More non-repeaters than identifiers give 0, and a plain get
// expects one value per identifier.
TEST_F(SnmpQueryTest, DirectRequestsExpectTheirValueCount) {
    EXPECT_EQ(SnmpRequester::expectedValueCount(0xA5, 2, 1, 10), 11u);
    EXPECT_EQ(SnmpRequester::expectedValueCount(0xA5, 1, 2, 10), 0u);
    EXPECT_EQ(SnmpRequester::expectedValueCount(0xA0, 3, 0, 0), 3u);
    EXPECT_EQ(SnmpRequester::expectedValueCount(0xA0, 0, 0, 0), 0u);

    std::unique_ptr<DeviceCommSession> session = DeviceCommSession::create(dll.get());
    TextBufferArray oids;
    // A bulk request answers with the object after the one named. Asking for .1.4.0 therefore
    // returns .1.5.0, the system name checked below.
    oids.append(".1.3.6.1.2.1.1.4.0");
    oids.append(".1.3.6.1.2.1.43.15.1.1.5.1");
    TextBufferArray texts;
    // No direct session yet.
    EXPECT_FALSE(session->requestSnmpStrings(0xA5, oids, &texts, 1024, 1, 10));
    // Direct requests need this session. The same request fails just before this call and succeeds
    // just after it.
    ASSERT_EQ(session->createSnmpSession(), 0u);
    ASSERT_TRUE(session->requestSnmpStrings(0xA5, oids, &texts, 1024, 1, 10));
    ASSERT_EQ(texts.count(), 11u);
    EXPECT_STREQ(texts.at(0).c_str(), "QIVS 4536");
    EXPECT_STREQ(texts.at(1).c_str(), "PCL XL Emulation");
    // Three non-repeaters against two identifiers is the combination whose expected count is 0.
    // The request is refused and the 11 texts already read stay.
    EXPECT_FALSE(session->requestSnmpStrings(0xA5, oids, &texts, 1024, 3, 10));
    EXPECT_EQ(texts.count(), 11u);

    TextBufferArray sizes;
    // The three objects are the unit, the feed length and the cross-feed length, and the numbers
    // come back in the order of the request.
    sizes.append(".1.3.6.1.2.1.43.13.4.1.3.1.1");
    sizes.append(".1.3.6.1.2.1.43.13.4.1.5.1.1");
    sizes.append(".1.3.6.1.2.1.43.13.4.1.6.1.1");
    DwordBuffer numbers;
    ASSERT_TRUE(session->requestSnmpDwords(0xA0, sizes, &numbers, 0, 0));
    ASSERT_EQ(numbers.length(), 3u);
    EXPECT_EQ(numbers.data()[0], 4u);
    EXPECT_EQ(numbers.data()[2], 297000u);
    TextBufferArray counter;
    counter.append(makerOid(".3.2.1.1.1.21.0"));
    QwordBuffer big;
    ASSERT_TRUE(session->requestSnmpQwords(0xA0, counter, &big, 0, 0));
    // This is 3 * 2^32, which does not fit in 32 bits, so a value shortened on the way would show.
    EXPECT_EQ(big.data()[0], 12884901888ull);
}

// Starts no agent, unlike the fixture above, so each test decides through its scenario what the
// library will meet.
class SilentAgentTest : public DeviceFixture {};

TEST_F(SilentAgentTest, ANonAnsweringAgentTimesOutAndNoSessionIsMade) {
    // Nothing listens on port 9; each request waits at most 250 ms (no retry).
    writeScenario(9);
    std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
    ASSERT_NE(dll, nullptr);
    const auto start = std::chrono::steady_clock::now();
    int32_t code = 7;
    EXPECT_EQ(SnmpQuery::create(dll.get(), &code), nullptr);
    EXPECT_EQ(code, 2);
    // The limit leaves room for several waits of 250 ms but catches a wait without end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The MIB module was unloaded again.
    EXPECT_FALSE(dll->setupCommunication(".1.3.6.1.2.1.1.5.0"));
}

TEST_F(SilentAgentTest, SessionCodes) {
    int32_t code = 7;
    EXPECT_EQ(SnmpSession::create(nullptr, &code), nullptr);
    EXPECT_EQ(code, 2);
    // The extra scenario text makes PMGetWinPrnAddr answer 50. Creation then ends with code 3,
    // which callers can tell from the 2 given for a null library.
    writeScenario(9, R"(, "answers": {"PMGetWinPrnAddr": 50})");
    std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", "public");
    EXPECT_EQ(SnmpSession::create(dll.get(), &code), nullptr);
    EXPECT_EQ(code, 3);
}

// ---- The proxy ---------------------------------------------------------------------------------

namespace {

// A ManagementUpdater that answers from fixed values and records what it was asked.
class FixedManagementUpdater : public ManagementUpdater {
  public:
    bool getPrinterAddress(const std::wstring& printerName, std::wstring* address) override {
        *address = L"address of " + printerName;
        return true;
    }
    bool getCustomMediaTypes(std::vector<ValueEntry>*, DataAccessAdapter*) override {
        // Counting the calls lets the test prove that the proxy never got here; the false result
        // alone could also come from this method.
        ++customMediaCalls;
        return false;
    }
    bool getTrayPapers(std::vector<SettingsEntry>* list) override {
        list->push_back({L"tray1", L"a4", L"lef", L"plain", true});
        return true;
    }
    std::vector<DWORD> getOptions() override { return {1, 3}; }
    std::vector<DWORD> getGenericOptions() override { return {2}; }
    std::vector<std::wstring> getInstalledPlugins() override { return {L"OCR Engine"}; }
    bool getMemorySize(std::wstring* size) override {
        *size = L"512mb";
        return true;
    }
    std::wstring getModelName(int32_t*) override { return L"QIVS 4536"; }
    std::wstring getColorMode(int32_t*) override { return L"monochrome"; }
    bool hasPclXlEmulation(int32_t*) override { return true; }

    int customMediaCalls = 0;

  protected:
    // The public getSecurityPrint() is not overridden here, so the value 1 seen through the proxy
    // comes by way of this hook.
    BYTE readSecurityPrint() override { return 1; }
};

// Offers a public constructor, so that a proxy can be built over a prepared updater instead of
// through create().
struct OpenProxy : DeviceUpdaterProxy {
    OpenProxy(std::unique_ptr<ManagementUpdater> updater, std::wstring name)
        : DeviceUpdaterProxy(std::move(updater), std::move(name)) {}
};

}  // namespace

TEST(DeviceUpdaterProxyTest, ForwardsToTheManagementUpdater) {
    auto updater = std::make_unique<FixedManagementUpdater>();
    // Kept before ownership moves into the proxy. The pointer stays usable only as long as the
    // proxy keeps the updater, which here is the whole test.
    FixedManagementUpdater* seen = updater.get();
    OpenProxy proxy(std::move(updater), L"QIVS 4536");
    // The calls go through the base interface, so the overrides are tested as a caller would reach
    // them.
    DeviceUpdater& device = proxy;

    std::wstring address;
    EXPECT_TRUE(device.getPrinterAddress(&address));
    EXPECT_EQ(address, L"address of QIVS 4536");
    // Custom media types are not asked: nothing read, and the list stays as it was.
    std::vector<ValueEntry> media = {{L"+custom1", L"Kept", L"plain", 2}};
    EXPECT_FALSE(device.getCustomMediaTypes(&media, nullptr));
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].displayName, L"Kept");
    EXPECT_EQ(seen->customMediaCalls, 0);
    std::vector<SettingsEntry> trays;
    EXPECT_TRUE(device.getTrayPapers(&trays));
    ASSERT_EQ(trays.size(), 1u);
    EXPECT_EQ(trays[0].feedDirection, L"lef");
    EXPECT_EQ(device.getOptions(), (std::vector<DWORD>{1, 3}));
    EXPECT_EQ(device.getGenericOptions(), (std::vector<DWORD>{2}));
    EXPECT_EQ(device.getInstalledPlugins(), (std::vector<std::wstring>{L"OCR Engine"}));
    EXPECT_EQ(device.getSecurityPrint(), 1);
    std::wstring memory;
    EXPECT_TRUE(device.getMemorySize(&memory));
    EXPECT_EQ(memory, L"512mb");
}

TEST(DeviceUpdaterProxyTest, NoProxyWithoutTheDeviceManagementLibrary) {
    int32_t code = 7;
    EXPECT_EQ(DeviceUpdaterProxy::create(L"QIVS 4536", &code), nullptr);
    EXPECT_EQ(code, 2);
}

// ---- Colour and largest paper over devices that differ in one object -------------------------

namespace {

// The values are kept as text because they are pasted straight into agent records. An empty
// colorants or unit string leaves the matching records out.
struct DeviceVariant {
    const char* community;
    const char* colorants;  // empty: no such object
    const char* unit;
    const char* feed;
    const char* crossFeed;
};

// In the Printer MIB unit 4 means micrometres and unit 3 ten-thousandths of an inch. A3 is
// therefore 420000 by 297000, and "narrow" misses it by a single micrometre. "a3turned" swaps the
// two sides, and "inches" gives 17 by 12 inches in the other unit.
constexpr DeviceVariant kVariants[] = {
    {"a3", "1", "4", "420000", "297000"},     {"a3turned", "4", "4", "297000", "420000"},
    {"narrow", "3", "4", "420000", "296999"}, {"a4only", "", "4", "297000", "210000"},
    {"inches", "4", "3", "170000", "120000"}, {"nopath", "4", "", "", ""},
};

// Builds one "identifier|type|value" line per object, with type 4 for text and 2 for an integer.
// Feed and cross-feed depend on the unit, so a device has all three or none.
std::string recordsOf(const DeviceVariant& v) {
    std::string records = "1.3.6.1.2.1.1.5.0|4|Variant\n";
    if (*v.colorants)
        records += std::string("1.3.6.1.2.1.43.10.2.1.6.1.1|2|") + v.colorants + "\n";
    if (*v.unit) {
        records += std::string("1.3.6.1.2.1.43.13.4.1.3.1.1|2|") + v.unit + "\n";
        records += std::string("1.3.6.1.2.1.43.13.4.1.5.1.1|2|") + v.feed + "\n";
        records += std::string("1.3.6.1.2.1.43.13.4.1.6.1.1|2|") + v.crossFeed + "\n";
    }
    return records;
}

// Uses the community name as the key of each record set, so that one agent can serve all variants
// and the test picks one by name.
std::vector<platform::testing::SnmpAgent::Records> variantRecords() {
    std::vector<platform::testing::SnmpAgent::Records> records;
    for (const DeviceVariant& v : kVariants)
        records.push_back({v.community, recordsOf(v)});
    return records;
}

}  // namespace

// Only starts the agent. The test itself must check that it runs and write the scenario, since
// there is no SetUp here to do it.
class SnmpVariantsTest : public DeviceFixture {
  protected:
    platform::testing::SnmpAgent agent = platform::testing::SnmpAgent::serving(variantRecords());
};

TEST_F(SnmpVariantsTest, ColourAndLargestPaper) {
    ASSERT_TRUE(agent.running()) << agent.failure();
    writeScenario(agent.port());
    struct Expected {
        const char* community;
        std::wstring color;
        int32_t colorCode;
        std::wstring paper;
        int32_t paperCode;
    };
    // Four colorants make a colour device, while 1 and 3 do not; a missing object gives monochrome
    // with code 2. Paper is "nota4" when both A3 sides fit in either orientation, so 296999 falls
    // back to "a4". A unit other than micrometres, or no unit at all, also gives "a4", but with
    // code 2.
    const Expected cases[] = {
        {"a3", L"monochrome", 0, L"nota4", 0},  {"a3turned", L"color", 0, L"nota4", 0},
        {"narrow", L"monochrome", 0, L"a4", 0}, {"a4only", L"monochrome", 2, L"a4", 0},
        {"inches", L"color", 0, L"a4", 2},      {"nopath", L"color", 0, L"a4", 2},
    };
    for (const Expected& e : cases) {
        std::unique_ptr<DeviceCommDll> dll = DeviceCommDll::create("QIVS 4536", e.community);
        int32_t code = 7;
        std::unique_ptr<SnmpQuery> query = SnmpQuery::create(dll.get(), &code);
        ASSERT_NE(query, nullptr) << e.community;
        EXPECT_EQ(query->getColorMode(&code), e.color) << e.community;
        // Both queries write to the same variable, so the colour code has to be checked before the
        // paper query replaces it.
        EXPECT_EQ(code, e.colorCode) << e.community;
        EXPECT_EQ(query->getMaxPaperSize(&code), e.paper) << e.community;
        EXPECT_EQ(code, e.paperCode) << e.community;
    }
}
