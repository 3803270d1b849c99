// The candidate list builder over driver media: the sample media's models with every file,
// the description file's keys and their refusals, the driver version rule, failed runs that
// keep what they read, further runs that append, and the model and file rules of an INF.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>

#include <string>
#include <vector>

#include "installer/catalogue/CandidateDriverInfomation.h"
#include "installer/catalogue/tests/CatalogueTestSupport.h"
#include "installer/catalogue/tests/SampleMedia.h"
#include "installer/support/CommonFunction.h"

namespace {

using namespace cataloguetest;

// Lays driver media on the test machine's disk, runs the candidate list builder over them and
// checks the result code, the error fields and the records. The fixture holds one builder per
// test, and its runs append to one list, so case tables either count on from the rows before or
// call clearList first. The pointers records() returns lead into that list and hold only until its
// entries are removed. Two tests stand apart at the end: one on the spooler folders the builder
// gives its reader, and one built only when a folder of ready-made media is defined.
std::vector<const CCandidateDriver*> records(CCandidateDriverInfomation& builder) {
    std::vector<const CCandidateDriver*> out;
    for (POSITION pos = builder.m_lstCandidateDriver.GetHeadPosition(); pos;)
        out.push_back(&builder.m_lstCandidateDriver.GetNext(pos));
    return out;
}

// "file>destination id>destination folder>found" per driver file.
std::string filesOf(const CCandidateDriver& driver) {
    std::string text;
    for (POSITION pos = driver.pDriverFileList->GetHeadPosition(); pos;) {
        const CDriverFile& file = driver.pDriverFileList->GetNext(pos);
        text += std::string(file.strFileName) + ">" + file.strDestDirId.GetString() + ">" +
                file.strDestFolder.GetString() + ">" + (file.bFound ? "found" : "missing") + "\n";
    }
    return text;
}

// Owns the chain of Setup API, INF reader and builder, each made from the one before it. The log
// setting and the system flags are global, so SetUp sets them and TearDown puts them back for the
// next test.
class CandidateDriverListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        makeFolder("C:\\Temp");
        kSetDetailLogSetting(TRUE, kLog, 1);
        CEnvironment::OsKindFlags = kOsKindWin7;
        BOOL bound = FALSE;
        api_ = new CSetupApi(&bound, "C:\\Pkg\\INSTDLL\\DrvInst");
        // A failed bind leaves SetUp here with the reader and the builder still null. TearDown
        // runs all the same, and deleting null pointers does nothing.
        ASSERT_TRUE(bound);
        inf_ = new CInfFile(api_);
        builder_ = new CCandidateDriverInfomation(inf_);
    }
    void TearDown() override {
        // Deleted in the reverse order of making, because the builder was given the reader and the
        // reader the Setup API.
        delete builder_;
        delete inf_;
        delete api_;
        kSetDetailLogSetting(FALSE, "", 0);
        CEnvironment::OsKindFlags = 0;
    }
    QCDIERR run(const char* folder, BOOL listedOnly = FALSE, const char* language = "1041") {
        return builder_->kMakeCandidateDriverList(folder, language, listedOnly);
    }
    // x64 media whose description file holds the platform and these lines.
    void layWithDsc(const std::string& folder, const std::string& lines) {
        layMediaFolder(folder, "x64", false);
        // A case can test the Platform key itself only by putting it on its first line; otherwise
        // NTamd64 is written ahead of its lines, since x64 media without a platform are refused.
        const bool ownPlatform = lines.rfind("Platform=", 0) == 0;
        writeMachineFile(
            (folder + "\\DRVINST.DSC").c_str(),
            "[DrvInst]\r\n" + std::string(ownPlatform ? "" : "Platform=NTamd64\r\n") + lines);
    }
    std::string error2() const { return builder_->m_strErrorInfo2.GetString(); }
    // Empties the list as the builder's destructor would, for a case table's next row.
    void clearList() {
        for (POSITION pos = builder_->m_lstCandidateDriver.GetHeadPosition(); pos;)
            delete builder_->m_lstCandidateDriver.GetNext(pos).pDriverFileList;
        builder_->m_lstCandidateDriver.RemoveAll();
    }
    std::string log() const { return readMachineFile(kLog); }

    CSetupApi* api_ = nullptr;
    CInfFile* inf_ = nullptr;
    CCandidateDriverInfomation* builder_ = nullptr;
};

