/*
 * Drives showHelp against an archive with help files and reads the recorded viewer requests to see
 * which file and topic were opened. The wording database turns a key into a topic, and the help
 * file is extracted from the archive into the cache under the name of its language. The tests vary
 * the key, the user's language and the archive's content, and call writeArchive after each change
 * to the entries.
 */
#include "driver/ui/mono/ddi/interface/datalayer/HelpDB.h"

#include <gtest/gtest.h>
#include <htmlhelp.h>

#include <memory>
#include <string>

#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/DatabaseMachine.h"
#include "platform/testing/Machine.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/SystemModules.h"

namespace {

using databases_test::DatabaseMachine;

const char kEnglishHelp[] = "metadata/help/en-US.chm";
const char kJapaneseHelp[] = "metadata/help/ja-JP.chm";

class HelpDBTest : public DatabaseMachine {
  protected:
    void SetUp() override {
        DatabaseMachine::SetUp();
        data_.set(kEnglishHelp, "ITSF English help");
        writeArchive();
    }
    // The viewer's requests made by one showHelp; empty when it answered false.
    std::wstring show(const wchar_t* key, int patternFlag, bool expected = true) {
        // Both objects are new on each call, so a changed language or archive is picked up. The
        // wording database is declared first and so outlives the HelpDB that uses it.
        std::unique_ptr<LangDB> wording(LangDB::create(module_, &lock_, printer_.get(), &client_));
        std::unique_ptr<HelpDB> help(HelpDB::create(module_, &lock_, printer_.get(), L"Office 4536",
                                                    L"VELMO QIVS 4536", wording.get()));
        // The recorder keeps earlier requests, so only a higher count shows that this call reached
        // the viewer.
        const size_t before = platform::recordedHtmlHelp().size();
        EXPECT_EQ(help->showHelp(key, reinterpret_cast<HWND>(0x10), patternFlag), expected);
        const auto records = platform::recordedHtmlHelp();
        if (records.size() == before)
            return L"";
        EXPECT_EQ(records.back().command, static_cast<UINT>(HH_DISPLAY_TOPIC));
        return records.back().file;
    }
    std::wstring english() const { return cachePath(L"tonvexuc_en-US.chm"); }
};

TEST_F(HelpDBTest, TopicsOpenInTheExtractedHelpFile) {
    EXPECT_EQ(show(L"copies", 0), english() + L"::basic/copies.htm");
    EXPECT_EQ(readCache(L"tonvexuc_en-US.chm"), "ITSF English help");
    // The extracted copy carries the archive's time.
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(english()), archiveTime_);
    EXPECT_EQ(show(L"", 0, false), L"");
    // An unknown key is refused even with the pattern flag set.
    EXPECT_EQ(show(L"nosuchkey", 1, false), L"");
}

// The viewer is a system module: it is loaded by its full system path, never by a bare name
// that a file in the application's folder could answer.
TEST_F(HelpDBTest, TheViewerIsLoadedFromTheSystemFolder) {
    EXPECT_EQ(show(L"copies", 0), english() + L"::basic/copies.htm");
    // Names are lowered first, so a request in any letter case is caught.
    for (const std::wstring& name : platform::bareLibraryRequests())
        EXPECT_NE(StringUtil::toLowerAscii(name), L"hhctrl.ocx");
}

TEST_F(HelpDBTest, PatternsAnswerOnlyWithThePatternFlag) {
    EXPECT_EQ(show(L"papersize", 0, false), L"");
    // Two keys, papersize and PaperSource, lead to the same topic once the flag allows patterns.
    EXPECT_EQ(show(L"papersize", 1), english() + L"::basic/paper.htm");
    EXPECT_EQ(show(L"PaperSource", 1), english() + L"::basic/paper.htm");
}

TEST_F(HelpDBTest, TheDefaultLanguagesFileStandsInForAMissingOne) {
    // 1041 is Japanese, for which the archive has no help file yet, so the English one opens.
    platform::setMachineSetting(L"UiLanguage", L"1041");
    EXPECT_EQ(show(L"duplex", 0), english() + L"::basic/duplex.htm");
    data_.remove(kEnglishHelp);
    writeArchive();
    // Removes the copy extracted by the first call, which could otherwise still be found.
    StorageFileAccess::remove(english());
    // Neither file: the viewer gets the default language's path all the same.
    EXPECT_EQ(show(L"duplex", 0), english() + L"::basic/duplex.htm");
    EXPECT_FALSE(StorageFileAccess::exists(english()));
    data_.set(kJapaneseHelp, "ITSF Japanese help");
    writeArchive();
    // With a Japanese file in the archive, the user's own language is chosen again.
    EXPECT_EQ(show(L"duplex", 0), cachePath(L"tonvexuc_ja-JP.chm") + L"::basic/duplex.htm");
}

TEST_F(HelpDBTest, ANewerArchiveRewritesTheExtractedFile) {
    show(L"copies", 0);
    // The first call left an extracted copy behind; the second has to replace it, not reuse it.
    data_.set(kEnglishHelp, "ITSF English help, second edition");
    writeArchive();
    show(L"copies", 0);
    EXPECT_EQ(readCache(L"tonvexuc_en-US.chm"), "ITSF English help, second edition");
}

TEST_F(HelpDBTest, AllSixArgumentsAreNeeded) {
    std::unique_ptr<LangDB> wording(LangDB::create(module_, &lock_, printer_.get(), &client_));
    // A null product name or a null wording database gives no object.
    EXPECT_EQ(HelpDB::create(module_, &lock_, printer_.get(), nullptr, L"d", wording.get()),
              nullptr);
    EXPECT_EQ(HelpDB::create(module_, &lock_, printer_.get(), L"p", L"d", nullptr), nullptr);
}

}  // namespace
