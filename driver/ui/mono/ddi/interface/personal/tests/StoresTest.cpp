// The two stores: value and file names, stored forms, missing values, the protected-mode
// refusal, and that nothing secret is stored in a form anyone could read back.
#include <gtest/gtest.h>

#include "common/foundation/StorageFileAccess.h"
#include "driver/ui/mono/ddi/interface/personal/DivuvStorageIF.h"
#include "driver/ui/mono/ddi/interface/personal/JobCodeDocument.h"
#include "driver/ui/mono/ddi/interface/personal/tests/PersonalFixture.h"

using namespace personal_test;

namespace {

using Store = std::unique_ptr<DivuvStorageIF>;

// Each call of user() or common() makes a new store with a fresh context. A write and the read
// after it therefore go through different objects, and what is read back comes from the registry
// or the folder and not from a store's memory.
class StoresTest : public PersonalDataTest {
  protected:
    Store user() { return Store(DivuvStorageIF::create(DivuvStorageIF::kUserRegistry, context())); }
    Store common() {
        return Store(DivuvStorageIF::create(DivuvStorageIF::kCommonFolder, context()));
    }
};

// A document of about 1 KiB that deflate cannot shrink much.
Document largeDocument() {
    // The fixed seed gives the same letters on every run, and the unsigned arithmetic may wrap
    // freely. 900 letters drawn from 26 carry about 4.7 bits each, roughly 530 bytes in all, so
    // the compressed block stays well above the 255 bytes the test asks for.
    std::string json = "{\"billingcode\":\"";
    unsigned x = 12345;
    for (int i = 0; i < 900; ++i) {
        x = x * 1103515245u + 12345u;
        json += static_cast<char>('a' + (x >> 16) % 26);
    }
    return document(json + "\"}");
}

}  // namespace

TEST_F(StoresTest, TheFactoryRefusesIncompleteContextsAndUnknownKinds) {
    // The value 2 is neither of the two kinds, so the factory returns null even though the context
    // is complete.
    EXPECT_FALSE(DivuvStorageIF::create(2, context()));
    const struct {
        const char* what;
        void (*spoil)(PersonalDataContext&);
    } cases[] = {
        {"no module", [](PersonalDataContext& c) { c.module = nullptr; }},
        {"no lock", [](PersonalDataContext& c) { c.lock = nullptr; }},
        {"no translator", [](PersonalDataContext& c) { c.translator = nullptr; }},
        {"no call context", [](PersonalDataContext& c) { c.context = nullptr; }},
        {"no driver name", [](PersonalDataContext& c) { c.driverName.clear(); }},
        {"no directory name", [](PersonalDataContext& c) { c.printerDirectoryName.clear(); }},
    };
    for (const auto& c : cases) {
        // A fresh context for every case keeps the damage from adding up, so each refusal is due
        // to the one field named in what.
        PersonalDataContext spoiled = context();
        c.spoil(spoiled);
        EXPECT_FALSE(Store(DivuvStorageIF::create(DivuvStorageIF::kUserRegistry, spoiled)))
            << c.what;
        EXPECT_FALSE(Store(DivuvStorageIF::create(DivuvStorageIF::kCommonFolder, spoiled)))
            << c.what;
    }
    // The printer name is the one field that may be empty.
    PersonalDataContext noPrinter = context();
    noPrinter.printerName.clear();
    EXPECT_TRUE(Store(DivuvStorageIF::create(DivuvStorageIF::kUserRegistry, noPrinter)));
}

TEST_F(StoresTest, ALargeDocumentIsOneBinaryValueReadBackWhole) {
    const Document large = largeDocument();
    // Guards the test itself: if the document ever compressed to 255 bytes or less, the checks
    // below would no longer cover a large value.
    ASSERT_GT(large.size(), 255u);
    // The store gets a copy, so large stays unchanged for the comparison at the end.
    Document written = large;
    ASSERT_TRUE(user()->writeCurrent(written));

    std::vector<BYTE> stored;
    DWORD type = 0;
    ASSERT_TRUE(readStored(L"current_jobcode::" + kPrinterName, stored, type));
    EXPECT_EQ(type, REG_BINARY);
    // The stored form is longer than the document, so nobody may size a buffer for it by the
    // document's length.
    EXPECT_GT(stored.size(), large.size());

    // The three old bytes must be replaced and not added to, which the exact size check below
    // would reveal.
    Document read = {1, 2, 3};
    ASSERT_TRUE(user()->readCurrent(read));
    // The decoded bytes end with the translator's NUL.
    ASSERT_EQ(read.size(), large.size() + 1);
    EXPECT_TRUE(std::equal(large.begin(), large.end(), read.begin()));
    EXPECT_EQ(read.back(), 0);
}

