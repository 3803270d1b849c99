// Job codes of a printer and user: default, current and temporary documents, the moves out of
// the legacy key and the common folder, and pop-up results.
#include <gtest/gtest.h>

#include "common/foundation/StorageFileAccess.h"
#include "driver/ui/mono/ddi/interface/personal/JobCodeDocument.h"
#include "driver/ui/mono/ddi/interface/personal/tests/PersonalFixture.h"
#include "platform/testing/MakerLibraries.h"

using namespace personal_test;

namespace {

class JobCodesTest : public PersonalDataTest {
  protected:
    // The empty user name makes readStored look in the hive of the process's user. Type and bytes
    // are thrown away: only presence counts, and a missing key gives false just as a missing value
    // does.
    bool stored(const std::wstring& valueName, const std::wstring& key = kJobCodeKey) {
        std::vector<BYTE> bytes;
        DWORD type = 0;
        return readStored(valueName, bytes, type, L"", key);
    }
    // Builds the text by hand as UTF-16LE, the low byte of each character followed by a zero, so
    // it only suits characters below 256. No terminator is added: "older-directory" has 15
    // characters and becomes 30 bytes.
    void writeIconCode(const std::wstring& directory) {
        std::vector<BYTE> bytes;
        for (wchar_t c : directory) {
            bytes.push_back(static_cast<BYTE>(c));
            bytes.push_back(0);
        }
        writeStored(L"printer_icon_code::" + kPrinterName, bytes, REG_SZ);
    }
};

// Ends in \p7k2q1. Under this key the value is called plain current_jobcode, whereas under
// kJobCodeKey the printer's name follows after "::".
const std::wstring kLegacyKey = kJobCodeKey + L"\\" + kDirectoryName;

}  // namespace

// Each refused call spoils one argument and leaves the others valid, so a failing line points at
// the check that is gone.
TEST_F(JobCodesTest, CreationNeedsItsObjectsAndNames) {
    EXPECT_TRUE(make());
    EXPECT_TRUE(make(L""));  // the printer name may be empty
    EXPECT_FALSE(PersonalData::create(nullptr, &lock_, translator_.get(), &driverContext_,
                                      kDriverName, kDirectoryName, kPrinterName));
    EXPECT_FALSE(PersonalData::create(module_, &lock_, nullptr, &driverContext_, kDriverName,
                                      kDirectoryName, kPrinterName));
    EXPECT_FALSE(PersonalData::create(module_, &lock_, translator_.get(), &driverContext_,
                                      kDriverName, L"", kPrinterName));
}

TEST_F(JobCodesTest, NothingStoredAndNoProviderReadsFalseWithTheEmptyDocument) {
    auto data = make();
    // The buffer starts with other content, so the "{}" below proves that a read returning false
    // still replaced it.
    Document d = document("{\"old\":\"x\"}");
    EXPECT_FALSE(data->readJobCode(d, L""));
    EXPECT_EQ(jsonOf(d), "{}");
    d = document("{\"old\":\"x\"}");
    EXPECT_FALSE(data->readDefaultJobCode(d));
    EXPECT_EQ(jsonOf(d), "{}");
}

TEST_F(JobCodesTest, TheProvidersUserCodeCompletesTheCurrentAndTheDefaultDocument) {
    platform::testing::installUserCodeProvider();
    platform::testing::setUserCode(L"4711");
    auto data = make();

    Document d;
    // Nothing is stored here, so the provider's code alone turns the result from false to true.
    ASSERT_TRUE(data->readDefaultJobCode(d));
    EXPECT_EQ(membersOf(d), (Members{{"usercode", "4711"}}));

    // The stored user code "1" differs from the provider's 4711 on purpose: reading 4711 back
    // shows that the provider's code replaces the stored one, while jobtype comes through
    // unchanged.
    Document current = document("{\"jobtype\":\"secure\",\"usercode\":\"1\"}");
    ASSERT_TRUE(data->writeJobCode(current, L""));
    d.clear();
    ASSERT_TRUE(data->readJobCode(d, L""));
    EXPECT_EQ(membersOf(d), (Members{{"jobtype", "secure"}, {"usercode", "4711"}}));

    // A temporary document is handed back as stored.
    Document temporary = document("{\"usercode\":\"1\"}");
    ASSERT_TRUE(data->writeJobCode(temporary, L"12"));
    d.clear();
    ASSERT_TRUE(data->readJobCode(d, L"12"));
    EXPECT_EQ(membersOf(d), (Members{{"usercode", "1"}}));
}

