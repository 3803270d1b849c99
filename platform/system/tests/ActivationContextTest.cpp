// Activation contexts from module manifests, the per-thread stack of active contexts and the
// common-controls version "comctl32.dll" reports from it.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <shlwapi.h>
#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "platform/testing/TempRoot.h"

namespace {

// Turns folder "/a/b" and name "x.dll" into "Z:\a\b\x.dll". Each byte is widened by itself, so the
// paths have to be ASCII.
std::wstring windowsPath(const std::string& folder, const char* name) {
    std::wstring out = L"Z:";
    for (char c : folder + "/" + name)
        out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return out;
}

// The caller owns the returned reference and gives it back with ReleaseActCtx. The module's name
// is only borrowed for the call.
HANDLE contextFrom(const std::wstring& module) {
    ACTCTXW request{};
    request.cbSize = sizeof(request);
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = module.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(2);
    return CreateActCtxW(&request);
}

// The major version of the common controls as a program asks for it: by name.
DWORD commonControlsMajor() {
    HMODULE comctl32 = LoadLibraryW(L"comctl32.dll");
    if (!comctl32)
        return 0;
    // Asked afresh on each call, so the answer reflects the context active at that moment. Any
    // failure ends as 0, which matches neither the 5 nor the 6 the tests expect.
    auto getVersion = procCast<DLLGETVERSIONPROC>(GetProcAddress(comctl32, "DllGetVersion"));
    DLLVERSIONINFO info{};
    info.cbSize = sizeof(info);
    const HRESULT hr = getVersion ? getVersion(&info) : E_FAIL;
    FreeLibrary(comctl32);
    return hr == S_OK ? info.dwMajorVersion : 0;
}

const std::wstring kVisualStyles = windowsPath(QIVS_SYSTEM_FIXTURES, "visualstyles.dll");

// Follows the version through nested activations: 5 with none, 6 inside the first context, 5 under
// the plain one, then 6 and 5 again as they are undone in reverse order, each with its own cookie.
TEST(ActivationContext, CommonControlsAreSixOnlyInsideAContextAskingForThem) {
    EXPECT_EQ(commonControlsMajor(), 5u);
    HANDLE context = contextFrom(kVisualStyles);
    ASSERT_NE(context, INVALID_HANDLE_VALUE);
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context, &cookie));
    EXPECT_EQ(commonControlsMajor(), 6u);
    // Another thread has a stack of its own.
    DWORD elsewhere = 0;
    // Joined at once, so the result is written before it is read, while this thread's context is
    // still active.
    std::thread([&] { elsewhere = commonControlsMajor(); }).join();
    EXPECT_EQ(elsewhere, 5u);
    // A context activated above it without a manifest dependency hides it.
    HANDLE plain = contextFrom(windowsPath(QIVS_MODULE_FIXTURES, "resources.dll"));
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    ULONG_PTR inner = 0;
    ASSERT_TRUE(ActivateActCtx(plain, &inner));
    EXPECT_EQ(commonControlsMajor(), 5u);
    ASSERT_TRUE(DeactivateActCtx(0, inner));
    EXPECT_EQ(commonControlsMajor(), 6u);
    ASSERT_TRUE(DeactivateActCtx(0, cookie));
    EXPECT_EQ(commonControlsMajor(), 5u);
    ReleaseActCtx(plain);
    ReleaseActCtx(context);
}

