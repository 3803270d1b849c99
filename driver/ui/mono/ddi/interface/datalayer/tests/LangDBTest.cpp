/*
 * Looks up driver wording through LangDB on a sample printer whose archive, cache folder and
 * client values each test can change. A test edits the documents in data_, writes the archive and
 * then makes an instance, so the order of those steps decides what the instance can read. Writing
 * the archive gives it a newer time and makes the caches stale, while writeArchiveKeepingTime
 * leaves them valid. With a document removed, that second way shows whether an answer came from a
 * cache. Later instances are made over the same files to see what outlives one instance.
 */
#include "common/include/LangDB.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/ui/mono/ddi/interface/datalayer/tests/DatabaseMachine.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"

namespace {

using databases_test::DatabaseMachine;

const char kCommonEnglish[] = "metadata/wording/common/en-US.json";

class LangDBTest : public DatabaseMachine {
  protected:
    // Each call gives a new instance over the same module, lock, printer and client. A test that
    // calls it twice therefore sees what was kept outside the instance, in cache files or shared
    // memory.
    std::unique_ptr<LangDB> make() {
        return std::unique_ptr<LangDB>(LangDB::create(module_, &lock_, printer_.get(), &client_));
    }
    // Null becomes a visible marker, because a wstring can't be built from null and because the
    // tests must tell a null answer from an empty text.
    static std::wstring text(const wchar_t* value) { return value ? value : L"<null>"; }
};

TEST_F(LangDBTest, ModelTextsBeatCommonAndJoinedKeysShareTheirText) {
    auto db = make();
    EXPECT_EQ(text(db->getLanguage()), L"en-US");
    EXPECT_EQ(text(db->getDefaultLanguage()), L"en-US");
    EXPECT_EQ(text(db->getText(L"documentsize", 0)), L"Original Size");
    EXPECT_EQ(text(db->getText(L"copies", 0)), L"Copies");
    EXPECT_EQ(text(db->getText(L"thick2", 0)), L"Thick Paper");
    EXPECT_EQ(text(db->getText(L"thick3", 0)), L"Thick Paper");
    // Keys are compared with their case: "copies" has a text and "Copies" has none. A miss is an
    // empty text, not null.
    EXPECT_EQ(text(db->getText(L"Copies", 0)), L"");
    // The key holds a backslash and the letter t as two characters, while the answered text holds
    // a real tab.
    EXPECT_EQ(text(db->getText(L"tab\\tname", 0)), L"Tab\tName");
    EXPECT_EQ(text(db->getText(nullptr, 0)), L"");
    // The capability database's own display string comes first.
    client_.displayStrings[L"duplex"] = L"Duplex from the model";
    EXPECT_EQ(text(make()->getText(L"duplex", 0)), L"Duplex from the model");
}

TEST_F(LangDBTest, TheUiLanguageChoosesJapaneseOnlyByItsExactIdentifier) {
    // The setting is a decimal text: 1041 is 0x411, the identifier of ja-JP.
    platform::setMachineSetting(L"UiLanguage", L"1041");
    auto db = make();
    EXPECT_EQ(text(db->getLanguage()), L"ja-JP");
    EXPECT_EQ(text(db->getText(L"copies", 0)), L"部数");
    EXPECT_EQ(text(db->getText(L"documentsize", 0)), L"用紙サイズ");
    // English only in the model's English document: a Japanese user still reads nothing.
    EXPECT_EQ(text(db->getText(L"12x18", 0)), L"");
    db.reset();

    // The document now writes the same number in hexadecimal, 0x411 = 4 * 256 + 17 = 1041. The
    // setting still says 1041 and the answer falls to the default, so identifiers are matched as
    // written and not by value.
    data_.set("metadata/wording/wording.json",
              R"({"mode": "locale", "default": "en-US",
                  "locales": [{"language": "ja-JP", "locale_id": ["0x411"]}]})");
    writeArchive();
    EXPECT_EQ(text(make()->getLanguage()), L"en-US");
}