TEST_F(JobCodesTest, ATemporaryDocumentIsReturnedOnce) {
    auto data = make();
    Document current = document("{\"billingcode\":\"current\"}");
    ASSERT_TRUE(data->writeJobCode(current, L""));
    // The two documents carry different texts under the same member, so each read shows which of
    // them was returned.
    Document temporary = document("{\"billingcode\":\"job 31\"}");
    ASSERT_TRUE(data->writeJobCode(temporary, L"31"));

    Document d;
    ASSERT_TRUE(data->readJobCode(d, L"31"));
    EXPECT_EQ(membersOf(d)["billingcode"], "job 31");
    // The first read used up the temporary value, so the same job number now falls back to the
    // current document instead of failing.
    ASSERT_TRUE(data->readJobCode(d, L"31"));
    EXPECT_EQ(membersOf(d)["billingcode"], "current");
    EXPECT_FALSE(stored(L"temporary_31::" + kPrinterName));
}

TEST_F(JobCodesTest, ACurrentValueOfAnotherPrinterDirectoryIsIgnored) {
    auto data = make();
    Document current = document("{\"billingcode\":\"7\"}");
    ASSERT_TRUE(data->writeJobCode(current, L""));
    Document d;
    // This read has to succeed first: the refusal further down can then only come from the changed
    // directory name.
    ASSERT_TRUE(data->readJobCode(d, L""));

    // The printer was made again under the same name, with another directory: the value is
    // neither read nor removed.
    writeIconCode(L"older-directory");
    d = document("{\"x\":\"y\"}");
    EXPECT_FALSE(data->readJobCode(d, L""));
    // The buffer keeps its old text here, unlike a read with nothing stored at all, which leaves
    // "{}".
    EXPECT_EQ(jsonOf(d), "{\"x\":\"y\"}");
    EXPECT_TRUE(stored(L"current_jobcode::" + kPrinterName));
}

// The two cases differ only in the printer name. A name beginning with two backslashes stands for
// a connection printer, whose legacy value is read but stays where it is.
TEST_F(JobCodesTest, LegacyValuesMoveOnFirstReadExceptForConnectionPrinters) {
    const struct {
        const wchar_t* printer;
        bool moves;
    } cases[] = {{L"Office 4536", true}, {L"\\\\CSR|srv|Office 4536", false}};
    for (const auto& c : cases) {
        // Written anew on every pass, because the first case moves the value away and the second
        // would find nothing to read.
        const Document legacy = document("{\"userid\":\"legacy\"}");
        // As an earlier driver left it, under the printer directory's own key.
        writeStored(L"current_jobcode", bareEncoding(legacy), REG_BINARY, L"", kLegacyKey);

        auto data = make(c.printer);
        Document d;
        ASSERT_TRUE(data->readJobCode(d, L"")) << c.printer;
        EXPECT_EQ(membersOf(d)["userid"], "legacy") << c.printer;
        const std::wstring printer = c.printer;
        // The value must be in exactly one of the two places: when moves is true the legacy value
        // is gone and the new one is there, and when it is false the reverse holds. The icon code
        // appears only together with the moved value.
        EXPECT_EQ(this->stored(L"current_jobcode", kLegacyKey), !c.moves) << c.printer;
        EXPECT_EQ(this->stored(L"current_jobcode::" + printer), c.moves) << c.printer;
        EXPECT_EQ(this->stored(L"printer_icon_code::" + printer), c.moves) << c.printer;

        // Read again: from the new values, or from the legacy key still.
        d.clear();
        ASSERT_TRUE(data->readJobCode(d, L"")) << c.printer;
        EXPECT_EQ(membersOf(d)["userid"], "legacy") << c.printer;
    }
}

TEST_F(JobCodesTest, TheSystemAccountsCurrentDocumentMovesToTheNextUser) {
    // The setting decides which account the process runs as. Each step below calls make() again,
    // so no PersonalData object lives across the change of account and the document can only
    // travel through what was stored.
    platform::setMachineSetting(L"ProcessUser", L"SYSTEM");
    Document current = document("{\"jobtype\":\"hold\"}");
    ASSERT_TRUE(make()->writeJobCode(current, L""));
    EXPECT_TRUE(StorageFileAccess::exists(commonFile(L"current_jobcode.dat")));
    EXPECT_FALSE(stored(L"current_jobcode::" + kPrinterName, kJobCodeKey));

    // The system account reads it where it is and leaves it.
    Document d;
    ASSERT_TRUE(make()->readJobCode(d, L""));
    EXPECT_TRUE(StorageFileAccess::exists(commonFile(L"current_jobcode.dat")));

    platform::setMachineSetting(L"ProcessUser", L"TestUser");
    d.clear();
    // The first read by an ordinary user returns the document and also moves it: the common file
    // disappears and the registry value takes its place.
    ASSERT_TRUE(make()->readJobCode(d, L""));
    EXPECT_EQ(membersOf(d)["jobtype"], "hold");
    EXPECT_FALSE(StorageFileAccess::exists(commonFile(L"current_jobcode.dat")));
    EXPECT_TRUE(stored(L"current_jobcode::" + kPrinterName));
    d.clear();
    // With the common file gone, this second read can only be served from the registry.
    ASSERT_TRUE(make()->readJobCode(d, L""));
    EXPECT_EQ(membersOf(d)["jobtype"], "hold");
}