TEST_F(CandidateDriverListTest, FoldersWithoutInfFiles) {
    makeFolder("C:\\Media\\Empty");
    EXPECT_EQ(run("C:\\Media\\Empty"), QCDIERR_SOURCEPATHNG);
    // A folder that does hold files, even in a subfolder, gets the same answer as an empty one as
    // long as no INF is among them.
    writeMachineFile("C:\\Media\\Docs\\Sub\\readme.txt", "no INF here\r\n");
    EXPECT_EQ(run("C:\\Media\\Docs"), QCDIERR_SOURCEPATHNG);
    EXPECT_TRUE(builder_->m_lstCandidateDriver.IsEmpty());
}

TEST_F(CandidateDriverListTest, SampleMediaGiveTheSampleModelsWithEveryFile) {
    layMediaFolder("C:\\Media\\x64", "x64");
    layMediaFolder("C:\\Media\\x86", "x86");
    // One run over the parent folder takes in both media: the x64 models come first, then the x86
    // ones, each pair in the order PCL, fax. The index arithmetic in the loop below rests on this
    // order.
    ASSERT_EQ(run("C:\\Media"), QCDIERR_SUCCESS) << error2();
    const auto list = records(*builder_);
    ASSERT_EQ(list.size(), 4u);
    const char* const names[] = {"QIVS 4536 PCL", "QIVS 4536 PCL Fax", "QIVS 4536 PCL",
                                 "QIVS 4536 PCL Fax"};
    const char* const platforms[] = {"NTamd64", "NTamd64", "NTx86", "NTx86"};
    for (size_t i = 0; i < list.size(); ++i) {
        const CCandidateDriver& d = *list[i];
        SCOPED_TRACE(std::string(platforms[i]) + " " + names[i]);
        EXPECT_STREQ(d.strDriverName, names[i]);
        EXPECT_STREQ(d.strPlatform, platforms[i]);
        // No DSC Version: the driver file's fixed version (expanded from QIVSGR.DL_) says 3.
        EXPECT_EQ(d.dwDriverVersion, 3u);
        EXPECT_STREQ(d.strDriverFile, "QIVSGR.DLL");
        EXPECT_STREQ(d.strCatalogFile, "qivs4536.cat");
        EXPECT_TRUE(d.bListedInDrvInst);
        // Even places are the PCL models and odd ones the fax models. Only the first model of each
        // media carries the flag, though both are listed.
        EXPECT_EQ(d.bFirstInDrvInst, i % 2 == 0);
        EXPECT_TRUE(d.bUSBPermit);
        EXPECT_TRUE(d.bPrinterPropertyDisplay);
        EXPECT_TRUE(d.bInfCopy);
        EXPECT_EQ(d.dwDriverVersionDownOption, 1u);
        EXPECT_STREQ(d.strModelName, "QIVS 4536");
        EXPECT_STREQ(d.strDrvInstMonitorName, i % 2 == 0 ? "" : "QIVS Language Monitor");
        EXPECT_STREQ(d.strVendorSetupProgram, "vsetup.exe");
        EXPECT_STREQ(d.strVendorSetupParameter, "/quiet");
        EXPECT_EQ(d.wVendorSetupLangID, 1041);
        EXPECT_STREQ(d.strIniFileName, "ZQISETUP.ini");
        EXPECT_STREQ(d.strIniFileFolder, "C:\\Windows\\System32");
        EXPECT_STREQ(d.strDefaultDataType, "RAW");
        EXPECT_STREQ(d.strPrintProcessor, "winprint");
        EXPECT_NE(d.tmDriverFileTime, 0);
        EXPECT_STREQ(d.strProviderName, "QIVS");
    }
    const CCandidateDriver& pcl = *list[0];
    EXPECT_STREQ(pcl.strInfPath, "C:\\Media\\x64\\QIVS4536.INF");
    EXPECT_STREQ(pcl.strInstallSection, "QIVS4536");
    EXPECT_STREQ(pcl.strConfigFile, "tonvexui.dll");
    EXPECT_STREQ(pcl.strDataFile, "qivscl.ini");
    EXPECT_STREQ(pcl.strHelpFile, "QIVSHLP.HLP");
    EXPECT_STREQ(pcl.strMonitorName, "QIVS Language Monitor");
    EXPECT_STREQ(pcl.strMonitorDLL, "qivslm.dll");
    EXPECT_STREQ(pcl.strComment, "QIVS 4536 series");
    EXPECT_STREQ(pcl.strHardwareID, "QIVSQIVS_4536_PCL0F1A");
    EXPECT_STREQ(pcl.strColorProfiles, "qivs4536.icm,");
    EXPECT_EQ(std::string(pcl.strCopyFileList), sampleCopyList(","));
    // One flag entry per copied file, in copy order: the second, QIVSGR.DLL, has flags of its own
    // and the others say EMPTY. The loop starts at 2 because two are written here, and its last 3
    // stand for the colour profile and the two monitor files.
    std::string flags = "EMPTY,0x00000020,";
    for (size_t i = 2; i < 2 + kDriverSectionModules.size() + kDriverSectionData.size() + 3; ++i)
        flags += "EMPTY,";
    EXPECT_EQ(std::string(pcl.strCopyFlagList), flags);
    const std::string x64 = "C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64\\3";
    // The expected list follows the copy order: the two named files, the shared modules and data
    // files, then the profile and the monitor files, which go to other folders under other
    // destination ids.
    std::string files =
        "tonvexui.dll>66000>" + x64 + ">found\nQIVSGR.DLL>66000>" + x64 + ">found\n";
    for (const auto* names : {&kDriverSectionModules, &kDriverSectionData})
        for (const std::string& name : *names)
            files += name + ">66000>" + x64 + ">found\n";
    EXPECT_EQ(filesOf(pcl), files +
                                "qivs4536.icm>66003>C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\COLOR>"
                                "found\nqivslm.dll>66002>C:\\WINDOWS\\SYSTEM32>found\n"
                                "qdrvlg64.dll>66002>C:\\WINDOWS\\SYSTEM32>found\n");
    // Steps past the head to the second file, QIVSGR.DLL, the one that carries copy flags. The
    // pointer leads into the record's own list, so the reference outlives the lambda.
    const CDriverFile& driverFile = *[&] {
        POSITION pos = pcl.pDriverFileList->GetHeadPosition();
        pcl.pDriverFileList->GetNext(pos);
        return &pcl.pDriverFileList->GetAt(pos);
    }();
    EXPECT_STREQ(driverFile.strSourceFolder, "C:\\Media\\x64");
    EXPECT_EQ(driverFile.dwSourceDiskId, 1u);
    EXPECT_STREQ(driverFile.strSourceDiskName, "QIVS Driver Disk");
    EXPECT_STREQ(driverFile.strCopyFlags, "0x00000020");

    // Without ConfigFile and DataFile both carry the driver file.
    const CCandidateDriver& fax = *list[1];
    EXPECT_STREQ(fax.strConfigFile, "QIVSGR.DLL");
    EXPECT_STREQ(fax.strDataFile, "QIVSGR.DLL");
    EXPECT_STREQ(fax.strComment, "QIVS 4536 series fax");
    EXPECT_STREQ(fax.strColorProfiles, "");
    // Four files fewer than the PCL model: no tonvexui.dll, no colour profile and neither of the
    // two monitor files.
    EXPECT_EQ(fax.pDriverFileList->GetCount(),
              static_cast<INT_PTR>(1 + kDriverSectionModules.size() + kDriverSectionData.size()));

    // The x86 media's files: the Setup API names the machine's printer driver folder.
    EXPECT_STREQ(list[2]->strInfPath, "C:\\Media\\x86\\QIVS4536.INF");
    EXPECT_EQ(filesOf(*list[2]), filesOf(pcl));
}