TEST_F(StoresTest, MissingValuesReadAsTheEmptyDocumentAndMissingFilesLeaveTheBuffer) {
    Document buffer = document("{\"keep\":\"me\"}");
    EXPECT_FALSE(user()->readCurrent(buffer));
    // Compared as bytes and then as text: the empty document is a real compressed block holding
    // "{}", not a buffer of length zero.
    EXPECT_EQ(buffer, JobCodeDocument::empty());
    EXPECT_EQ(jsonOf(buffer), "{}");

    buffer = document("{\"keep\":\"me\"}");
    EXPECT_FALSE(user()->readTemporary(L"17", buffer));
    EXPECT_EQ(jsonOf(buffer), "{}");

    buffer = document("{\"keep\":\"me\"}");
    // The common store must return false and leave these bytes alone, so that a caller can try it
    // without losing what it already holds.
    const Document before = buffer;
    EXPECT_FALSE(common()->readCurrent(buffer));
    EXPECT_FALSE(common()->readDefault(buffer));
    EXPECT_EQ(buffer, before);
}

TEST_F(StoresTest, TheCommonFolderKeepsDatFilesPerEntry) {
    Document d = document("{\"jobtype\":\"normal\"}");
    ASSERT_TRUE(common()->writeCurrent(d));
    EXPECT_TRUE(StorageFileAccess::exists(commonFile(L"current_jobcode.dat")));
    Document read;
    ASSERT_TRUE(common()->readCurrent(read));
    EXPECT_EQ(membersOf(read), (Members{{"jobtype", "normal"}}));

    // Only the current document has been written, so deleting the default one reports false.
    EXPECT_FALSE(common()->deleteEntry(L"default_jobcode"));
    EXPECT_TRUE(common()->deleteEntry(L"current_jobcode"));
    EXPECT_FALSE(StorageFileAccess::exists(commonFile(L"current_jobcode.dat")));

    // The registry-only operations do nothing here.
    EXPECT_FALSE(common()->writePrinterIconCode(kDirectoryName));
    EXPECT_FALSE(common()->writeTemporary(L"5", d));
    // True is also the answer for a result that does not exist, so this call does not mean that
    // something was stored.
    EXPECT_TRUE(common()->readPopupResult(L"5"));
    // The reverse case: deleteEntry belongs to the common folder, and the registry store answers
    // false.
    EXPECT_FALSE(user()->deleteEntry(L"current_jobcode"));
}

TEST_F(StoresTest, WritesInAProtectedModeProcessAreRefused) {
    Document d = document("{\"usercode\":\"1\"}");
    // A first write outside protected mode puts a value there, so the test can show that the
    // refused write neither changes nor removes it.
    ASSERT_TRUE(user()->writeCurrent(d));
    std::vector<BYTE> before;
    DWORD type = 0;
    ASSERT_TRUE(readStored(L"current_jobcode::" + kPrinterName, before, type));

    platform::setMachineSetting(L"ProtectedModeProcess", L"1");
    Document other = document("{\"usercode\":\"2\"}");
    EXPECT_FALSE(user()->writeCurrent(other));
    std::vector<BYTE> after;
    // Compares the raw stored bytes and not the decoded document, so even storing the same content
    // again in another form would be noticed.
    ASSERT_TRUE(readStored(L"current_jobcode::" + kPrinterName, after, type));
    EXPECT_EQ(after, before);
    // The other writers are not concerned.
    EXPECT_TRUE(user()->writeDefault(other));
}

TEST_F(StoresTest, APrinterIconCodeIsStoredWithoutItsNul) {
    ASSERT_TRUE(user()->writePrinterIconCode(L"p7k2q1"));
    std::vector<BYTE> stored;
    DWORD type = 0;
    ASSERT_TRUE(readStored(L"printer_icon_code::" + kPrinterName, stored, type));
    EXPECT_EQ(type, REG_SZ);
    // Six characters of two bytes each make 12; with the terminating NUL it would be 14.
    EXPECT_EQ(stored.size(), 12u);
    std::wstring text;
    // The reader has to find the end of the text from the stored size, as no NUL is there to mark
    // it.
    ASSERT_TRUE(user()->readPrinterIconCode(text));
    EXPECT_EQ(text, L"p7k2q1");
    user()->deletePrinterIconCode();
    EXPECT_FALSE(user()->readPrinterIconCode(text));
}

TEST_F(StoresTest, PopupResultsReadTrueWhenMissing) {
    auto store = user();
    EXPECT_TRUE(store->readPopupResult(L"42"));
    // False is the telling value here, because true would also be read if nothing had been
    // written.
    store->writePopupResult(L"42", false);
    EXPECT_FALSE(store->readPopupResult(L"42"));
    std::vector<BYTE> stored;
    DWORD type = 0;
    ASSERT_TRUE(readStored(L"popupresult_42::" + kPrinterName, stored, type));
    EXPECT_EQ(type, REG_DWORD);
    store->writePopupResult(L"42", true);
    EXPECT_TRUE(store->readPopupResult(L"42"));
    // Set back to false before the deletion, so that the final true can only mean the value is
    // gone.
    store->writePopupResult(L"42", false);
    store->deletePopupResult(L"42");
    EXPECT_TRUE(store->readPopupResult(L"42"));
}