TEST_F(JobCodesTest, APrinterInitialisationWritesTheCurrentDocumentIntoTheCommonFolder) {
    Document current = document("{\"jobtype\":\"normal\"}");
    // Clears kPrinterNameFromSpooler while the process user stays the same, so the flag alone
    // sends the write to the common folder. make() passes on the address of driverContext_, so the
    // flags must be set before the write.
    driverContext_.setFlags(0);
    ASSERT_TRUE(make()->writeJobCode(current, L""));
    EXPECT_TRUE(StorageFileAccess::exists(commonFile(L"current_jobcode.dat")));
    // A write to the common folder leaves no icon code in the user's hive.
    EXPECT_FALSE(stored(L"printer_icon_code::" + kPrinterName));
}

TEST_F(JobCodesTest, DefaultDocumentsGoWhereTheCallerBelongs) {
    Document d = document("{\"userid\":\"u1\"}");
    // Leaves "u1" in the user's own registry, where it still is when the last part of the test
    // reads the default.
    ASSERT_TRUE(make()->writeDefaultJobCode(d));
    EXPECT_TRUE(stored(L"default_jobcode::" + kPrinterName));

    platform::setMachineSetting(L"ProcessUser", L"SYSTEM");
    Document factory = document("{\"userid\":\"factory\"}");
    ASSERT_TRUE(make()->writeDefaultJobCode(factory));
    EXPECT_TRUE(StorageFileAccess::exists(commonFile(L"default_jobcode.dat")));

    // Users read the common default first and copy it; the common file stays.
    platform::setMachineSetting(L"ProcessUser", L"TestUser");
    Document read;
    ASSERT_TRUE(make()->readDefaultJobCode(read));
    // Both defaults exist by now, "u1" in the registry and "factory" in the common folder, so this
    // result proves that the common one wins.
    EXPECT_EQ(membersOf(read)["userid"], "factory");
    EXPECT_TRUE(StorageFileAccess::exists(commonFile(L"default_jobcode.dat")));
}

TEST_F(JobCodesTest, ClearingRemovesTheCurrentAndTheJobsValues) {
    auto data = make();
    Document d = document("{\"userid\":\"u\"}");
    ASSERT_TRUE(data->writeJobCode(d, L""));
    ASSERT_TRUE(data->writeJobCode(d, L"9"));
    // The pop-up result is put into the registry directly, as a four-byte zero, so that the job
    // has two values to clear.
    writeStored(L"popupresult_9::" + kPrinterName, {0, 0, 0, 0}, REG_DWORD);

    // Clearing job 9 takes its temporary document and its pop-up result and must not touch the
    // current document.
    data->clearJobValues(L"9");
    EXPECT_FALSE(stored(L"temporary_9::" + kPrinterName));
    EXPECT_FALSE(stored(L"popupresult_9::" + kPrinterName));
    EXPECT_TRUE(stored(L"current_jobcode::" + kPrinterName));

    // The icon code goes together with the current document whose printer directory it records.
    data->clearCurrentJobCode();
    EXPECT_FALSE(stored(L"current_jobcode::" + kPrinterName));
    EXPECT_FALSE(stored(L"printer_icon_code::" + kPrinterName));
}

TEST_F(JobCodesTest, APopupResultIsTakenOnceAndIsTrueWhenMissing) {
    auto data = make();
    EXPECT_TRUE(data->takePopupResult(L"77"));
    // An empty job name is answered like a missing result.
    EXPECT_TRUE(data->takePopupResult(L""));
    // A DWORD of zero means false. Only false can show that a value was really read, since a
    // missing one gives true.
    writeStored(L"popupresult_77::" + kPrinterName, {0, 0, 0, 0}, REG_DWORD);
    EXPECT_FALSE(data->takePopupResult(L"77"));
    // True again because the call before removed the value when it took it, not because the result
    // changed.
    EXPECT_TRUE(data->takePopupResult(L"77"));
    EXPECT_FALSE(stored(L"popupresult_77::" + kPrinterName));
}
