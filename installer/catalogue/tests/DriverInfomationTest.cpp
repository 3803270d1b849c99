// The catalogue facade: initialisation and its failure, a run's list and error information
// through the facade, and the copy that expands compressed driver files.
#include <gtest/gtest.h>

#include <string>

#include "installer/catalogue/DriverInfomation.h"
#include "installer/catalogue/tests/CatalogueTestSupport.h"
#include "installer/catalogue/tests/SampleMedia.h"
#include "platform/testing/SystemModules.h"

namespace {

using namespace cataloguetest;

// Drives the catalogue facade from initialisation through a candidate run to its file copy,
// checking return codes, out parameters and the detail log together. The base fixture sets up only
// logging and the OS kind, so a test can remove the setup library or lay out media before a facade
// exists. The derived fixture adds an initialised facade and a target folder for the copy tests.
// The number in brackets at the end of a log line tells apart the exits of one method, which is
// how the failure tests know which path was taken.
class DriverInfomationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        makeFolder("C:\\Temp");
        kSetDetailLogSetting(TRUE, kLog, 1);
        CEnvironment::OsKindFlags = kOsKindWin7;
    }
    void TearDown() override {
        kSetDetailLogSetting(FALSE, "", 0);
        CEnvironment::OsKindFlags = 0;
    }
    std::string log() const { return readMachineFile(kLog); }
};

TEST_F(DriverInfomationTest, InitialisationWithoutTheSetupLibraryKeepsNoReader) {
    // Must come before QCDIInitialize, which is where the load failure is reported.
    platform::removeSystemModule(L"SetupApi.DLL");
    CDriverInfomation facade;
    EXPECT_EQ(facade.QCDIInitialize("C:\\Pkg\\INSTDLL\\DrvInst"), QCDIERR_SETUPAPI_NOTLOAD);
    EXPECT_NE(facade.m_pSetupApi, nullptr) << "the object made stays until the facade goes";
    EXPECT_EQ(facade.m_pInfFile, nullptr);
    EXPECT_EQ(facade.m_pCandidateDriverInfomation, nullptr);
    EXPECT_NE(log().find("CDriverInfomation::QCDIInitialize() return QCDIERR_SETUPAPI_NOTLOAD (1)"),
              std::string::npos);
}

TEST_F(DriverInfomationTest, RunThroughTheFacadeHandsOutListAndErrorInformation) {
    layMediaFolder("C:\\Media\\a", "x64");
    // This second folder is the one whose INF the run reports below as having the wrong platform.
    layMediaFolder("C:\\Media\\b", "x64", false);
    CDriverInfomation facade;
    ASSERT_EQ(facade.QCDIInitialize("C:\\Pkg\\INSTDLL\\DrvInst"), QCDIERR_SUCCESS);
    ASSERT_NE(facade.m_pCandidateDriverInfomation, nullptr);
    // A second call on a live facade is refused with its own code even though the arguments are
    // the same.
    EXPECT_EQ(facade.QCDIInitialize("C:\\Pkg\\INSTDLL\\DrvInst"), QCDIERR_CREATE_CLASS)
        << "initialised once";

    // An error code does not mean an empty result: the run reports the INF in folder b and still
    // hands out two candidates.
    EXPECT_EQ(facade.QCDIMakeCandidateDriverList("C:\\Media", "", FALSE), QCDIERR_READINFERR);
    CString info1, info2;
    facade.QCDIGetErrorInfomatio(&info1, &info2);
    EXPECT_STREQ(info1, "C:\\Media\\b\\QIVS4536.INF");
    EXPECT_STREQ(info2, "Platform value is not equaled");
    auto* list = facade.QCDIGetCandidateDriverList();
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_STREQ(list->GetHead().strDriverName, "QIVS 4536 PCL");
    // Without a display language the system default is taken, as hexadecimal digits.
    EXPECT_EQ(list->GetHead().wVendorSetupLangID, 409);
    EXPECT_NE(log().find("CDriverInfomation::QCDIMakeCandidateDriverList() return [4] (1)"),
              std::string::npos);
    EXPECT_NE(log().find("pstrErrorInfo2=[Platform value is not equaled]"), std::string::npos);
}

