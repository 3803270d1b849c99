// The maker's account-library stand-ins answer from their scenario and refuse undocumented
// arguments.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "platform/testing/MakerLibraries.h"
#include "platform/testing/TempRoot.h"

namespace {

using platform::testing::authenticationCalls;
using platform::testing::userCodeProviderCalls;

// Loads two account libraries through LoadLibraryW and calls their exports through GetProcAddress
// pointers. Both tests first install a library and give it an account or user code, then open, ask
// and close, checking result codes and returned texts. Last, the recorded calls are compared in
// order with an expected list, in which a refused call ends in "!". Results forced afterwards show
// that a scenario can change while the library is loaded. Request is the record the account call
// fills: its two text buffers belong to the caller, and their lengths leave out the NUL.
struct Request {
    DWORD version;
    char* userName;
    DWORD userNameLength;
    char* password;
    DWORD passwordLength;
    void* reserved;
    DWORD reservedValue;
};
// With 8-byte pointers each DWORD before a pointer is padded to 8, so six members put the last at
// 6 * 8 = 48. With 4-byte pointers it would be 24, and the build stops here.
static_assert(offsetof(Request, reservedValue) == 48, "request");

// Fn appears only in the return type, so callers must spell it out. A missing export gives null,
// hence the check of all pointers before the first call.
template <typename Fn>
Fn bind(HMODULE module, const char* name) {
    return procCast<Fn>(GetProcAddress(module, name));
}

// Turns the literals into std::wstring, so that the comparison with the recorded calls is by
// content and not by pointer.
std::vector<std::wstring> list(std::initializer_list<const wchar_t*> items) {
    return {items.begin(), items.end()};
}

}  // namespace

TEST(MakerAccountLibraries, AuthenticationLibraryHandsOutTheScenarioAccount) {
    platform::testing::installAuthenticationLibrary();
    // The name has six characters and the limit is 4, so the fetch below has to cut it; the
    // password fits its 16.
    platform::testing::setAuthenticationAccount(L"m\u00fcller", L"geheim-12", 4, 16);
    HMODULE m = LoadLibraryW(L"C:\\Program Files\\VELMO\\QADLib\\QADcntrl.dll");
    ASSERT_NE(m, nullptr);
    auto getMode = bind<int (*)(DWORD*, DWORD)>(m, "QADGetLibMode");
    auto getMax = bind<int (*)(DWORD*, DWORD*)>(m, "QADGetMaxLength");
    auto open = bind<int (*)(DWORD*)>(m, "QADOpen");
    auto account = bind<int (*)(DWORD, Request*, DWORD, HWND)>(m, "QADGetUserAccount");
    auto close = bind<int (*)(DWORD)>(m, "QADClose");
    ASSERT_TRUE(getMode && getMax && open && account && close);

    DWORD mode = 0, maxUser = 0, maxPass = 0, handle = 0;
    EXPECT_EQ(getMode(&mode, 0), 0);
    EXPECT_EQ(getMax(&maxUser, &maxPass), 0);
    EXPECT_EQ(maxUser, 4u);
    EXPECT_EQ(maxPass, 16u);
    ASSERT_EQ(open(&handle), 0);
    // One byte more than the reported lengths, for the NUL: 5 and 17 bytes. The request itself
    // passes 4 and 16.
    std::vector<char> user(maxUser + 1), pass(maxPass + 1);
    Request r{0x10000, user.data(), maxUser, pass.data(), maxPass, nullptr, 0};
    EXPECT_EQ(account(handle, &r, 0x100, nullptr), 87);  // wrong flags
    // Now the flags are right and the version is wrong, so each refusal has a single cause.
    r.version = 1;
    EXPECT_EQ(account(handle, &r, 0x101, nullptr), 87);
    r.version = 0x10000;
    ASSERT_EQ(account(handle, &r, 0x101, nullptr), 0);
    EXPECT_STREQ(user.data(), "m\xfcll");  // ANSI, cut to the reported length
    EXPECT_STREQ(pass.data(), "geheim-12");
    EXPECT_EQ(close(handle), 0);
    EXPECT_EQ(close(handle), 87);
    EXPECT_EQ(authenticationCalls(),
              list({L"QADGetLibMode", L"QADGetMaxLength", L"QADOpen", L"QADGetUserAccount!",
                    L"QADGetUserAccount!", L"QADGetUserAccount", L"QADClose", L"QADClose!"}));

    // Forced after the comparison above, so this failing open does not belong in the expected
    // list.
    platform::testing::setAuthenticationResult(L"QADOpen", 5);
    EXPECT_EQ(open(&handle), 5);
    FreeLibrary(m);
}

TEST(MakerAccountLibraries, UserCodeProviderReportsSizeThenCode) {
    platform::testing::installUserCodeProvider();
    platform::testing::setUserCode(L"4711");
    HMODULE m = LoadLibraryW(platform::testing::kUserCodeProviderPath);
    ASSERT_NE(m, nullptr);
    auto open = bind<int (*)(void*, DWORD, DWORD, void**)>(m, "QUCOpenUCDataA");
    auto get = bind<int (*)(void*, void*, void*, DWORD, char*, DWORD*)>(m, "QUCGetClientUserCodeA");
    auto close = bind<int (*)(void*, DWORD)>(m, "QUCCloseUCDataA");
    ASSERT_TRUE(open && get && close);

    void* handle = nullptr;
    // Differs from the accepted open below in the second argument alone, 2 instead of 1.
    EXPECT_EQ(open(nullptr, 2, 0, &handle), 87);
    ASSERT_EQ(open(nullptr, 1, 0, &handle), 0);
    DWORD size = 0;
    ASSERT_EQ(get(handle, nullptr, nullptr, 0, nullptr, &size), 0);
    // The size counts the NUL: four digits and one more.
    EXPECT_EQ(size, 5u);
    std::vector<char> code(size + 1);
    ASSERT_EQ(get(handle, nullptr, nullptr, 0, code.data(), &size), 0);
    EXPECT_STREQ(code.data(), "4711");
    EXPECT_EQ(close(handle, 0), 0);
    EXPECT_EQ(userCodeProviderCalls(),
              list({L"QUCOpenUCDataA!", L"QUCOpenUCDataA", L"QUCGetClientUserCodeA(size)",
                    L"QUCGetClientUserCodeA(buffer)", L"QUCCloseUCDataA"}));

    // The size query and the fetch are steered apart: the first still succeeds and reports 0, the
    // second fails with 3. The buffer from above is reused, so the fetch does get a place to
    // write.
    platform::testing::setUserCodeSize(0);
    platform::testing::setUserCodeResult(L"Fetch", 3);
    ASSERT_EQ(open(nullptr, 1, 0, &handle), 0);
    EXPECT_EQ(get(handle, nullptr, nullptr, 0, nullptr, &size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(get(handle, nullptr, nullptr, 0, code.data(), &size), 3);
    EXPECT_EQ(close(handle, 0), 0);
    FreeLibrary(m);
}
