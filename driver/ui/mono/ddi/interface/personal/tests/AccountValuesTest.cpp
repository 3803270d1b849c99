// Login and user-code values from the maker's account libraries: how they fill documents, how
// a replaced document keeps them, and how the libraries are found, loaded and asked.
#include <gtest/gtest.h>

#include "driver/ui/mono/ddi/interface/personal/DivuvStorageIF.h"
#include "driver/ui/mono/ddi/interface/personal/tests/PersonalFixture.h"
#include "platform/testing/MakerLibraries.h"

using namespace personal_test;
namespace maker = platform::testing;

namespace {

using Calls = std::vector<std::wstring>;

// Both helpers build a new store on each call. Tests that call user() repeatedly therefore share
// only what is in the registry, while tests about remembered outcomes hold one store in a
// variable.
class AccountValuesTest : public PersonalDataTest {
  protected:
    std::unique_ptr<DivuvStorageIF> user() {
        return std::unique_ptr<DivuvStorageIF>(
            DivuvStorageIF::create(DivuvStorageIF::kUserRegistry, context()));
    }
    std::unique_ptr<DivuvStorageIF> common() {
        return std::unique_ptr<DivuvStorageIF>(
            DivuvStorageIF::create(DivuvStorageIF::kCommonFolder, context()));
    }
};

// The complete, successful call sequences in order. The provider's code function appears twice,
// first for the size and then for the text.
const Calls kFullAuthentication = {L"QADGetLibMode", L"QADGetMaxLength", L"QADOpen",
                                   L"QADGetUserAccount", L"QADClose"};
const Calls kFullProvider = {L"QUCOpenUCDataA", L"QUCGetClientUserCodeA(size)",
                             L"QUCGetClientUserCodeA(buffer)", L"QUCCloseUCDataA"};

}  // namespace

TEST_F(AccountValuesTest, TheLibrariesFillLoginAndUserCodeOncePerStore) {
    maker::installAuthenticationLibrary();
    maker::setAuthenticationAccount(L"mueller", L"Geheim!2024");
    maker::installUserCodeProvider();
    maker::setUserCode(L"4711");

    // One store serves the first two documents, so the call logs checked below can show that each
    // library was asked only once.
    auto store = user();
    Document d = document("{\"jobtype\":\"normal\",\"usercode\":\"1\"}");
    ASSERT_TRUE(store->applyAccountValues(d, true));
    // The provider's code replaces the "1" already there, the login is added, and the unrelated
    // jobtype is left alone.
    EXPECT_EQ(membersOf(d), (Members{{"jobtype", "normal"},
                                     {"loginpassword", "Geheim!2024"},
                                     {"loginusername", "mueller"},
                                     {"usercode", "4711"}}));
    Document second = document("{}");
    ASSERT_TRUE(store->applyAccountValues(second, true));
    // The three members are the user name, the password and the user code, now filled from what
    // the store remembered.
    EXPECT_EQ(membersOf(second).size(), 3u);
    // The logs are compared before the next store is created, as that one would ask the provider
    // again and lengthen them.
    EXPECT_EQ(maker::authenticationCalls(), kFullAuthentication);
    EXPECT_EQ(maker::userCodeProviderCalls(), kFullProvider);

    // Without login only the user code.
    Document third = document("{}");
    ASSERT_TRUE(user()->applyUserCode(third));
    EXPECT_EQ(membersOf(third), (Members{{"usercode", "4711"}}));
    // An empty document has nothing to fill.
    Document empty;
    EXPECT_TRUE(user()->applyUserCode(empty));
    EXPECT_TRUE(empty.empty());
}

TEST_F(AccountValuesTest, AnEmptyProviderCodeKeepsTheStoredOne) {
    maker::installUserCodeProvider();
    maker::setUserCode(L"");
    // A size of 1 is room for the terminating NUL alone. It passes the provider's check for a size
    // above 0, so the fetch succeeds with an empty code, unlike the size of 0 tested further down.
    maker::setUserCodeSize(1);
    Document d = document("{\"usercode\":\"1234\"}");
    ASSERT_TRUE(user()->applyUserCode(d));
    EXPECT_EQ(membersOf(d), (Members{{"usercode", "1234"}}));
    // The full sequence proves that the code was really fetched and found empty, not that the
    // fetch broke off early.
    EXPECT_EQ(maker::userCodeProviderCalls(), kFullProvider);
}