TEST_F(StoresTest, NoJobCodeOrPasswordIsStoredInAFormAnyoneCouldReadBack) {
    const std::string password = "Geheim!2024";
    const std::string code = "4711-0815";
    Document d = document("{\"loginpassword\":\"" + password + "\",\"usercode\":\"" + code +
                          "\",\"loginusername\":\"mueller\"}");
    // Both writes get their own copy of the document, so a store that alters its argument cannot
    // influence the second write.
    Document copy = d;
    ASSERT_TRUE(user()->writeCurrent(copy));
    copy = d;
    ASSERT_TRUE(common()->writeCurrent(copy));

    // Collects the values of all users and not just the one written, so a copy left under some
    // other key would be found too. The common file is added by hand because it is not in the
    // registry.
    std::vector<std::vector<BYTE>> stored = everyStoredValue();
    std::vector<BYTE> file;
    ASSERT_TRUE(StorageFileAccess::readFile(commonFile(L"current_jobcode.dat"), file));
    stored.push_back(file);
    for (const std::vector<BYTE>& bytes : stored) {
        EXPECT_FALSE(holdsInClear(bytes, password));
        EXPECT_FALSE(holdsInClear(bytes, code));
        // Neither does the translator alone, whose parameter every module's settings hold,
        // turn the stored bytes back into the document.
        std::vector<BYTE> decoded = translator_->decode(DataBuffer(bytes)).toVector();
        EXPECT_EQ(jsonOf(decoded).find(password), std::string::npos);
    }

    // Another user of the machine cannot open the registry value even given its bytes.
    std::vector<BYTE> value;
    DWORD type = 0;
    ASSERT_TRUE(readStored(L"current_jobcode::" + kPrinterName, value, type));
    platform::setMachineSetting(L"Users", L"mallory");
    // The second user gets an exact copy of the owner's bytes under the same value name, so the
    // read below finds a value and fails only at opening it.
    writeStored(L"current_jobcode::" + kPrinterName, value, REG_BINARY, L"mallory");
    Document read;
    asUser(L"mallory", [&] { return user()->readCurrent(read); });
    // An empty buffer means a value was found but could not be opened. A missing value would have
    // left the compressed "{}", which is not empty.
    EXPECT_TRUE(read.empty());
    // The owner reads it.
    ASSERT_TRUE(user()->readCurrent(read));
    EXPECT_EQ(membersOf(read)["loginpassword"], password);
}

TEST_F(StoresTest, ValuesOfAnEarlierDriverAreReadOnceAndStoredSealed) {
    const Document d = document("{\"loginpassword\":\"alt-2019\",\"usercode\":\"99\"}");
    const std::vector<BYTE> bare = bareEncoding(d);
    // The same bare bytes go into the registry and the common file, so both stores have to
    // recognise the older form.
    writeStored(L"current_jobcode::" + kPrinterName, bare, REG_BINARY);
    StorageFileAccess::writeFile(commonFile(L"current_jobcode.dat"), bare);

    Document read;
    // Reading returns the old content and also replaces the stored value with the sealed form,
    // which the raw bytes below confirm.
    ASSERT_TRUE(user()->readCurrent(read));
    EXPECT_EQ(membersOf(read)["loginpassword"], "alt-2019");
    Document fromFile;
    ASSERT_TRUE(common()->readCurrent(fromFile));
    EXPECT_EQ(membersOf(fromFile)["usercode"], "99");

    std::vector<BYTE> stored;
    DWORD type = 0;
    ASSERT_TRUE(readStored(L"current_jobcode::" + kPrinterName, stored, type));
    EXPECT_NE(stored, bare);
    // The translator alone no longer gives a block that inflates, so the new value is not merely
    // the same encoding written again.
    EXPECT_EQ(jsonOf(translator_->decode(DataBuffer(stored)).toVector()), "<none>");
    std::vector<BYTE> file;
    ASSERT_TRUE(StorageFileAccess::readFile(commonFile(L"current_jobcode.dat"), file));
    EXPECT_NE(file, bare);

    // And they still read the same afterwards.
    read.clear();
    // This read goes through the sealed value, so it proves that the conversion lost nothing.
    ASSERT_TRUE(user()->readCurrent(read));
    EXPECT_EQ(membersOf(read)["loginpassword"], "alt-2019");
}

// A damaged value differs from a missing one: the read returns true because something is stored,
// but leaves a buffer of length zero, where a missing value gives false and the compressed "{}".
TEST_F(StoresTest, AValueThatCannotBeDecodedReadsAsAnEmptyBuffer) {
    writeStored(L"default_jobcode::" + kPrinterName, {'Q', 'P', 'D', '1', 9, 9, 9}, REG_BINARY);
    Document read = document("{}");
    EXPECT_TRUE(user()->readDefault(read));
    EXPECT_TRUE(read.empty());
}