TEST(ActivationContext, SourcesWithoutAWellFormedManifestGiveTheInvalidHandle) {
    struct Case {
        std::wstring source;
        DWORD error;
    } cases[] = {
        {windowsPath(QIVS_MODULE_FIXTURES, "recorder.dll"), ERROR_RESOURCE_DATA_NOT_FOUND},
        {windowsPath(QIVS_SYSTEM_FIXTURES, "brokenmanifest.dll"), ERROR_SXS_CANT_GEN_ACTCTX},
        {windowsPath(QIVS_SYSTEM_FIXTURES, "missing.dll"), ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Clears the error so that one left by the preceding case can't satisfy the check.
        SetLastError(0);
        EXPECT_EQ(contextFrom(c.source), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    ACTCTXW shortRecord{};
    // Apart from its size this request equals the one that succeeds for the same module, so only
    // the short cbSize can cause the refusal.
    shortRecord.cbSize = sizeof(shortRecord) - 8;
    shortRecord.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    shortRecord.lpSource = kVisualStyles.c_str();
    shortRecord.lpResourceName = MAKEINTRESOURCEW(2);
    EXPECT_EQ(CreateActCtxW(&shortRecord), INVALID_HANDLE_VALUE);
}

// Cookies name activations, not contexts: ending one that isn't on top fails as early, and one
// never handed out fails as invalid. Neither failure disturbs the stack, as the inner activation
// can still be ended normally afterwards.
TEST(ActivationContext, OnlyTheInnermostActivationEndsUnlessForced) {
    HANDLE context = contextFrom(kVisualStyles);
    ASSERT_NE(context, INVALID_HANDLE_VALUE);
    ULONG_PTR outer = 0, inner = 0;
    ASSERT_TRUE(ActivateActCtx(context, &outer));
    // A null context still takes a place on the stack and hides the one below, hence version 5.
    ASSERT_TRUE(ActivateActCtx(nullptr, &inner));  // the process default
    EXPECT_EQ(commonControlsMajor(), 5u);
    EXPECT_FALSE(DeactivateActCtx(0, outer));
    EXPECT_EQ(GetLastError(), ERROR_SXS_EARLY_DEACTIVATION);
    // The sum is larger than either cookie, so it matches no activation.
    EXPECT_FALSE(DeactivateActCtx(0, outer + inner + 100));
    EXPECT_EQ(GetLastError(), ERROR_SXS_INVALID_DEACTIVATION);
    // Released while active: the context lives on until it is deactivated.
    ASSERT_TRUE(DeactivateActCtx(0, inner));
    ReleaseActCtx(context);
    EXPECT_EQ(commonControlsMajor(), 6u);
    ULONG_PTR top = 0;
    ASSERT_TRUE(ActivateActCtx(nullptr, &top));
    // The flag lets the outer activation end although another lies above it. That activation held
    // the last reference to the context, so activating it again fails.
    EXPECT_TRUE(DeactivateActCtx(DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION, outer));
    EXPECT_EQ(commonControlsMajor(), 5u);
    EXPECT_FALSE(ActivateActCtx(context, &top));  // gone with its last reference
}

TEST(ActivationContext, TheFunctionsAreExportedByNameAndTheVersionRecordIsChecked) {
    HMODULE kernel32 = LoadLibraryW(L"KERNEL32.DLL");
    ASSERT_NE(kernel32, nullptr);
    for (const char* name :
         {"CreateActCtxW", "ReleaseActCtx", "ActivateActCtx", "DeactivateActCtx", "AddRefActCtx"})
        EXPECT_NE(GetProcAddress(kernel32, name), nullptr) << name;
    FreeLibrary(kernel32);
    HMODULE comctl32 = LoadLibraryW(L"comctl32.dll");
    auto getVersion = procCast<DLLGETVERSIONPROC>(GetProcAddress(comctl32, "DllGetVersion"));
    ASSERT_NE(getVersion, nullptr);
    DLLVERSIONINFO info{};
    // Shorter than the record's five DWORDs, 20 bytes, so it must be refused; the same record
    // passes once its full size is set.
    info.cbSize = 16;
    EXPECT_EQ(getVersion(&info), E_INVALIDARG);
    info.cbSize = sizeof(info);
    ASSERT_EQ(getVersion(&info), S_OK);
    EXPECT_EQ(info.dwPlatformID, DLLVER_PLATFORM_NT);
    FreeLibrary(comctl32);
}

}  // namespace