TEST_F(CandidateDriverListTest, X64MediaWithoutDescriptionFileFailOnThePlatform) {
    layMediaFolder("C:\\Media\\x64", "x64", false);
    EXPECT_EQ(run("C:\\Media"), QCDIERR_READINFERR);
    EXPECT_EQ(error2(), "Platform value is not equaled");
    EXPECT_STREQ(builder_->m_strErrorInfo1, "C:\\Media\\x64\\QIVS4536.INF");
    EXPECT_TRUE(builder_->m_lstCandidateDriver.IsEmpty());
    // Without a description file the platform counts as NTx86, so the x64 INF's NTamd64 cannot
    // match it. This is why layWithDsc adds a Platform line.
    EXPECT_NE(log().find("DSC Platform=[NTx86] INF Platform=[NTamd64]"), std::string::npos);
}

TEST_F(CandidateDriverListTest, DescriptionFileValues) {
    struct Case {
        const char* lines;
        const char* key;  // nullptr: accepted
    } cases[] = {
        {"NeedReboot=maybe\r\n", "NeedReboot"},
        {"NeedReboot=on\r\n", nullptr},
        {"Platform=NTia64\r\n", "Platform"},
        {"PreventSameKindUpdate=1\r\n", "PreventSameKindUpdate"},
        {"Version=4\r\n", "Version"},
        {"Version=3.0\r\n", "Version"},
        {"InfCopy=yes\r\n", "InfCopy"},
        {"DriverVersionDownOption=Up\r\n", "DriverVersionDownOption"},
        {"UserCodeOK=sometimes\r\n", "UserCodeOK"},
        {"USBPermit=X\r\n", "USBPermit"},
        {"IniFileName=a.ini,temp,..\\..\\Windows\r\n", "IniFileName"},
        {"IniFileName=a.ini,root,\\Windows\r\n", "IniFileName"},
        {"IniFileName=a.ini,temp,Qivs\\Setup\\\r\n", nullptr},
    };
    for (const Case& c : cases) {
        // The row's distance from the start of the table names its folder, so the first row uses
        // C:\Media\c0, the next c1, and no row finds files of another.
        const std::string folder = std::string("C:\\Media\\c") + std::to_string(&c - cases);
        layWithDsc(folder, c.lines);
        const QCDIERR result = run(folder.c_str());
        if (c.key) {
            // A refusal names the key at fault, not its value. The IniFileName rows show that a
            // subfolder with ".." or a leading backslash is refused.
            EXPECT_EQ(result, QCDIERR_READINFERR) << c.lines;
            EXPECT_EQ(error2(), c.key) << c.lines;
        } else {
            EXPECT_EQ(result, QCDIERR_SUCCESS) << c.lines << error2();
        }
    }
    const auto list = records(*builder_);
    // Only the two accepted rows add records, two models each. So list[0] belongs to
    // "NeedReboot=on" and list[2] to the last row; another accepted row put between them would
    // shift these places.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(list[0]->bNeedReboot) << "ON in lower case";
    // The full folder loses the trailing backslash, while the subfolder on the next line keeps it
    // as written.
    EXPECT_STREQ(list[2]->strIniFileFolder, "C:\\Windows\\Temp\\Qivs\\Setup");
    EXPECT_STREQ(list[2]->strIniFileSubFolder, "Qivs\\Setup\\");
    EXPECT_STREQ(list[2]->strIniFileName, "a.ini");
}

