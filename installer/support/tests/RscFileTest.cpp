// Resource.ini: the resource and agreement-text folders, and the agreement text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "installer/support/RscCommon.h"
#include "installer/support/RscCommonInfo.h"
#include "installer/support/tests/SampleInstallerResources.h"

namespace {

using namespace installertest;

// Follows Resource.ini from its keys to the folders held in the common data, and from there to the
// agreement text. The tests install the sample files first, then build a CRscCommon, then run the
// collective analysis, which fills in the resource and licence paths. This helper performs that
// analysis and returns the resource path, so it has to run before a test reads the licence path.
// Reading an agreement text needs a language decision as well, because the file name contains the
// language's omitted name.
CString analysed(CRscCommon& rsc) {
    EXPECT_TRUE(rsc.kCollectiveFileAnalyze()) << rsc.kGetErrorMessage().GetString();
    return rsc.commonData().strResourcePath;
}

TEST(RscFileTest, TheSampleFoldersLieBesideTheProgram) {
    installSampleResources();
    CRscCommon rsc("ZQ_");
    // The module path is known from construction on, before any analysis, and ends with a
    // backslash.
    EXPECT_STREQ(rsc.commonData().strModulePath, "C:\\Setup\\");
    EXPECT_STREQ(analysed(rsc), "C:\\Setup\\DrvInst");
    EXPECT_STREQ(rsc.commonData().strLicensePath, "C:\\Setup\\DrvInst\\License");
}

TEST(RscFileTest, WithoutResourceIniTheDefaultFolderOrTheProgramsFolderIsUsed) {
    SampleParts parts;
    parts.resourceIni = false;
    installSampleResources(parts);
    {
        CRscCommon rsc("ZQ_");
        EXPECT_STREQ(analysed(rsc), "C:\\Setup\\DrvInst");
        EXPECT_STREQ(rsc.commonData().strLicensePath, "C:\\Setup\\DrvInst");
    }
    // The dummy file only makes the folder exist. The program is then moved there, with no DrvInst
    // folder beside it.
    platform::testing::writeFile(hostOf("C:\\Other\\x"), "");
    platform::setMachineSetting(L"ProgramFile", L"C:\\Other\\drvinstall.exe");
    // The analysis needs the language definitions beside the program and would fail without them.
    writeMachineFile("C:\\Other\\ResourceDef.ini", sampleFile("ResourceDef.ini"));
    CRscCommon rsc("ZQ_");
    EXPECT_STREQ(analysed(rsc), "C:\\Other\\");
    EXPECT_STREQ(rsc.commonData().strLicensePath, "C:\\Other\\");
    // Falling back to the program's folder still counts as success, but the failed probe for
    // DrvInst stays in the error text.
    EXPECT_NE(std::string(rsc.kGetErrorMessage())
                  .find("Windows API error.\nAPI=FindFirstFile, LastCode=2\nInfomation= "
                        "File[C:\\Other\\DrvInst]\n CRscFile::kCheckFilePath\n"),
              std::string::npos)
        << rsc.kGetErrorMessage().GetString();
}

TEST(RscFileTest, KeyValues) {
    // Relative values start at the program's folder, so "..\Shared\Messages" leads from C:\Setup
    // to C:\Shared\Messages, while a value with a drive is taken as it stands. "NoKey" in either
    // letter case acts like an absent LicensePath. The licence path then becomes the default
    // DrvInst folder and does not follow a changed ResourcePath.
    struct Case {
        const char* ini;
        const char* resourcePath;
        const char* licensePath;
    } cases[] = {
        {"[Resource]\r\nResourcePath=..\\Shared\\Messages\r\nLicensePath=NoKey\r\n",
         "C:\\Shared\\Messages", "C:\\Setup\\DrvInst"},
        {"[Resource]\r\nResourcePath=D:\\Media\\Res\r\nLicensePath=nokey\r\n", "D:\\Media\\Res",
         "C:\\Setup\\DrvInst"},
        {"[Resource]\r\nResourcePath=DrvInst\\Messages\\English\\Texts\r\n",
         "C:\\Setup\\DrvInst\\Messages\\English\\Texts", "C:\\Setup\\DrvInst"},
        {"[Other]\r\nResourcePath=x\r\n", "C:\\Setup\\DrvInst", "C:\\Setup\\DrvInst"},
    };
    for (const Case& c : cases) {
        installSampleResources();
        writeMachineFile("C:\\Setup\\Resource.ini", c.ini);
        CRscCommon rsc("ZQ_");
        EXPECT_STREQ(analysed(rsc), c.resourcePath) << c.ini;
        EXPECT_STREQ(rsc.commonData().strLicensePath, c.licensePath) << c.ini;
    }
}

// An empty value is an error, unlike an absent key, which selects the default folder.
TEST(RscFileTest, AnEmptyValueFailsWithTheKeyAccessText) {
    installSampleResources();
    writeMachineFile("C:\\Setup\\Resource.ini", "[Resource]\r\nResourcePath=\r\n");
    CRscCommon rsc("ZQ_");
    EXPECT_FALSE(rsc.kCollectiveFileAnalyze());
    EXPECT_STREQ(rsc.kGetErrorMessage(),
                 "Error of the key access.\nFile=C:\\Setup\\Resource.ini, Section=Resource, "
                 "Key=ResourcePath, Code=1");
}

TEST(RscFileTest, OverlongPathsFailTheShortPathWithoutAnErrorText) {
    installSampleResources();
    CRscCommon rsc("ZQ_");
    CString shortPath = "old";
    // "C:\" and 257 letters make 260 characters, which equals MAX_PATH and leaves no place for the
    // terminating null. The output is cleared all the same.
    EXPECT_FALSE(rsc.commonData().pRscCommonInfo->kGetShortPathName(
        CString(("C:\\" + std::string(257, 'a')).c_str()), shortPath));
    EXPECT_TRUE(shortPath.IsEmpty());
    EXPECT_TRUE(rsc.kGetErrorMessage().IsEmpty());
    EXPECT_TRUE(
        rsc.commonData().pRscCommonInfo->kGetShortPathName("C:\\Setup\\none.ini", shortPath));
    EXPECT_STREQ(shortPath, "C:\\Setup\\none.ini");
}

TEST(RscFileTest, SectionNamesAreAppended) {
    installSampleResources();
    CRscCommon rsc("ZQ_");
    CStringList sections;
    sections.AddTail("earlier");
    rsc.commonData().pRscCommonInfo->kGetSectionName("C:\\Setup\\ResourceDef.ini", sections);
    // The earlier entry and the file's four sections. A file without sections must leave this
    // count unchanged.
    ASSERT_EQ(sections.GetCount(), 5);
    EXPECT_STREQ(sections.GetTail(), "Japanese");
    writeMachineFile("C:\\Setup\\empty.ini", "; nothing\r\n");
    rsc.commonData().pRscCommonInfo->kGetSectionName("C:\\Setup\\empty.ini", sections);
    EXPECT_EQ(sections.GetCount(), 5);

    // More names than the first 4096 characters hold.
    std::string many;
    // Counting from 1000 keeps each name at 19 characters, 20 with its null. The 300 names need
    // 6000 characters, while 4096 would hold only 204 of them.
    for (int i = 0; i < 300; ++i)
        many += "[LanguageSection" + std::to_string(1000 + i) + "]\r\nK=v\r\n";
    writeMachineFile("C:\\Setup\\many.ini", many);
    CStringList all;
    rsc.commonData().pRscCommonInfo->kGetSectionName("C:\\Setup\\many.ini", all);
    ASSERT_EQ(all.GetCount(), 300);
    EXPECT_STREQ(all.GetTail(), "LanguageSection1299");
}

TEST(RscFileTest, AgreementTexts) {
    installSampleResources();
    CRscCommon rsc("ZQ_");
    ASSERT_TRUE(rsc.kCollectiveFileAnalyze());
    CString text = "untouched";
    // Before a language decision the omitted name is empty.
    EXPECT_EQ(rsc.kGetLicenseFile(text, "DI_"), DEF_GETFILE_FILE_NOT_FOUND);
    EXPECT_NE(
        std::string(rsc.kGetErrorMessage()).find("File[C:\\Setup\\DrvInst\\License\\DI_.txt]"),
        std::string::npos);
    EXPECT_STREQ(text, "untouched");

    ASSERT_TRUE(rsc.kTempDecideLanguage("0X0409"));
    // An empty and a null prefix are accepted too, and must lead to a text with the same heading.
    for (const char* prefix : {"DI_", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(rsc.kGetLicenseFile(text, prefix), DEF_GETFILE_SUCCESS);
        // The heading has 26 characters; the other two are its line end.
        EXPECT_EQ(std::string(text).substr(0, 28), "SOFTWARE LICENCE AGREEMENT\r\n");
    }
    EXPECT_EQ(rsc.kGetLicenseFile(text, "XX_"), DEF_GETFILE_FILE_NOT_FOUND);

    // The last line gets its line end as every other.
    ASSERT_TRUE(rsc.kTempDecideLanguage("ja"));
    ASSERT_EQ(rsc.kGetLicenseFile(text, "DI_"), DEF_GETFILE_SUCCESS);
    const std::string japanese = text.GetString();
    EXPECT_EQ(japanese.substr(japanese.size() - 2), "\r\n");
    EXPECT_EQ(std::count(japanese.begin(), japanese.end(), '\n'), 8);

    // An empty file is a success with an empty text, not a missing file. The same object returned
    // the full text just before, so the file is read anew on each call.
    writeMachineFile("C:\\Setup\\DrvInst\\License\\DI_JP.txt", "");
    EXPECT_EQ(rsc.kGetLicenseFile(text, "DI_"), DEF_GETFILE_SUCCESS);
    EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