// Goes through three writes of the current document: the first seeds it, the second replaces the
// login while no library is installed, and the third must keep the login of the second because the
// library is there by then.
TEST_F(AccountValuesTest, TheStoredLoginWinsWhenTheAuthenticationLibraryIsInstalled) {
    Document first = document("{\"loginusername\":\"stored\",\"loginpassword\":\"pw-1\"}");
    ASSERT_TRUE(user()->writeCurrent(first));
    Document replacement = document("{\"loginusername\":\"typed\",\"loginpassword\":\"pw-2\"}");
    Document d = replacement;
    ASSERT_TRUE(user()->writeCurrent(d));  // no library: the new values are kept
    Document read;
    ASSERT_TRUE(user()->readCurrent(read));
    EXPECT_EQ(membersOf(read)["loginusername"], "typed");

    maker::installAuthenticationLibrary();
    // The stored document has no user code and no provider is installed, so the "5" has to survive
    // while the login is replaced.
    d = document("{\"loginusername\":\"third\",\"loginpassword\":\"pw-3\",\"usercode\":\"5\"}");
    ASSERT_TRUE(user()->writeCurrent(d));
    // The caller's document was updated in place, and that is what was stored.
    EXPECT_EQ(membersOf(d),
              (Members{{"loginpassword", "pw-2"}, {"loginusername", "typed"}, {"usercode", "5"}}));
    ASSERT_TRUE(user()->readCurrent(read));
    EXPECT_EQ(membersOf(read)["loginusername"], "typed");
    // Carrying over never asks the library.
    EXPECT_TRUE(maker::authenticationCalls().empty());

    // The common folder carries over the same way.
    Document c1 = document("{\"loginusername\":\"system\",\"loginpassword\":\"s\"}");
    ASSERT_TRUE(common()->writeDefault(c1));
    Document c2 = document("{\"loginusername\":\"other\",\"loginpassword\":\"o\"}");
    ASSERT_TRUE(common()->writeDefault(c2));
    EXPECT_EQ(membersOf(c2)["loginusername"], "system");
}

// The counterpart with only the provider installed: the stored code "111" wins over "222", while
// the login "b" is taken from the new document.
TEST_F(AccountValuesTest, TheProviderCodeIsCarriedWhenOnlyTheProviderIsInstalled) {
    Document first = document("{\"usercode\":\"111\",\"loginusername\":\"a\"}");
    ASSERT_TRUE(user()->writeCurrent(first));
    maker::installUserCodeProvider();
    Document d = document("{\"usercode\":\"222\",\"loginusername\":\"b\"}");
    ASSERT_TRUE(user()->writeCurrent(d));
    EXPECT_EQ(membersOf(d), (Members{{"loginusername", "b"}, {"usercode", "111"}}));
}

// The path is the install path and the file name simply joined, with no separator put in between.
// The library then counts as installed but cannot be loaded, and the document stays as it was.
TEST_F(AccountValuesTest, AnInstallPathWithoutItsBackslashDoesNotLoad) {
    maker::installAuthenticationLibrary();
    maker::setAuthenticationInstallPath(L"C:\\Program Files\\VELMO\\QADLib");
    EXPECT_TRUE(PersonalData::isAuthenticationLibraryInstalled());
    std::wstring path;
    ASSERT_TRUE(PersonalData::getAuthenticationLibraryPath(path));
    EXPECT_EQ(path, L"C:\\Program Files\\VELMO\\QADLibQADcntrl.dll");

    Document d = document("{}");
    // Still true, although no library could be asked and nothing was filled in.
    ASSERT_TRUE(user()->applyAccountValues(d, true));
    EXPECT_EQ(jsonOf(d), "{}");
    EXPECT_TRUE(maker::authenticationCalls().empty());
}

TEST_F(AccountValuesTest, LibrariesAreLoadedOnlyByTheFullPathTheRegistryGives) {
    // A library lying where the loader would search for a bare or relative name.
    maker::installAuthenticationLibrary(L"C:\\Windows\\System32\\");
    maker::installUserCodeProvider(L"C:\\Windows\\System32\\ucprovider.dll");
    // Each row pairs an install path with a provider path that is not fully qualified: empty, bare
    // or relative, relative with a directory, and rooted without a drive.
    const struct {
        const wchar_t* installPath;
        const wchar_t* providerPath;
    } cases[] = {{L"", L""},
                 {L"QADLib\\", L"ucprovider.dll"},
                 {L"System32\\", L"System32\\ucprovider.dll"},
                 {L"\\Windows\\System32\\", L"\\Windows\\System32\\ucprovider.dll"}};
    for (const auto& c : cases) {
        maker::setAuthenticationInstallPath(c.installPath);
        maker::setUserCodeProviderPath(c.providerPath);
        std::wstring path;
        EXPECT_FALSE(PersonalData::getAuthenticationLibraryPath(path)) << c.installPath;
        EXPECT_FALSE(PersonalData::getUserCodeProviderPath(path)) << c.providerPath;
        Document d = document("{}");
        user()->applyAccountValues(d, true);
        // Nothing may be filled in, although libraries that would answer are lying in the system
        // directory.
        EXPECT_EQ(jsonOf(d), "{}") << c.installPath;
    }
    // The logs are not cleared inside the loop, so this one check covers all four rows.
    EXPECT_TRUE(maker::authenticationCalls().empty());
    EXPECT_TRUE(maker::userCodeProviderCalls().empty());
    // Not installed at all when the value is empty.
    maker::setAuthenticationInstallPath(L"");
    EXPECT_FALSE(PersonalData::isAuthenticationLibraryInstalled());
}