TEST_F(LangDBTest, AcceleratorMarksAreStrippedUnlessKept) {
    data_.set(kCommonEnglish, R"j({"a": "Print(&P)", "b": "&Print", "c": "A&B&C",
                                    "d": "Save & Close", "e": "&", "f": "(&A) x (&B) y",
                                    "g": "a(&b)c&d", "h": "One\n&Two", "i": "&(&)&_",
                                    "j": "Caf\u00e9(&C)", "k": "\u00e9&\u00e8&x", "m": "(&1)&2"})j");
    writeArchive();
    auto db = make();
    // With flags 0 one mark goes: "A&B&C" becomes "A&BC". In "(&1)&2" the whole group "(&1)" goes
    // and "&2" stays. An ampersand before a space, a parenthesis or an underscore is no mark, so
    // "Save & Close" and "&(&)&_" are unchanged. Flags 2 and 3 both keep the marks. Key "a" is
    // asked again with 0 after 2, so neither form of the text may replace the other.
    struct Case {
        const wchar_t* key;
        int flags;
        const wchar_t* expected;
    } cases[] = {
        {L"a", 0, L"Print"},
        {L"b", 0, L"Print"},
        {L"c", 0, L"A&BC"},
        {L"d", 0, L"Save & Close"},
        {L"e", 0, L"&"},
        {L"a", 2, L"Print(&P)"},
        {L"b", 2, L"&Print"},
        {L"a", 0, L"Print"},
        {L"c", 3, L"A&B&C"},
        // The last mark goes, a parenthesised one before a plain one; a text with a line
        // break keeps its marks; a text with letters beyond ASCII loses its mark alike.
        {L"f", 0, L"(&A) x  y"},
        {L"g", 0, L"ac&d"},
        {L"h", 0, L"One\n&Two"},
        {L"i", 0, L"&(&)&_"},
        {L"j", 0, L"Caf\u00e9"},
        {L"k", 0, L"\u00e9&\u00e8x"},
        {L"m", 0, L"&2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(db->getText(c.key, c.flags)), c.expected) << c.flags;
}

TEST_F(LangDBTest, LimitsReplaceTheTokensWithTheirDecimals) {
    data_.set(kCommonEnglish, R"({"r": "From $min to $max", "s": "$min-$max chars",
                                  "none": "$min..$max"})");
    writeArchive();
    // The values after the kind are the minimum, the maximum and the number of decimal places.
    client_.items[L"r"] = {L"range", 1, 999, 0};
    client_.items[L"s"] = {L"string", 0, 32, 0};
    auto db = make();
    EXPECT_EQ(text(db->getText(L"r", 0)), L"From 1 to 999");
    EXPECT_EQ(text(db->getText(L"s", 0)), L"0-32 chars");
    // No item is set for this key, so there are no limits and the tokens stay in the text.
    EXPECT_EQ(text(db->getText(L"none", 0)), L"$min..$max");
    // The limits are read again at each lookup.
    client_.items[L"r"] = {L"range", 10, 9999, 1};
    // With one decimal place the limits are integers scaled by ten: 10 reads 1.0 and 9999 reads
    // 999.9.
    EXPECT_EQ(text(db->getText(L"r", 0)), L"From 1.0 to 999.9");
}

TEST_F(LangDBTest, OptionTextsFallBackToTheOptionAlone) {
    auto db = make();
    EXPECT_EQ(text(db->getOptionText(L"mediatype", L"plain", 0)), L"Plain Paper");
    // The joined name, feature and option with an underscore between them, is asked before the
    // option alone.
    client_.displayStrings[L"mediatype_plain"] = L"Plain (model)";
    EXPECT_EQ(text(make()->getOptionText(L"mediatype", L"plain", 0)), L"Plain (model)");
    // A null feature gives an empty text although "plain" alone has one, so the fallback needs a
    // feature name.
    EXPECT_EQ(text(db->getOptionText(nullptr, L"plain", 0)), L"");
    EXPECT_EQ(text(db->getOptionText(L"mediatype", L"nosuch", 0)), L"");
}