TEST_F(CandidateDriverListTest, UserCodeWordsAndDownOption) {
    struct Case {
        const char* lines;
        DWORD install, mode, down;
    } cases[] = {
        {"UserCodeOK=ON\r\n", 1, 1, 1},
        {"UserCodeOK=force\r\nDriverVersionDownOption=Down\r\n", 1, 2, 2},
        {"UserCodeOK=OFF\r\nDriverVersionDownOption=nodown\r\n", 0, 0, 1},
        {"", 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Empties the list so that GetHead below is a model of this row and not of the first one.
        clearList();
        const std::string folder = std::string("C:\\Media\\u") + std::to_string(&c - cases);
        layWithDsc(folder, c.lines);
        ASSERT_EQ(run(folder.c_str()), QCDIERR_SUCCESS) << c.lines << error2();
        const CCandidateDriver& d = builder_->m_lstCandidateDriver.GetHead();
        EXPECT_EQ(d.dwUserCodeInstall, c.install) << c.lines;
        EXPECT_EQ(d.dwUserCodeMode, c.mode) << c.lines;
        // "nodown" and a missing key both give 1 and "Down" gives 2. The mode is 0 for OFF or no
        // key, 1 for ON and 2 for force.
        EXPECT_EQ(d.dwDriverVersionDownOption, c.down) << c.lines;
    }
}

// With a user-code provider registered, "ON" does not ask for the provider's install.
TEST_F(CandidateDriverListTest, UserCodeOnWithARegisteredProvider) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\VELMO\\tonucode\\Providers", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char provider[] = "tonucode.dll";
    // The size is that of the array, so it counts the terminating zero, which REG_SZ data should
    // include.
    RegSetValueExA(key, "ProviderDLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(provider),
                   sizeof provider);
    RegCloseKey(key);
    // Checks the starting condition through the builder's own query, so a wrong registry path
    // fails here and not in the values below.
    EXPECT_TRUE(CCandidateDriverInfomation::kGetQuarloRegisterStatus());
    layWithDsc("C:\\Media\\q", "UserCodeOK=ON\r\n");
    ASSERT_EQ(run("C:\\Media\\q"), QCDIERR_SUCCESS) << error2();
    // The same line gives an install value of 1 when no provider is registered. The mode stays 1
    // either way, so only the install depends on the registry.
    EXPECT_EQ(builder_->m_lstCandidateDriver.GetHead().dwUserCodeInstall, 0u);
    EXPECT_EQ(builder_->m_lstCandidateDriver.GetHead().dwUserCodeMode, 1u);
}

