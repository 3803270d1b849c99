// Stand-in of the maker's authentication library QADcntrl.dll: it hands out the login name and
// password of the scenario a test set (QADcntrlScenario.h) and checks that the driver calls it
// with the documented arguments.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/maker/qadcntrl/QADcntrlScenario.h"

namespace {

using namespace maker::qadcntrl;

// Answered by refuse and by QADClose when the arguments are wrong. Scenario results are passed on
// unchanged, so a test that sets another number can tell the two apart.
constexpr int kBadArgument = 87;
constexpr DWORD kRequestVersion = 0x10000;
constexpr DWORD kAccountFlags = 0x101;
constexpr unsigned long kDefaultMaxLength = 32;

// The account request, as the library's interface lays it out.
struct AccountRequest {
    DWORD version;
    char* userName;
    DWORD userNameLength;
    char* password;
    DWORD passwordLength;
    void* reserved;
    DWORD reservedValue;
};
// These offsets hold only with 8-byte pointers: each 4-byte DWORD before a pointer is followed by
// 4 bytes of padding. A 32-bit build, where userName would sit at 4, stops here instead of
// misreading the caller's request.
static_assert(offsetof(AccountRequest, userName) == 8, "request");
static_assert(offsetof(AccountRequest, userNameLength) == 16, "request");
static_assert(offsetof(AccountRequest, password) == 24, "request");
static_assert(offsetof(AccountRequest, passwordLength) == 32, "request");
static_assert(offsetof(AccountRequest, reserved) == 40, "request");
static_assert(offsetof(AccountRequest, reservedValue) == 48, "request");

// Guards openHandles and nextHandle.
std::mutex openMutex;
std::set<DWORD> openHandles;
// QADOpen increments before it hands out, so the first handle is 0x5101.
DWORD nextHandle = 0x5100;

// Reads the whole log, appends and writes it back: "QADOpen" followed by "QADGetUserAccount"
// becomes "QADOpen;QADGetUserAccount".
void record(const std::wstring& call) {
    const std::wstring log = platform::machineSetting(kCalls);
    platform::setMachineSetting(kCalls, log.empty() ? call : log + L";" + call);
}

// The function's name completes the key, so L"QADOpen" reads "QADcntrl.QADOpen".
int scenarioResult(const wchar_t* function) {
    return static_cast<int>(platform::machineSettingNumber(std::wstring(kPrefix) + function, 0));
}

int refuse(const wchar_t* function) {
    record(std::wstring(function) + L"!");
    return kBadArgument;
}

// Read afresh on each call. QADGetUserAccount compares the request with the current value, so a
// test that changes the setting after QADGetMaxLength makes the next account request fail.
DWORD maxUserName() {
    return platform::machineSettingNumber(kMaxUserName, kDefaultMaxLength);
}
DWORD maxPassword() {
    return platform::machineSettingNumber(kMaxPassword, kDefaultMaxLength);
}

// Takes openMutex itself, so a caller must not already hold it: std::mutex is not recursive.
bool isOpen(DWORD handle) {
    std::lock_guard<std::mutex> lock(openMutex);
    return openHandles.count(handle) != 0;
}

// Writes the text in the ANSI code page, cut to the buffer's length.
void fill(char* buffer, DWORD length, const std::wstring& text) {
    // Two bytes for each UTF-16 unit; the extra one keeps the buffer non-empty when the text is
    // empty.
    std::string narrow(text.size() * 2 + 1, '\0');
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &narrow[0],
                                static_cast<int>(narrow.size()), nullptr, nullptr);
    // The conversion returns 0 for an empty text or when it fails; both give an empty string.
    narrow.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (narrow.size() > length)
        narrow.resize(length);
    std::copy(narrow.begin(), narrow.end(), buffer);
    // The terminator comes on top of the length: with a length of 32, a 40-byte text is cut to 32
    // bytes and the zero goes to buffer[32], so the caller needs 33 bytes.
    buffer[narrow.size()] = '\0';
}

}  // namespace

QIVS_EXPORT int QADGetLibMode(DWORD* mode, DWORD zero) {
    if (!mode || zero != 0)
        return refuse(L"QADGetLibMode");
    record(L"QADGetLibMode");
    *mode = 1;
    return scenarioResult(L"QADGetLibMode");
}

// Both lengths are written even when the scenario's result is a failure, unlike in QADOpen, which
// leaves its output alone then.
QIVS_EXPORT int QADGetMaxLength(DWORD* userNameLength, DWORD* passwordLength) {
    if (!userNameLength || !passwordLength)
        return refuse(L"QADGetMaxLength");
    record(L"QADGetMaxLength");
    *userNameLength = maxUserName();
    *passwordLength = maxPassword();
    return scenarioResult(L"QADGetMaxLength");
}

QIVS_EXPORT int QADOpen(DWORD* handle) {
    if (!handle)
        return refuse(L"QADOpen");
    record(L"QADOpen");
    const int result = scenarioResult(L"QADOpen");
    if (result != 0)
        return result;
    std::lock_guard<std::mutex> lock(openMutex);
    *handle = ++nextHandle;
    openHandles.insert(*handle);
    return 0;
}

QIVS_EXPORT int QADGetUserAccount(DWORD handle, AccountRequest* request, DWORD flags, HWND) {
    // The order matters: the request is tested for null before its fields are read. Both lengths
    // must equal the reported maximums exactly; a larger buffer length is refused too.
    if (!isOpen(handle) || !request || flags != kAccountFlags ||
        request->version != kRequestVersion || !request->userName || !request->password ||
        request->userNameLength != maxUserName() || request->passwordLength != maxPassword() ||
        request->reserved || request->reservedValue)
        return refuse(L"QADGetUserAccount");
    record(L"QADGetUserAccount");
    const int result = scenarioResult(L"QADGetUserAccount");
    // A failure set by the scenario leaves both buffers untouched.
    if (result != 0)
        return result;
    fill(request->userName, request->userNameLength, platform::machineSetting(kUserName));
    fill(request->password, request->passwordLength, platform::machineSetting(kPassword));
    return 0;
}

QIVS_EXPORT int QADClose(DWORD handle) {
    std::lock_guard<std::mutex> lock(openMutex);
    // erase returns 0 for a handle that was never opened or is already closed, so a second close
    // is answered as a bad argument.
    if (!openHandles.erase(handle)) {
        record(L"QADClose!");
        return kBadArgument;
    }
    record(L"QADClose");
    return 0;
}