TEST_F(LangDBTest, PatternsAnswerUnknownKeysAndTheIndexRemembersMisses) {
    {
        // The scope ends the instance before its index file is read below, so the check does not
        // depend on when the index gets written.
        auto db = make();
        EXPECT_EQ(text(db->getText(L"custompapersize3", 0)), L"Custom Paper Size");
        EXPECT_EQ(text(db->getText(L"CustomPaperSize2", 0)), L"Custom Paper Size");
        // Number 9 has not been asked before, so no remembered answer can serve it. The flag keeps
        // the patterns out, and the exact key has no text.
        EXPECT_EQ(text(db->getText(L"custompapersize9", LangDB::kExactKeysOnly)), L"");
        EXPECT_EQ(text(db->getText(L"unheardof", 0)), L"");
    }
    const std::string index = readCache(L"wording\\QIVS 4536\\index.dat");
    // The miss: the key, then the empty value (a count of 1 and the terminator).
    const std::string miss("u\0n\0h\0e\0a\0r\0d\0o\0f\0\0\0\x01\0\0\0", 24);
    // The length 24 is given because the literal holds zero bytes: nine letters of two bytes make
    // 18, the terminator 2 and the value 4. Without it the string would end after the first
    // letter.
    EXPECT_NE(index.find(miss), std::string::npos);
    // A later instance reads the index instead of walking the patterns again.
    EXPECT_EQ(text(make()->getText(L"unheardof", 0)), L"");
}

TEST_F(LangDBTest, CachesServeLaterInstancesAndDamagedOnesAreRebuilt) {
    make();
    const std::wstring texts = L"wording\\QIVS 4536\\en-US\\wordings.dat";
    const std::string cache = readCache(texts);
    ASSERT_FALSE(cache.empty());
    ASSERT_FALSE(readCache(L"wording\\QIVS 4536\\en-US\\wordings_wc.dat").empty());
    data_.remove(kCommonEnglish);
    // The archive keeps its time, so the caches still count as fresh. The document is gone, which
    // leaves the cache as the source of "Copies" below.
    writeArchiveKeepingTime();
    EXPECT_EQ(text(make()->getText(L"copies", 0)), L"Copies");
    // A damaged cache is not read: with the document gone there is no text.
    for (size_t cut : {size_t(0), size_t(5), cache.size() / 2, cache.size() - 1}) {
        // The cuts run from an empty file to one that lacks just its last byte. Writing the file
        // also keeps tables held in memory from answering.
        writeCache(texts, cache.substr(0, cut));
        EXPECT_EQ(text(make()->getText(L"copies", 0)), L"") << cut;
    }
}

// Tables read from trusted caches serve later instances from memory until a cache file is
// written again.
TEST_F(LangDBTest, TrustedCachesAreSharedUntilAFileIsWrittenAgain) {
    make();
    // The first instance wrote the cache files and this one reads them, which is what puts the
    // tables in memory for later instances.
    EXPECT_EQ(text(make()->getText(L"copies", 0)), L"Copies");
    data_.remove(kCommonEnglish);
    writeArchiveKeepingTime();

    platform::faults::Fault always;
    always.subject = L"wordings";
    always.count = 0;
    platform::faults::arm("CreateFileW", always);
    EXPECT_EQ(text(make()->getText(L"copies", 0)), L"Copies");
    // The right text alone would not show where it came from. A count of zero shows that no
    // matching open was even tried.
    EXPECT_EQ(platform::faults::firedCount("CreateFileW"), 0u);
    // Disarmed before the cache file is read and written below, since its name matches the fault
    // too.
    platform::faults::disarm("CreateFileW");

    const std::wstring texts = L"wording\\QIVS 4536\\en-US\\wordings.dat";
    // One extra byte both counts as a new write and spoils the file. The tables in memory must be
    // dropped, the file is refused and the document is gone, so no text is left.
    writeCache(texts, readCache(texts) + "x");
    EXPECT_EQ(text(make()->getText(L"copies", 0)), L"");
}

TEST_F(LangDBTest, WithoutAClientOrWordingThereIsLittleToAnswer) {
    EXPECT_EQ(LangDB::create(module_, &lock_, printer_.get(), nullptr), nullptr);
    data_.remove("metadata/wording/wording.json");
    writeArchive();
    auto db = make();
    // Without the wording document the language is null, while a text lookup still answers an
    // empty string. Callers have to check the language for null.
    EXPECT_EQ(db->getLanguage(), nullptr);
    EXPECT_EQ(text(db->getText(L"copies", 0)), L"");
}

}  // namespace