TEST_F(CandidateDriverListTest, DriverVersionRule) {
    struct Case {
        const char* driverKind;  // the module stored as QIVSGR.DL_
        const char* dscLines;
        DWORD version;
    } cases[] = {
        {"v3", "", 3},
        {"v2", "", 2},
        {"win16", "", 0},
        {"v3", "Version=2\r\n", 2},
        {"v2", "Version=0\r\n", 0},
    };
    for (const Case& c : cases) {
        const std::string folder = std::string("C:\\Media\\v") + std::to_string(&c - cases);
        layMediaFolder(folder, "x64", false, c.driverKind);
        writeMachineFile((folder + "\\DRVINST.DSC").c_str(),
                         std::string("[DrvInst]\r\nPlatform=NTamd64\r\n") + c.dscLines);
        // The list grows from row to row, so each row is measured against the count before it: two
        // models more per run, the last of them at the tail.
        const size_t before = builder_->m_lstCandidateDriver.GetCount();
        ASSERT_EQ(run(folder.c_str()), QCDIERR_SUCCESS) << c.driverKind << error2();
        ASSERT_EQ(builder_->m_lstCandidateDriver.GetCount(), static_cast<INT_PTR>(before + 2));
        // The last two rows set a Version that differs from the module's own, and the description
        // file wins: a v3 module with Version=2 gives 2. A Version of 0 counts as given, too, and
        // is not replaced by the module's 2.
        EXPECT_EQ(builder_->m_lstCandidateDriver.GetTail().dwDriverVersion, c.version)
            << c.driverKind << " " << c.dscLines;
    }
    // A driver file that is no module reads as version 0.
    layWithDsc("C:\\Media\\plain", "");
    writeMachineFile("C:\\Media\\plain\\QIVSGR.DLL", "not a module\r\n");
    // With the compressed module gone, the plain text file is the only QIVSGR left to read a
    // version from.
    DeleteFileA("C:\\Media\\plain\\QIVSGR.DL_");
    ASSERT_EQ(run("C:\\Media\\plain"), QCDIERR_SUCCESS) << error2();
    EXPECT_EQ(builder_->m_lstCandidateDriver.GetTail().dwDriverVersion, 0u);
    // The version is cached per INF and driver file; no temporary copy is left behind.
    CStringList left;
    CCommonFunction::kStdAfxDirFileList("C:\\Windows\\Temp", "ZOP*", left);
    EXPECT_TRUE(left.IsEmpty());
}

// Another signature makes no INF of the Setup API's style: it is skipped, DSC Version or not.
TEST_F(CandidateDriverListTest, OtherSignaturesAreSkipped) {
    for (const char* dsc : {"", "Version=3\r\n"}) {
        layWithDsc("C:\\Media\\s", dsc);
        std::string inf = mediaSource("x64/QIVS4536.INF");
        // 12 is the length of "$Windows NT$". If the text were not in the INF, replace would throw
        // on the position npos, so the test cannot pass with an unchanged signature.
        inf.replace(inf.find("$Windows NT$"), 12, "$Windows 2000$");
        writeMachineFile("C:\\Media\\s\\QIVS4536.INF", inf);
        // A skipped INF still counts as found: the run succeeds with an empty list, whereas a
        // folder without an INF gives QCDIERR_SOURCEPATHNG.
        EXPECT_EQ(run("C:\\Media\\s"), QCDIERR_SUCCESS) << dsc;
        EXPECT_TRUE(builder_->m_lstCandidateDriver.IsEmpty()) << dsc;
    }
}

TEST_F(CandidateDriverListTest, FailedRunKeepsWhatItReadAndFurtherRunsAppend) {
    layMediaFolder("C:\\Media\\a", "x64");
    layWithDsc("C:\\Media\\b", "NeedReboot=perhaps\r\n");
    EXPECT_EQ(run("C:\\Media"), QCDIERR_READINFERR);
    // Folder a is read before b, so its two models are already in the list when b's description
    // file stops the run.
    EXPECT_EQ(builder_->m_lstCandidateDriver.GetCount(), 2);
    EXPECT_STREQ(builder_->m_strErrorInfo1, "C:\\Media\\b\\QIVS4536.INF");
    EXPECT_EQ(error2(), "NeedReboot");
    EXPECT_EQ(run("C:\\Media\\a"), QCDIERR_SUCCESS);
    const auto list = records(*builder_);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_STREQ(list[2]->strDriverName, "QIVS 4536 PCL");
    // The same INF read twice gives records with separate file lists. Each list is deleted through
    // its own record, so a shared one would be deleted twice.
    EXPECT_NE(list[0]->pDriverFileList, list[2]->pDriverFileList);
}

