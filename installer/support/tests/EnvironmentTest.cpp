// The classification of stand-in systems, the kind predicates, the platform names, the
// administrators check and the cluster service query.
#include <gtest/gtest.h>

#include <string>

#include "installer/support/Environment.h"
#include "platform/testing/Machine.h"
#include "platform/testing/SystemModules.h"

namespace {

// CEnvironment keeps its classification in static members, which kGetOsVersionCheck fills and the
// kind predicates read, so a value left by one test would colour the next. The tests describe a
// system through machine settings, clear these members, classify, and then compare flags,
// predicates and names. That order matters, because new settings do not change the stored flags by
// themselves. The administrators and cluster checks build on the stored kind too, but look at
// token groups and services when they are called.
void resetEnvironment() {
    CEnvironment::OsKindFlags = 0;
    CEnvironment::m_bServer = FALSE;
    CEnvironment::m_bX86 = FALSE;
    CEnvironment::m_bAMD64 = FALSE;
    CEnvironment::m_bWOW64 = FALSE;
}

// The fields are text because the machine settings take wide strings. The struct stays a plain
// aggregate, so the tables and single calls can fill it with a braced list in this order.
struct System {
    const wchar_t* platformId;
    const wchar_t* version;
    const wchar_t* productType;
    const wchar_t* suiteMask;
    const wchar_t* architecture;
    const wchar_t* wow64;
};

void useSystem(const System& s) {
    platform::setMachineSetting(L"PlatformId", s.platformId);
    platform::setMachineSetting(L"OsVersion", s.version);
    platform::setMachineSetting(L"ProductType", s.productType);
    platform::setMachineSetting(L"SuiteMask", s.suiteMask);
    platform::setMachineSetting(L"ProcessorArchitecture", s.architecture);
    platform::setMachineSetting(L"Wow64", s.wow64);
    // Clears what an earlier system left behind. The caller still has to run kGetOsVersionCheck;
    // until then the flags are zero, whatever the settings say.
    resetEnvironment();
}

// The members are cleared before and after each test, so neither a test in this group nor one
// elsewhere starts with a foreign classification.
class EnvironmentTest : public ::testing::Test {
  protected:
    void SetUp() override { resetEnvironment(); }
    void TearDown() override { resetEnvironment(); }
};

TEST_F(EnvironmentTest, StandInSystemsAreClassified) {
    struct Case {
        const char* name;
        System system;
        // FALSE does not mean that nothing was recognised: the 9x family, NT 4.0 and a process
        // under WOW64 are all refused, yet their kind is stored in the flags. Only the unknown
        // platform leaves them at zero.
        BOOL result;
        // The low bits hold one kind: 5.1 and 5.2 share 0x20, and 6.1, 6.2 and 10.0 share 0x80.
        // Product types 2 and 3 add 0x10000, and suite bit 16 adds 0x1000000, but only together
        // with a server type. The 2008 R2 row thus gives 0x80 + 0x10000 + 0x1000000 = 0x1010080,
        // while the workstation with the same suite bit stays at 0x80. Under WOW64 neither
        // addition is made, although that row has type 3 and suite 16.
        DWORD flags;
        // These are not exclusive alternatives that always add up to one. Under WOW64 both amd64
        // and wow64 are set, Itanium sets none, and Windows 2000 counts as x86 although its row
        // gives architecture 9, which the later systems report as amd64.
        BOOL x86, amd64, wow64;
        // Both names fall back to the x86 form when amd64 is not set, so Itanium and the unknown
        // platform get it too. The 9x family has its own environment name but shares the platform
        // name NTx86.
        const char* environment;
        const char* platformName;
    } cases[] = {
        {"95",
         {L"1", L"4.0.950", L"1", L"0", L"0", L"0"},
         FALSE,
         0x1,
         FALSE,
         FALSE,
         FALSE,
         "Windows 4.0",
         "NTx86"},
        {"98",
         {L"1", L"4.10.1998", L"1", L"0", L"0", L"0"},
         FALSE,
         0x2,
         FALSE,
         FALSE,
         FALSE,
         "Windows 4.0",
         "NTx86"},
        {"Me",
         {L"1", L"4.90.3000", L"1", L"0", L"0", L"0"},
         FALSE,
         0x4,
         FALSE,
         FALSE,
         FALSE,
         "Windows 4.0",
         "NTx86"},
        {"NT 4.0",
         {L"2", L"4.0.1381", L"1", L"0", L"0", L"0"},
         FALSE,
         0x8,
         FALSE,
         FALSE,
         FALSE,
         "Windows NT x86",
         "NTx86"},
        {"2000",
         {L"2", L"5.0.2195", L"1", L"0", L"9", L"0"},
         TRUE,
         0x10,
         TRUE,
         FALSE,
         FALSE,
         "Windows NT x86",
         "NTx86"},
        {"XP x86",
         {L"2", L"5.1.2600", L"1", L"0", L"0", L"0"},
         TRUE,
         0x20,
         TRUE,
         FALSE,
         FALSE,
         "Windows NT x86",
         "NTx86"},
        {"Server 2003 x64",
         {L"2", L"5.2.3790", L"3", L"0", L"9", L"0"},
         TRUE,
         0x20 | 0x10000,
         FALSE,
         TRUE,
         FALSE,
         "Windows x64",
         "NTamd64"},
        {"Vista x64",
         {L"2", L"6.0.6000", L"1", L"0", L"9", L"0"},
         TRUE,
         0x40,
         FALSE,
         TRUE,
         FALSE,
         "Windows x64",
         "NTamd64"},
        {"7 x86",
         {L"2", L"6.1.7601", L"1", L"0", L"0", L"0"},
         TRUE,
         0x80,
         TRUE,
         FALSE,
         FALSE,
         "Windows NT x86",
         "NTx86"},
        {"2008 R2 x64 terminal server",
         {L"2", L"6.1.7601", L"3", L"16", L"9", L"0"},
         TRUE,
         0x80 | 0x10000 | 0x1000000,
         FALSE,
         TRUE,
         FALSE,
         "Windows x64",
         "NTamd64"},
        {"workstation with the terminal bit",
         {L"2", L"6.1.7601", L"1", L"16", L"9", L"0"},
         TRUE,
         0x80,
         FALSE,
         TRUE,
         FALSE,
         "Windows x64",
         "NTamd64"},
        {"domain controller",
         {L"2", L"6.2.9200", L"2", L"0", L"9", L"0"},
         TRUE,
         0x80 | 0x10000,
         FALSE,
         TRUE,
         FALSE,
         "Windows x64",
         "NTamd64"},
        {"10 x64",
         {L"2", L"10.0.19045", L"1", L"0", L"9", L"0"},
         TRUE,
         0x80,
         FALSE,
         TRUE,
         FALSE,
         "Windows x64",
         "NTamd64"},
        {"x64 under WOW64",
         {L"2", L"6.1.7601", L"3", L"16", L"9", L"1"},
         FALSE,
         0x80,
         FALSE,
         TRUE,
         TRUE,
         "Windows x64",
         "NTamd64"},
        {"Itanium",
         {L"2", L"6.1.7601", L"1", L"0", L"6", L"0"},
         TRUE,
         0x80,
         FALSE,
         FALSE,
         FALSE,
         "Windows NT x86",
         "NTx86"},
        {"unknown platform",
         {L"3", L"6.1.7601", L"1", L"0", L"9", L"0"},
         FALSE,
         0,
         FALSE,
         FALSE,
         FALSE,
         "Windows NT x86",
         "NTx86"},
    };
    for (const Case& c : cases) {
        // Clears the flags for each row; the last row expects zero and would otherwise see the
        // kind of the row before it.
        useSystem(c.system);
        EXPECT_EQ(CEnvironment::kGetOsVersionCheck(), c.result) << c.name;
        EXPECT_EQ(CEnvironment::OsKindFlags, c.flags) << c.name;
        EXPECT_EQ(CEnvironment::kIsX86(), c.x86) << c.name;
        EXPECT_EQ(CEnvironment::kIsAMD64(), c.amd64) << c.name;
        EXPECT_EQ(CEnvironment::kIsWOW64(), c.wow64) << c.name;
        EXPECT_STREQ(CEnvironment::kGetEnvironment(), c.environment) << c.name;
        EXPECT_STREQ(CEnvironment::kGetPerentDriverPlatform(), c.platformName) << c.name;
    }
}

TEST_F(EnvironmentTest, KindPredicates) {
    struct Case {
        const wchar_t* platformId;
        const wchar_t* version;
        // win2k and winxp mean that version or a later one, so 6.0 sets both. vista holds for 6.0
        // alone, win7 also covers 6.2, and vistaLater joins the two. winnt holds for 4.0 only and
        // is FALSE on every later NT system.
        BOOL win9x, winnt, win2k, winxp, vista, win7, vistaLater;
    } cases[] = {
        {L"1", L"4.10.0", TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE},
        {L"2", L"4.0.0", FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE},
        {L"2", L"5.0.0", FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE},
        {L"2", L"5.1.0", FALSE, FALSE, TRUE, TRUE, FALSE, FALSE, FALSE},
        {L"2", L"6.0.0", FALSE, FALSE, TRUE, TRUE, TRUE, FALSE, TRUE},
        {L"2", L"6.2.0", FALSE, FALSE, TRUE, TRUE, FALSE, TRUE, TRUE},
    };
    for (const Case& c : cases) {
        useSystem({c.platformId, c.version, L"1", L"0", L"9", L"0"});
        // The result is ignored on purpose: it is FALSE for the first two rows, but the predicates
        // read the flags, which are set all the same.
        CEnvironment::kGetOsVersionCheck();
        // Narrows the version character by character for the failure messages, which works because
        // it is plain ASCII.
        const std::string name = std::string(c.version, c.version + wcslen(c.version));
        EXPECT_EQ(CEnvironment::kIsWin9x(), c.win9x) << name;
        EXPECT_EQ(CEnvironment::kIsWinnt(), c.winnt) << name;
        EXPECT_EQ(CEnvironment::kIsWin2k(), c.win2k) << name;
        EXPECT_EQ(CEnvironment::kIsWinXP(), c.winxp) << name;
        EXPECT_EQ(CEnvironment::kIsWinVista(), c.vista) << name;
        EXPECT_EQ(CEnvironment::kIsWin7(), c.win7) << name;
        EXPECT_EQ(CEnvironment::kIsWinVistaLater(), c.vistaLater) << name;
    }
}

TEST_F(EnvironmentTest, BeforeTheClassificationEverythingIsFalse) {
    EXPECT_FALSE(CEnvironment::kIsWin9x());
    EXPECT_FALSE(CEnvironment::kIsWin2k());
    EXPECT_FALSE(CEnvironment::kIsServer());
    EXPECT_FALSE(CEnvironment::kIsInstallTerminalService());
    // These fallback names are the ones a real x86 system gets, so they do not show whether the
    // classification has run.
    EXPECT_STREQ(CEnvironment::kGetEnvironment(), "Windows NT x86");
    EXPECT_STREQ(CEnvironment::kGetPerentDriverPlatform(), "NTx86");
}

TEST_F(EnvironmentTest, NtFourTerminalServerComesFromTheProductSuite) {
    // Suite mask 0 keeps the terminal bit out of the flags, so on NT 4.0 a TRUE can come only from
    // the registry value written below.
    useSystem({L"2", L"4.0.1381", L"3", L"0", L"0", L"0"});
    EXPECT_FALSE(CEnvironment::kGetOsVersionCheck());
    EXPECT_FALSE(CEnvironment::kIsInstallTerminalService());
    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\ProductOptions", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // REG_MULTI_SZ needs a null after each entry and one more at the end; the literal's own
    // terminator supplies the last. sizeof counts all of it, 11 + 16 + 1 = 28 bytes, where strlen
    // would stop after Enterprise.
    const char suites[] = "Enterprise\0Terminal Server\0";
    ASSERT_EQ(RegSetValueExA(key, "ProductSuite", 0, REG_MULTI_SZ,
                             reinterpret_cast<const BYTE*>(suites), sizeof suites),
              ERROR_SUCCESS);
    // No new classification is run between the two calls, so the product suite is read each time
    // the question is asked.
    EXPECT_TRUE(CEnvironment::kIsInstallTerminalService());
    EXPECT_TRUE(CEnvironment::kValidateProductSuite("Enterprise"));
    // An entry has to match as a whole and in the same letter case; neither a lower-case spelling
    // nor the first word is enough.
    EXPECT_FALSE(CEnvironment::kValidateProductSuite("terminal server"));
    EXPECT_FALSE(CEnvironment::kValidateProductSuite("Terminal"));
    // A list stored without its terminators still ends at the value's last byte.
    ASSERT_EQ(RegSetValueExA(key, "ProductSuite", 0, REG_MULTI_SZ,
                             reinterpret_cast<const BYTE*>("Terminal Server"), 15),
              ERROR_SUCCESS);
    // The 15 bytes stored above are the bare text without any null, so the reader has to end the
    // list itself instead of scanning on past the value.
    EXPECT_TRUE(CEnvironment::kValidateProductSuite("Terminal Server"));
    // The same text with its null, 16 bytes, but stored as a single string: a value of the wrong
    // type is not accepted as a list.
    ASSERT_EQ(RegSetValueExA(key, "ProductSuite", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>("Terminal Server"), 16),
              ERROR_SUCCESS);
    EXPECT_FALSE(CEnvironment::kValidateProductSuite("Terminal Server"));
    RegCloseKey(key);
}

TEST_F(EnvironmentTest, NameConversions) {
    struct EnvCase {
        const char* environment;
        // Two environments lead to NTx86, so this direction loses the difference between them.
        // Names are compared without regard to case.
        const char* platformName;
    } envCases[] = {{"Windows 4.0", "NTx86"},
                    {"windows nt x86", "NTx86"},
                    {"Windows x64", "NTamd64"},
                    {"Windows IA64", ""}};
    for (const EnvCase& c : envCases)
        EXPECT_STREQ(CEnvironment::kConvEnvToPlatform(c.environment), c.platformName)
            << c.environment;
    struct PlatformCase {
        const char* platformName;
        // The driver version settles what the platform name alone leaves open: NTx86 with version
        // 0 is Windows 4.0, with version 3 it is Windows NT x86.
        DWORD version;
        const char* environment;
    } platformCases[] = {{"NTx86", 0, "Windows 4.0"},
                         {"ntx86", 3, "Windows NT x86"},
                         {"NTAMD64", 3, "Windows x64"},
                         {"NTia64", 3, ""}};
    for (const PlatformCase& c : platformCases)
        EXPECT_STREQ(CEnvironment::kConvPlatformToEnv(c.platformName, c.version), c.environment)
            << c.platformName << " " << c.version;
}

TEST_F(EnvironmentTest, AdministratorsAreFoundAmongTheTokenGroups) {
    useSystem({L"2", L"6.1.7601", L"1", L"0", L"9", L"0"});
    CEnvironment::kGetOsVersionCheck();
    // S-1-5-32-544 is the well-known identifier of the built-in Administrators group. The whole
    // identifier has to match, so a domain group that merely ends in 544 does not count. A group
    // marked as deny still counts, so TRUE means membership and not that the process may use those
    // rights.
    struct Case {
        const wchar_t* groups;
        BOOL administrator;
    } cases[] = {
        {L"S-1-1-0;S-1-5-32-544;S-1-5-32-545", TRUE},
        {L"S-1-1-0;S-1-5-32-545", FALSE},
        {L"S-1-1-0;S-1-5-32-544:deny", TRUE},
        {L"S-1-5-21-1-2-3-544", FALSE},
        {L"", FALSE},
    };
    for (const Case& c : cases) {
        // The groups change without a new classification, so the token is examined again on each
        // call.
        platform::setMachineSetting(L"TokenGroups", c.groups);
        EXPECT_EQ(CEnvironment::kCheckAdministrators(), c.administrator)
            << std::string(c.groups, c.groups + wcslen(c.groups));
    }
    // The 9x family has no tokens: everybody counts.
    useSystem({L"1", L"4.10.0", L"1", L"0", L"0", L"0"});
    CEnvironment::kGetOsVersionCheck();
    EXPECT_TRUE(CEnvironment::kCheckAdministrators());
}

TEST_F(EnvironmentTest, TheClusterServiceIsLookedForOnServersOnly) {
    // The last field is 1 here and 4 in the batch test below, and the service is found in both, so
    // the answer does not depend on it.
    platform::setMachineSetting(L"Services", L"ClusSvc|Cluster Service|1");
    useSystem({L"2", L"6.1.7601", L"1", L"0", L"9", L"0"});
    CEnvironment::kGetOsVersionCheck();
    // The service is present, but product type 1 is a workstation, so the answer is 0 all the
    // same.
    EXPECT_EQ(CEnvironment::kCheckClusterService(), 0);

    useSystem({L"2", L"6.1.7601", L"3", L"0", L"9", L"0"});
    CEnvironment::kGetOsVersionCheck();
    EXPECT_EQ(CEnvironment::kCheckClusterService(), 1);
    // Still the same server, now without the cluster service: 0 has to come from the search and
    // not from the kind of system.
    platform::setMachineSetting(L"Services", L"LanmanServer|Server|4");
    EXPECT_EQ(CEnvironment::kCheckClusterService(), 0);
}

TEST_F(EnvironmentTest, ManyServicesAreEnumeratedInBatches) {
    std::wstring services;
    // So many entries do not fit one answer of the service manager, so the search has to continue
    // from where each batch ended. The cluster service is added last, where a search that stopped
    // after the first batch would miss it, and in lower case, which must still match.
    for (int i = 0; i < 1500; ++i)
        services += L"Service" + std::to_wstring(i) + L"|A service of the test machine|4;";
    platform::setMachineSetting(L"Services", services + L"clussvc|Cluster Service|4");
    useSystem({L"2", L"6.1.7601", L"3", L"0", L"9", L"0"});
    CEnvironment::kGetOsVersionCheck();
    EXPECT_EQ(CEnvironment::kCheckClusterService(), 1);
    // The same long list without the cluster service shows that the search comes to an end and
    // then reports 0.
    platform::setMachineSetting(L"Services", services);
    EXPECT_EQ(CEnvironment::kCheckClusterService(), 0);
}

TEST_F(EnvironmentTest, AMissingKernelFunctionFailsTheClassification) {
    // The function has to be gone before the classification runs, since that is when it is looked
    // up.
    platform::removeSystemExport(L"kernel32.dll", "GetNativeSystemInfo");
    useSystem({L"2", L"6.1.7601", L"1", L"0", L"9", L"0"});
    EXPECT_FALSE(CEnvironment::kGetOsVersionCheck());
    // The kind is stored even though the call fails, and x86 is set although the architecture
    // setting is that of an x64 system. A caller therefore has to check the result before it
    // relies on the processor predicates.
    EXPECT_EQ(CEnvironment::OsKindFlags, 0x80u);
    EXPECT_TRUE(CEnvironment::kIsX86());
}

}  // namespace
