// ResourceDef.ini and the language decision: by id, by name, the system's default, the
// substitute and the file's default.
#include <gtest/gtest.h>

#include <string>

#include "installer/support/RscCommon.h"
#include "installer/support/tests/SampleInstallerResources.h"

namespace {

using namespace installertest;

// Checks how a requested language becomes one section of ResourceDef.ini. The collective analysis
// reads the sections once; each decision then tries the request, the substitute named by the
// chosen section and finally the file's default, and passes over languages whose message file
// cannot be used. The fixture installs the sample files, builds the object and analyses it, in
// that order. A test that rewrites ResourceDef.ini must therefore build and analyse a new object,
// whereas changed message files show up in the next decision.
class RscLanguageTest : public ::testing::Test {
  protected:
    // The files must be in place before the object is analysed. A failed ASSERT leaves only this
    // function, not the test that called it.
    void install(const SampleParts& parts = SampleParts()) {
        installSampleResources(parts);
        rsc_ = std::make_unique<CRscCommon>("ZQ_");
        ASSERT_TRUE(rsc_->kCollectiveFileAnalyze()) << rsc_->kGetErrorMessage().GetString();
    }
    // A failed decision is reported with the request, but the section name is still returned, so
    // the caller's comparison runs as well.
    CString decided(const char* request) {
        EXPECT_TRUE(rsc_->kDecideLanguage(request))
            << request << ": " << rsc_->kGetErrorMessage().GetString();
        return rsc_->kGetLanguage().strSectionName;
    }
    std::unique_ptr<CRscCommon> rsc_;
};

TEST_F(RscLanguageTest, RequestsByIdAndByName) {
    install();
    // Ids may be decimal or hexadecimal: 0x0411 is 1041. 2057 is 0x0809, whose low ten bits give
    // 9, the primary id of English. "jp" equals the omitted name, although the two-letter name is
    // "ja". "fr" and "0x" fit no section and end at the default.
    struct Case {
        const char* request;
        const char* section;
    } cases[] = {{"1041", "Japanese"},     {"0x411", "Japanese"}, {"0X0411", "Japanese"},
                 {"ja", "Japanese"},       {"JA", "Japanese"},    {"jp", "Japanese"},
                 {"japanese", "Japanese"}, {"1033", "English"},   {"0x0409", "English"},
                 {"en", "English"},        {"2057", "English"},   {"9", "English"},
                 {"fr", "English"},        {"0x", "English"}};
    for (const Case& c : cases)
        EXPECT_STREQ(decided(c.request), c.section) << c.request;
}

TEST_F(RscLanguageTest, AnEmptyRequestTakesTheSystemsDefault) {
    platform::setMachineSetting(L"SystemLocale", L"1041");
    install();
    EXPECT_STREQ(decided(""), "Japanese");
    const CLangInfo info = rsc_->kGetLanguage();
    // The id is kept both as a number and as the text from the file. The primary id 17 is the low
    // ten bits of 1041, or 0x0411. The substitute 0x0409 is English.
    EXPECT_EQ(info.dwLangID, 1041u);
    EXPECT_STREQ(info.strLangID, "1041");
    EXPECT_STREQ(info.strPrimaryLangID, "17");
    EXPECT_STREQ(info.strPrimaryUSE, "Y");
    EXPECT_STREQ(info.strOmittedName, "JP");
    EXPECT_STREQ(info.strSubstituteLangID, "0x0409");
}

TEST_F(RscLanguageTest, AnUnusableMessageFileLeadsToTheSubstitute) {
    SampleParts parts;
    parts.japaneseMessages = false;
    install(parts);
    EXPECT_STREQ(decided("ja"), "English");

    // A file without the language's section is as unusable as a missing one.
    writeMessageFile("DrvInstJP.irc", "[Other]\r\nAFX_IDS_APP_TITLE=x\r\n");
    EXPECT_STREQ(decided("ja"), "English");
    // The section name is matched without regard to letter case. The same object now accepts
    // Japanese, so the message file is checked again at each decision.
    writeMessageFile("DrvInstJP.irc", "[japanese]\r\nAFX_IDS_APP_TITLE=x\r\n");
    EXPECT_STREQ(decided("ja"), "Japanese");
}

TEST_F(RscLanguageTest, AnUnusableSubstituteLeadsToTheDefault) {
    install();
    // German is added with Japanese as its substitute, but this test writes no DrvInstDE.irc. The
    // Japanese file then loses its section, which leaves English as the answer.
    std::string def = sampleFile("ResourceDef.ini");
    def +=
        "[German]\r\nOmittedName=DE\r\nTwoLetter=de\r\nLangID=1031\r\nPrimaryLangID=7\r\n"
        "SubLangID=1\r\nIRCFileName=DrvInstDE.irc\r\nIRCSectionName=German\r\n"
        "SubstituteLangID=ja\r\n";
    writeMachineFile("C:\\Setup\\ResourceDef.ini", def);
    writeMessageFile("DrvInstJP.irc", "[Other]\r\nA=x\r\n");
    rsc_ = std::make_unique<CRscCommon>("ZQ_");
    ASSERT_TRUE(rsc_->kCollectiveFileAnalyze());
    EXPECT_STREQ(decided("de"), "English");
}

TEST_F(RscLanguageTest, WithoutAnyUsableLanguageTheDecisionFails) {
    SampleParts parts;
    parts.englishMessages = false;
    parts.japaneseMessages = false;
    install(parts);
    EXPECT_FALSE(rsc_->kDecideLanguage("ja"));
    EXPECT_NE(std::string(rsc_->kGetErrorMessage()).find("API=FindFirstFile"), std::string::npos);

    // The keys for the message file and the substitute are absent, as is the whole Precondition
    // section. The analysis accepts this, and only the decision fails.
    writeMachineFile("C:\\Setup\\ResourceDef.ini",
                     "[Japanese]\r\nOmittedName=JP\r\nTwoLetter=ja\r\nLangID=1041\r\n"
                     "PrimaryLangID=17\r\nSubLangID=1\r\n");
    rsc_ = std::make_unique<CRscCommon>("ZQ_");
    ASSERT_TRUE(rsc_->kCollectiveFileAnalyze());
    EXPECT_FALSE(rsc_->kDecideLanguage(""));
    // The language in the message is empty because the file names no default. The hexadecimal
    // escapes end correctly only because "R" and "." are not hexadecimal digits; a digit or a
    // letter from A to F there would be taken into the escape.
    EXPECT_STREQ(rsc_->kGetErrorMessage(),
                 "There is not the country language that I appointed in many national language "
                 "definition file\x81\x69ResourceDef.ini\x81\x6A.\nLanguage=, Code=1");
}

TEST_F(RscLanguageTest, TheTemporaryDecisionChecksNoFile) {
    SampleParts parts;
    parts.englishMessages = false;
    install(parts);
    CRscCommon& rsc = *rsc_;
    // The language is found, but its message file is not there to be read.
    EXPECT_FALSE(rsc.kTempDecideLanguage("0X0409"));
    // The choice is kept even though the call returned FALSE, so a caller cannot take a failure to
    // mean that the language is unchanged.
    EXPECT_STREQ(rsc.kGetLanguage().strSectionName, "English");
    // An empty request is an argument error here, while kDecideLanguage takes it as the system's
    // default.
    EXPECT_FALSE(rsc.kTempDecideLanguage(""));
    EXPECT_STREQ(rsc.kGetErrorMessage(),
                 "Argument error.\nFunction=CRscLanguage::kTempDecideLanguage, code=1");
    EXPECT_TRUE(rsc.kTempDecideLanguage("ja"));
    // An unknown name fails outright; there is no fallback to the default language.
    EXPECT_FALSE(rsc.kTempDecideLanguage("xx"));
}

TEST_F(RscLanguageTest, LanguageSectionsAndTheirKeys) {
    install();
    // Neither of these sections counts as a language, and the lower-case spelling of the second
    // must be recognised too.
    const std::string head =
        "[FileInformation]\r\nVersion=1\r\n[precondition]\r\nDefaultLangID=en\r\n";
    const std::string english =
        "[English]\r\nOmittedName=EN\r\nTwoLetter=en\r\nLangID=1033\r\nPrimaryLangID=9\r\n"
        "SubLangID=1\r\nIRCFileName=DrvInstEN.irc\r\nIRCSectionName=English\r\n";
    // A leading zero makes an id octal: 0411 is 4*64 + 8 + 1 = 265. When two sections fit the same
    // two-letter name, the later one wins. 3081 is 0x0C09 with primary id 9, which English and UK
    // share; PrimaryUSE=n keeps UK from answering for it. The case without a two-letter name must
    // stay last, because the error text checked after the loop comes from the object it leaves
    // behind.
    struct Case {
        const char* name;
        std::string extra;
        const char* request;
        BOOL analysed;
        const char* section;
    } cases[] = {
        {"octal id",
         "[Oct]\r\nOmittedName=O\r\nTwoLetter=oc\r\nLangID=0411\r\nPrimaryLangID=1\r\n"
         "SubLangID=1\r\nIRCFileName=DrvInstEN.irc\r\nIRCSectionName=English\r\n",
         "265", TRUE, "Oct"},
        {"later section wins",
         "[English2]\r\nOmittedName=E2\r\nTwoLetter=EN\r\nLangID=2057\r\n"
         "PrimaryLangID=9\r\nSubLangID=2\r\nIRCFileName=DrvInstEN.irc\r\n"
         "IRCSectionName=English\r\n",
         "en", TRUE, "English2"},
        {"primary use N",
         "[UK]\r\nOmittedName=UK\r\nTwoLetter=gb\r\nLangID=2057\r\n"
         "PrimaryLangID=9\r\nSubLangID=2\r\nPrimaryUSE=n\r\n"
         "IRCFileName=DrvInstEN.irc\r\nIRCSectionName=English\r\n",
         "3081", TRUE, "English"},
        {"empty omitted name", "[Bad]\r\nOmittedName=\r\nTwoLetter=bd\r\nLangID=1\r\n", "en", FALSE,
         ""},
        {"missing two-letter name", "[Bad]\r\nOmittedName=B\r\nLangID=1\r\n", "en", FALSE, ""},
    };
    for (const Case& c : cases) {
        writeMachineFile("C:\\Setup\\ResourceDef.ini", head + english + c.extra);
        rsc_ = std::make_unique<CRscCommon>("ZQ_");
        EXPECT_EQ(rsc_->kCollectiveFileAnalyze(), c.analysed) << c.name;
        if (c.analysed) {
            EXPECT_STREQ(decided(c.request), c.section) << c.name;
        }
    }
    // A missing needed key is reported; a present but empty one only traced.
    EXPECT_STREQ(rsc_->kGetErrorMessage(),
                 "There is an error for the appointment of the key.\nFile=C:\\Setup\\"
                 "ResourceDef.ini, Section=Bad, Key=TwoLetter\nContents=Key not found");
    writeMachineFile("C:\\Setup\\ResourceDef.ini",
                     head + english + "[Bad]\r\nOmittedName=\r\nTwoLetter=bd\r\n");
    // A new object starts without the error text of the previous one, so the empty message belongs
    // to this analysis alone.
    rsc_ = std::make_unique<CRscCommon>("ZQ_");
    EXPECT_FALSE(rsc_->kCollectiveFileAnalyze());
    EXPECT_TRUE(rsc_->kGetErrorMessage().IsEmpty());
}

// The objects are built here and not through the fixture's install, which insists on a successful
// analysis. A missing file fails at once, while a file without language sections passes the
// analysis and fails at each decision.
TEST_F(RscLanguageTest, FilesWithoutLanguages) {
    SampleParts parts;
    parts.resourceDefIni = false;
    installSampleResources(parts);
    CRscCommon missing("ZQ_");
    EXPECT_FALSE(missing.kCollectiveFileAnalyze());
    EXPECT_NE(std::string(missing.kGetErrorMessage()).find("Language=Section not found, Code=1"),
              std::string::npos);

    writeMachineFile("C:\\Setup\\ResourceDef.ini",
                     "[Precondition]\r\nDefaultLangID=en\r\n[FileInformation]\r\nVersion=1\r\n");
    CRscCommon empty("ZQ_");
    EXPECT_TRUE(empty.kCollectiveFileAnalyze());
    EXPECT_FALSE(empty.kTempDecideLanguage("en"));
    EXPECT_FALSE(empty.kDecideLanguage("en"));

    // A present but empty default fails the analysis, although a file with no default at all is
    // accepted.
    writeMachineFile("C:\\Setup\\ResourceDef.ini", "[Precondition]\r\nDefaultLangID=\r\n");
    CRscCommon emptyDefault("ZQ_");
    EXPECT_FALSE(emptyDefault.kCollectiveFileAnalyze());
}

}  // namespace