TEST_F(CandidateDriverListTest, ListedOnlyDropsModelsTheDrvInstListDoesNotName) {
    layWithDsc("C:\\Media\\l", "DrvInst=QIVS 4536 PCL Fax\r\n");
    ASSERT_EQ(run("C:\\Media\\l", TRUE), QCDIERR_SUCCESS) << error2();
    auto list = records(*builder_);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0]->strDriverName, "QIVS 4536 PCL Fax");
    EXPECT_TRUE(list[0]->bListedInDrvInst);
    // The fax model is second in the INF but the first name in the DrvInst list, and the flag
    // follows that list.
    EXPECT_TRUE(list[0]->bFirstInDrvInst);
    ASSERT_EQ(run("C:\\Media\\l", FALSE), QCDIERR_SUCCESS);
    list = records(*builder_);
    // One record from the first run and two from the second. list[1] is the PCL model, which the
    // DrvInst line leaves out, so it is kept but carries neither flag.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[1]->bListedInDrvInst);
    EXPECT_FALSE(list[1]->bFirstInDrvInst);
}

// One INF of its own: print processor, monitor and copy-list rules of a model.
TEST_F(CandidateDriverListTest, ModelKeysOfTheInstallSection) {
    layWithDsc("C:\\Media\\k", "");
    writeMachineFile(
        "C:\\Media\\k\\QIVS4536.INF",
        "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\nLayoutFile=qivslay.inf\r\n"
        "[Manufacturer]\r\nQIVS=QIVS,NTamd64\r\n"
        "[QIVS.NTamd64]\r\n\"One\"=ONE,ID_ONE\r\n\"Two\"=TWO,ID_TWO\r\n"
        "[ONE]\r\nCopyFiles=@QIVSGR.DLL,COLOR,COLOR2\r\nDriverFile=QIVSGR.DLL\r\n"
        "PrintProcessor=qproc\r\nLanguageMonitor=Mon Only\r\n"
        "[TWO]\r\nCopyFiles=@QIVSGR.DLL,@QIVSGR.DLL\r\nDriverFile=QIVSGR.DLL\r\n"
        "PrintProcessor=qproc, qproc.dll\r\nLanguageMonitor=  Mon,  mon.dll\r\n"
        "DefaultDataType=NT EMF 1.008\r\n"
        "[COLOR]\r\nqivs4536.icm\r\n[COLOR2]\r\nqivs4536.icm\r\n"
        "[DestinationDirs]\r\nDefaultDestDir=66000\r\nCOLOR=66003\r\nCOLOR2=23\r\n");
    ASSERT_EQ(run("C:\\Media\\k"), QCDIERR_SUCCESS) << error2();
    const auto list = records(*builder_);
    ASSERT_EQ(list.size(), 2u);
    // A value without a comma names no processor: the spooler's default is taken.
    EXPECT_STREQ(list[0]->strPrintProcessor, "winprint");
    EXPECT_STREQ(list[0]->strPrintProcessorDLL, "");
    // "Mon Only" has no comma either, so the monitor is left empty, with no default in its place.
    EXPECT_STREQ(list[0]->strMonitorName, "");
    // The same profile from two sections is listed once.
    EXPECT_STREQ(list[0]->strColorProfiles, "qivs4536.icm,");
    // The driver file and the profile: the second entry for qivs4536.icm adds no file, although
    // COLOR2 has another destination id.
    EXPECT_EQ(list[0]->pDriverFileList->GetCount(), 2);
    EXPECT_STREQ(list[1]->strPrintProcessor, "qproc");
    EXPECT_STREQ(list[1]->strPrintProcessorDLL, "qproc.dll");
    // The blanks around both parts of "  Mon,  mon.dll" are dropped.
    EXPECT_STREQ(list[1]->strMonitorName, "Mon");
    EXPECT_STREQ(list[1]->strMonitorDLL, "mon.dll");
    EXPECT_STREQ(list[1]->strDefaultDataType, "NT EMF 1.008");
    // Section TWO names QIVSGR.DLL twice and it is listed once, as destination id, backslash, name
    // and a closing comma.
    EXPECT_STREQ(list[1]->strCopyFileList, "66000\\QIVSGR.DLL,");
}