TEST_F(AccountValuesTest, ASizeOfZeroIsNotAskedAgainAndTheProviderIsStillClosed) {
    maker::installUserCodeProvider();
    maker::setUserCode(L"4711");
    // The size query itself succeeds and reports 0, which ends the fetch before the buffer call
    // but after the open, so the close is still due.
    maker::setUserCodeSize(0);
    auto store = user();
    Document d = document("{\"usercode\":\"1\"}");
    store->applyUserCode(d);
    store->applyUserCode(d);  // a failed fetch is not retried by the same store
    EXPECT_EQ(membersOf(d)["usercode"], "1");
    // Two applications leave a single round of calls, which shows that the failed outcome was
    // remembered.
    EXPECT_EQ(maker::userCodeProviderCalls(),
              (Calls{L"QUCOpenUCDataA", L"QUCGetClientUserCodeA(size)", L"QUCCloseUCDataA"}));
}

// Makes one step fail at a time and checks that the calls stop there. A failed open is not
// followed by a close, while a failure after a successful open is.
TEST_F(AccountValuesTest, FailuresOfEachStepEndTheFetch) {
    maker::installAuthenticationLibrary();
    maker::installUserCodeProvider();
    maker::setAuthenticationAccount(L"u", L"p");
    maker::setUserCode(L"c");
    const struct {
        const wchar_t* function;
        Calls calls;
    } authentication[] = {
        {L"QADGetLibMode", {L"QADGetLibMode"}},
        {L"QADGetMaxLength", {L"QADGetLibMode", L"QADGetMaxLength"}},
        {L"QADOpen", {L"QADGetLibMode", L"QADGetMaxLength", L"QADOpen"}},  // no close
        {L"QADGetUserAccount", kFullAuthentication},
    };
    for (const auto& c : authentication) {
        // The log is emptied for each row so that it holds only that row's calls. The result set
        // to 1 is put back to 0 at the end, so that the next row fails at its own step alone.
        platform::clearMachineSetting(L"QADcntrl.Calls");
        maker::setAuthenticationResult(c.function, 1);
        Document d = document("{}");
        // A new store for each row, so no outcome remembered from an earlier row can hide the
        // calls.
        user()->applyAccountValues(d, true);
        EXPECT_EQ(membersOf(d).count("loginusername"), 0u) << c.function;
        EXPECT_EQ(maker::authenticationCalls(), c.calls) << c.function;
        maker::setAuthenticationResult(c.function, 0);
    }
    // A zero length fails as a failing call does.
    platform::clearMachineSetting(L"QADcntrl.Calls");
    // The zero is one of the reported lengths, and the sequence has to end before QADOpen.
    maker::setAuthenticationAccount(L"u", L"p", 0, 8);
    Document d = document("{}");
    user()->applyAccountValues(d, true);
    EXPECT_EQ(maker::authenticationCalls(), (Calls{L"QADGetLibMode", L"QADGetMaxLength"}));

    const struct {
        const wchar_t* step;
        Calls calls;
    } provider[] = {
        {L"QUCOpenUCDataA", {L"QUCOpenUCDataA"}},  // no close
        {L"SizeQuery", {L"QUCOpenUCDataA", L"QUCGetClientUserCodeA(size)", L"QUCCloseUCDataA"}},
        {L"Fetch", kFullProvider},
    };
    for (const auto& c : provider) {
        platform::clearMachineSetting(L"ucprovider.Calls");
        maker::setUserCodeResult(c.step, 1);
        Document u = document("{}");
        user()->applyUserCode(u);
        EXPECT_EQ(jsonOf(u), "{}") << c.step;
        EXPECT_EQ(maker::userCodeProviderCalls(), c.calls) << c.step;
        maker::setUserCodeResult(c.step, 0);
    }
}

// The login differs from the user code here: a failed fetch is not remembered, so the same store
// asks again and succeeds once QADOpen does.
TEST_F(AccountValuesTest, AFailedLoginFetchIsTriedAgainByTheSameStore) {
    maker::installAuthenticationLibrary();
    maker::setAuthenticationAccount(L"later", L"pw");
    maker::setAuthenticationResult(L"QADOpen", 1);
    // The store has to be the same one for both attempts, since a new store would ask the library
    // in any case.
    auto store = user();
    Document d = document("{}");
    store->applyAccountValues(d, true);
    EXPECT_EQ(membersOf(d).count("loginusername"), 0u);
    maker::setAuthenticationResult(L"QADOpen", 0);
    store->applyAccountValues(d, true);
    EXPECT_EQ(membersOf(d)["loginusername"], "later");
}