class DecompressOrCopyTest : public DriverInfomationTest {
  protected:
    void SetUp() override {
        // The base SetUp has to run first so that the initialisation below is logged and sees the
        // Windows 7 kind.
        DriverInfomationTest::SetUp();
        ASSERT_EQ(facade_.QCDIInitialize("C:\\Pkg\\INSTDLL\\DrvInst"), QCDIERR_SUCCESS);
        makeFolder("C:\\Target");
    }
    CDriverInfomation facade_;
};

TEST_F(DecompressOrCopyTest, PlainSourceIsCopied) {
    writeMachineFile("C:\\Media\\qivscl.ini", "[Color]\r\nMode=Auto\r\n");
    writeMachineFile("C:\\Target\\qivscl.ini", "older\r\n");
    // Starts non-empty to show that a plain copy clears the out parameter instead of leaving it
    // untouched.
    CString compressed = "left over";
    EXPECT_TRUE(facade_.kSetupDecompressOrCopyFile("C:\\Media\\qivscl.ini",
                                                   "C:\\Target\\qivscl.ini", nullptr, &compressed));
    EXPECT_EQ(readMachineFile("C:\\Target\\qivscl.ini"), "[Color]\r\nMode=Auto\r\n");
    EXPECT_STREQ(compressed, "");
}

TEST_F(DecompressOrCopyTest, CompressedSourcesAreExpanded) {
    const std::string module = sampleModule("v3");
    // The name asked for need not exist on the media. The stored name has its last extension
    // character replaced by an underscore, QIVSGR.DLL becoming QIVSGR.DL_, and a name without
    // extension gains "._", QIVSDATA becoming QIVSDATA._.
    struct Case {
        const char* stored;  // the file on the media
        const char* source;  // the name asked for
        const char* target;
        const char* compressedCopy;  // "" when none is made
    } cases[] = {
        {"C:\\Media\\QIVSGR.DL_", "C:\\Media\\QIVSGR.DLL", "C:\\Target\\QIVSGR.DLL",
         "C:\\Target\\QIVSGR.DL_"},
        {"C:\\Media\\QIVSDATA._", "C:\\Media\\QIVSDATA", "C:\\Target\\QIVSDATA",
         "C:\\Target\\QIVSDATA._"},
        // Stored compressed under its own name: expanded, nothing else copied.
        {"C:\\Media\\tonvexcd.dll", "C:\\Media\\tonvexcd.dll", "C:\\Target\\tonvexcd.dll", ""},
    };
    for (const Case& c : cases) {
        const std::string bytes = platform::testing::szddCompress(module, 'L');
        writeMachineFile(c.stored, bytes);
        CString compressed;
        EXPECT_TRUE(facade_.kSetupDecompressOrCopyFile(c.source, c.target, nullptr, &compressed))
            << c.source;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binaries, as
        // EXPECT_EQ would.
        EXPECT_TRUE(readMachineFile(c.target) == module) << c.source;
        EXPECT_STREQ(compressed, c.compressedCopy) << c.source;
        // When a compressed copy is named, it lies beside the expanded file and holds the media's
        // bytes unchanged.
        if (*c.compressedCopy) {
            EXPECT_TRUE(readMachineFile(c.compressedCopy) == bytes) << c.source;
        }
    }
}

TEST_F(DecompressOrCopyTest, FailuresAnswerFalse) {
    // Neither the plain nor the compressed file exists here. The last argument is null, so the
    // caller may leave out the compressed name.
    EXPECT_FALSE(facade_.kSetupDecompressOrCopyFile("C:\\Media\\none.dll", "C:\\Target\\none.dll",
                                                    nullptr, nullptr));
    EXPECT_NE(log().find("kSetupDecompressOrCopyFile() return FALSE (3)"), std::string::npos);
    // A compressed file that states more than it holds is not expanded.
    std::string lying = platform::testing::szddCompress("short", 'L');
    // Bytes 10 to 13 of an SZDD header hold the expanded length, low byte first. Overwriting the
    // lower two turns 5 into 0xFFFF, so the header promises 65535 bytes where the data yields
    // five.
    lying[10] = '\xFF';
    lying[11] = '\xFF';
    writeMachineFile("C:\\Media\\lying.dll", lying);
    EXPECT_FALSE(facade_.kSetupDecompressOrCopyFile("C:\\Media\\lying.dll", "C:\\Target\\lying.dll",
                                                    nullptr, nullptr));
    EXPECT_NE(log().find("kSetupDecompressOrCopyFile() return FALSE (5)"), std::string::npos);
}

}  // namespace