// A copy list of a hundred thousand entries, every hundredth naming an earlier file again in
// other letters: each file is listed once, in the order of its first entry, with its disk.
TEST_F(CandidateDriverListTest, AHundredThousandCopyListEntriesAreEachListedOnce) {
    constexpr int kEntries = 100000;
    layWithDsc("C:\\Media\\big", "");
    std::string files, disks;
    int unique = 0;
    for (int i = 0; i < kEntries; ++i) {
        char name[32];
        if (i % 100 == 99) {
            // Points back 50 entries and in lower case: at i = 99 it writes f000049.dll, which is
            // F000049.DLL again. That entry always exists, because i - 50 ends in 49 and so is
            // never a repeat itself.
            std::snprintf(name, sizeof name, "f%06d.dll", i - 50);
        } else {
            std::snprintf(name, sizeof name, "F%06d.DLL", i);
            ++unique;
            // The disks go round from 1 to 7. Repeats get no line of their own, so each file has
            // one disk entry.
            disks += std::string(name) + "=" + std::to_string(1 + i % 7) + "\r\n";
        }
        files += std::string(name) + "\r\n";
    }
    writeMachineFile(
        "C:\\Media\\big\\QIVS4536.INF",
        "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n"
        "[Manufacturer]\r\nQIVS=QIVS,NTamd64\r\n[QIVS.NTamd64]\r\n\"One\"=ONE,ID_ONE\r\n"
        "[ONE]\r\nCopyFiles=@QIVSGR.DLL,FILES\r\nDriverFile=QIVSGR.DLL\r\n"
        "[FILES]\r\n" +
            files + "[SourceDisksFiles]\r\n" + disks +
            "[SourceDisksNames]\r\n1=\"Disk 1\"\r\n2=\"Disk 2\"\r\n3=\"Disk 3\"\r\n"
            "4=\"Disk 4\"\r\n5=\"Disk 5\"\r\n6=\"Disk 6\"\r\n7=\"Disk 7\"\r\n"
            "[DestinationDirs]\r\nDefaultDestDir=66000\r\n");
    // The files are not on the media: without a log, their misses cost a look each.
    kSetDetailLogSetting(FALSE, "", 0);
    ASSERT_EQ(run("C:\\Media\\big"), QCDIERR_SUCCESS) << error2();
    const auto list = records(*builder_);
    ASSERT_EQ(list.size(), 1u);
    // A thousand of the entries are repeats, which leaves 99000 files, plus the driver file named
    // ahead of the section.
    ASSERT_EQ(list[0]->pDriverFileList->GetCount(), 1 + unique);
    std::vector<const CDriverFile*> listed;
    for (POSITION pos = list[0]->pDriverFileList->GetHeadPosition(); pos;)
        listed.push_back(&list[0]->pDriverFileList->GetNext(pos));
    EXPECT_STREQ(listed[0]->strFileName, "QIVSGR.DLL");
    EXPECT_STREQ(listed[1]->strFileName, "F000000.DLL");
    EXPECT_STREQ(listed[99]->strFileName, "F000098.DLL");
    // The driver file takes place 0, so F000098.DLL stands at 99. Entry 99 was a repeat and took
    // no place, so F000100.DLL follows directly at 100.
    EXPECT_STREQ(listed[100]->strFileName, "F000100.DLL");
    EXPECT_STREQ(listed.back()->strFileName, "F099998.DLL");
    // The last entry, 99999, is a repeat, so the list ends with 99998. That leaves 3 when divided
    // by 7, which makes disk 4.
    EXPECT_EQ(listed.back()->dwSourceDiskId, 1u + 99998 % 7);
    const std::string copyList = list[0]->strCopyFileList.GetString();
    EXPECT_EQ(copyList.rfind("66000\\QIVSGR.DLL,66000\\F000000.DLL,", 0), 0u);
    // The repeats alone are written with a small f, so finding none shows that the spelling of the
    // first entry is the one kept.
    EXPECT_EQ(copyList.find("f0"), std::string::npos);
}

TEST_F(CandidateDriverListTest, DriverFileNamesStayInTheMediaFolder) {
    // A step up, a full path and a subfolder with a forward slash: each kind of path is refused
    // under the key DriverFile, so only a bare file name passes.
    for (const char* name : {"..\\QIVSGR.DLL", "C:\\Windows\\QIVSGR.DLL", "sub/QIVSGR.DLL"}) {
        clearList();
        layWithDsc("C:\\Media\\p", "");
        std::string inf = mediaSource("x64/QIVS4536.INF");
        const std::string key = "DriverFile=QIVSGR.DLL";
        inf.replace(inf.find(key), key.size(), std::string("DriverFile=") + name);
        writeMachineFile("C:\\Media\\p\\QIVS4536.INF", inf);
        EXPECT_EQ(run("C:\\Media\\p"), QCDIERR_READINFERR) << name;
        EXPECT_EQ(error2(), "DriverFile") << name;
    }
}

