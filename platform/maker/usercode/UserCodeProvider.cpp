// Stand-in of the maker's user-code provider: it hands out the user code of the scenario a
// test set (UserCodeScenario.h) and checks that the driver calls it with the documented
// arguments.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/maker/usercode/UserCodeScenario.h"

namespace {

using namespace maker::usercode;

constexpr int kBadArgument = 87;

std::mutex openMutex;
std::set<void*> openHandles;
// Handles are numbers, not addresses: the first is 0x7C01, and isOpen() compares them without
// following them. openMutex guards this counter and the set.
uintptr_t nextHandle = 0x7C00;

void record(const std::wstring& call) {
    const std::wstring log = platform::machineSetting(kCalls);
    platform::setMachineSetting(kCalls, log.empty() ? call : log + L";" + call);
}

int scenarioResult(const wchar_t* name) {
    return static_cast<int>(platform::machineSettingNumber(name, 0));
}

int refuse(const std::wstring& call) {
    record(call + L"!");
    return kBadArgument;
}

bool isOpen(void* handle) {
    std::lock_guard<std::mutex> lock(openMutex);
    return openHandles.count(handle) != 0;
}

std::string userCode() {
    const std::wstring code = platform::machineSetting(kUserCode);
    // Room for two bytes a character and one more: the code 1234 gets 9 bytes, uses 4 and is cut
    // to 4. A failed conversion gives an empty code.
    std::string narrow(code.size() * 2 + 1, '\0');
    int n = WideCharToMultiByte(CP_ACP, 0, code.c_str(), static_cast<int>(code.size()), &narrow[0],
                                static_cast<int>(narrow.size()), nullptr, nullptr);
    narrow.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return narrow;
}

}  // namespace

QIVS_EXPORT int QUCOpenUCDataA(void* reserved, DWORD kind, DWORD options, void** handle) {
    if (reserved || kind != 1 || options != 0 || !handle)
        return refuse(L"QUCOpenUCDataA");
    record(L"QUCOpenUCDataA");
    // A failure set by the scenario returns before a handle is made, so *handle stays untouched.
    const int result = scenarioResult(kOpen);
    if (result != 0)
        return result;
    std::lock_guard<std::mutex> lock(openMutex);
    *handle = reinterpret_cast<void*>(++nextHandle);
    openHandles.insert(*handle);
    return 0;
}

QIVS_EXPORT int QUCGetClientUserCodeA(void* handle, void* a, void* b, DWORD c, char* buffer,
                                      DWORD* size) {
    // Chosen before the checks, so that a refused call is logged under the form the caller used.
    const wchar_t* call =
        buffer ? L"QUCGetClientUserCodeA(buffer)" : L"QUCGetClientUserCodeA(size)";
    if (!isOpen(handle) || a || b || c || !size)
        return refuse(call);
    record(call);
    const std::string code = userCode();
    if (!buffer) {
        *size = static_cast<DWORD>(
            platform::machineSettingNumber(kSize, static_cast<unsigned long>(code.size() + 1)));
        // The size has been written by now, even when the result set for the query is a failure.
        return scenarioResult(kSizeQuery);
    }
    const int result = scenarioResult(kFetch);
    if (result != 0)
        return result;
    // The caller's buffer holds *size bytes; the code and its NUL are cut to fit.
    if (*size == 0)
        return refuse(call);
    // One byte is left for the NUL: for the code 12345, a *size of 4 gives n = 3, and a *size of 6
    // takes all five.
    const size_t n = code.size() < *size ? code.size() : *size - 1;
    std::copy(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = '\0';
    return 0;
}

QIVS_EXPORT int QUCCloseUCDataA(void* handle, DWORD zero) {
    std::lock_guard<std::mutex> lock(openMutex);
    // A nonzero second argument ends the test before the erase, so the handle stays open. The lock
    // is already held, so isOpen() must not be called here: it would lock openMutex again.
    if (zero != 0 || !openHandles.erase(handle)) {
        record(L"QUCCloseUCDataA!");
        return kBadArgument;
    }
    record(L"QUCCloseUCDataA");
    return 0;
}