TEST_F(CandidateDriverListTest, WindowsNineXTimeOuts) {
    CEnvironment::OsKindFlags = kOsKindWin98;
    layWithDsc("C:\\Media\\t", "");
    std::string inf = mediaSource("x64/QIVS4536.INF");
    const std::string key = "DriverFile=QIVSGR.DLL";
    // find stops at the first DriverFile line, so only the first model's section gets the
    // time-out. The second model serves as the comparison without it.
    inf.replace(inf.find(key), key.size(), key + "\r\nNotSelectedTimeOut=30");
    writeMachineFile("C:\\Media\\t\\QIVS4536.INF", inf);
    ASSERT_EQ(run("C:\\Media\\t"), QCDIERR_SUCCESS) << error2();
    const auto list = records(*builder_);
    ASSERT_EQ(list.size(), 2u);
    // The 30 from the INF is stored a thousandfold. The retry time-out comes out at 45000 without
    // a line being added for it, and both stay 0 for the model without the key.
    EXPECT_EQ(list[0]->dwNotSelectedTimeOut, 30000u);
    EXPECT_EQ(list[0]->dwRetryTimeOut, 45000u);
    EXPECT_EQ(list[1]->dwNotSelectedTimeOut, 0u);
    EXPECT_EQ(list[1]->dwRetryTimeOut, 0u);
}

}  // namespace

namespace {

using namespace cataloguetest;

// The builder hands a reader without folders the installer's spooler functions; a reader
// given folders of its own (the tests' double) keeps them.
TEST_F(CatalogueTest, TheReaderAsksTheInstallersSpoolerUnlessGivenFolders) {
    {
        // The fixture's reader already has folders here, and making a builder must leave that
        // pointer alone. The block ends this builder before the folders are taken away.
        CCandidateDriverInfomation builder(&inf());
        EXPECT_EQ(inf().kGetSpoolerFolders(), &folders_);
    }
    inf().kSetSpoolerFolders(nullptr);
    CEnvironment::m_bAMD64 = TRUE;
    struct Reset {
        // The flag is global, so it is cleared in a destructor: ASSERT_NE below leaves the test
        // early when it fails, and later tests would otherwise run as AMD64.
        ~Reset() { CEnvironment::m_bAMD64 = FALSE; }
    } reset;
    // Made only after the folders were set to null, because it is the making of the builder that
    // fills the gap.
    CCandidateDriverInfomation builder(&inf());
    CInfSpoolerFolders* folders = inf().kGetSpoolerFolders();
    ASSERT_NE(folders, nullptr);
    CString dir;
    EXPECT_TRUE(folders->kGetPrinterDriverDirectory(nullptr, dir));
    EXPECT_STREQ(dir, "C:\\Windows\\System32\\spool\\drivers\\x64\\3");
    EXPECT_TRUE(folders->kGetPrinterDriverDirectory("Windows NT x86", dir));
    // A named environment gets its own folder even though the AMD64 flag is set; null takes the
    // folder of the machine itself.
    EXPECT_STREQ(dir, "C:\\Windows\\System32\\spool\\drivers\\W32X86");
}

}  // namespace

#ifdef QIVS_SAMPLE_MEDIA_DIR
namespace {

// The media the build lays out, with the package's own modules and the graphics module
// compressed, copied onto the test machine as they are.
TEST_F(CandidateDriverListTest, BuiltSampleMediaReadAsTheSampleModels) {
    for (const char* platformName : {"x64", "x86"}) {
        const std::string host = std::string(QIVS_SAMPLE_MEDIA_DIR) + "/" + platformName;
        DIR* dir = opendir(host.c_str());
        ASSERT_NE(dir, nullptr) << host;
        while (dirent* entry = readdir(dir)) {
            // Leaves out the entries "." and "..", which cannot be read as files, and with them
            // any hidden file.
            if (entry->d_name[0] == '.')
                continue;
            const std::string target =
                std::string("C:\\Built\\") + platformName + "\\" + entry->d_name;
            writeMachineFile(target.c_str(),
                             platform::testing::readFile(host + "/" + entry->d_name));
        }
        closedir(dir);
    }
    // Makes sure that the graphics module is there in compressed form only, so the version 3
    // expected below has to come from an expanded copy.
    EXPECT_TRUE(machineFileExists("C:\\Built\\x64\\QIVSGR.DL_"));
    EXPECT_FALSE(machineFileExists("C:\\Built\\x64\\QIVSGR.DLL"));
    ASSERT_EQ(run("C:\\Built"), QCDIERR_SUCCESS) << error2();
    const auto list = records(*builder_);
    ASSERT_EQ(list.size(), 4u);
    for (const CCandidateDriver* d : list) {
        EXPECT_EQ(d->dwDriverVersion, 3u) << d->strInfPath.GetString();
        EXPECT_STREQ(d->strDriverFile, "QIVSGR.DLL");
        const INT_PTR driverSection = 1 + kDriverSectionModules.size() + kDriverSectionData.size();
        // The PCL models stand at 0 and 2 and have four files more than the fax models:
        // tonvexui.dll, the colour profile and the two monitor files.
        EXPECT_EQ(d->pDriverFileList->GetCount(),
                  d == list[0] || d == list[2] ? driverSection + 4 : driverSection);
    }
}

}  // namespace
#endif
