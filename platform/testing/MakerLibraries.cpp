/*
 * Sets up the maker's libraries for a test and reads back what they recorded. Installing copies a
 * built module to a Windows path mapped onto the host and, for the authentication and user-code
 * libraries, also writes the registry value that names the place. Answers and call logs travel as
 * text in machine settings, which other processes of the machine can see too. Failures to copy or
 * register are thrown as exceptions, so a test stops at its setup.
 */
#include "platform/testing/MakerLibraries.h"

#include <filesystem>
#include <stdexcept>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/maker/printlog/PrintLogScenario.h"
#include "platform/maker/qadcntrl/QADcntrlScenario.h"
#include "platform/maker/qcirender/QciRenderScenario.h"
#include "platform/maker/trackid/TrackIdScenario.h"
#include "platform/maker/usercode/UserCodeScenario.h"
#include "platform/testing/TempRoot.h"

namespace platform::testing {

namespace {

void setLocalMachineString(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the maker's registry key");
    // The registry takes two-byte units whatever the size of wchar_t, and the size must count the
    // NUL: "AB" becomes 3 units, 6 bytes.
    std::u16string text = toUtf16(value);
    text.push_back(0);
    const LONG rc = RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                                   static_cast<DWORD>(text.size() * 2));
    // Closed before the result is tested, so the throw below leaves no handle open for tests that
    // count them.
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("cannot set the maker's registry value");
}

void copyModule(const char* fileName, const std::wstring& windowsTarget) {
    const std::string target = hostPath(windowsTarget);
    // hostPath gives an empty text for an unmapped drive or a UNC name; without this test the copy
    // would go to an empty path.
    if (target.empty())
        throw std::runtime_error("the install path names no drive of the stand-in machine");
    namespace fs = std::filesystem;
    // An install folder need not exist beforehand.
    fs::create_directories(fs::path(target).parent_path());
    fs::copy_file(fs::path(QIVS_MAKER_DIR) / fileName, target,
                  fs::copy_options::overwrite_existing);
}

// Splits a log at its semicolons. "QADOpen;QADGetMaxLength" gives two entries: the first ends at
// 7, and the next starts at 8. An empty log gives an empty list, not one empty entry.
std::vector<std::wstring> calls(const wchar_t* setting) {
    std::vector<std::wstring> out;
    const std::wstring log = machineSetting(setting);
    size_t start = 0;
    while (!log.empty() && start <= log.size()) {
        size_t end = log.find(L';', start);
        if (end == std::wstring::npos)
            end = log.size();
        out.push_back(log.substr(start, end - start));
        // After the last entry this is one past the size, which ends the loop. A log ending in a
        // semicolon still yields a final empty entry, because start then equals the size.
        start = end + 1;
    }
    return out;
}

}  // namespace

// The folder must end with a backslash, since the file name is appended directly. The copy comes
// first, so a failed copy leaves the registry value as it was.
void installAuthenticationLibrary(const std::wstring& folder) {
    copyModule("QADcntrl.dll", folder + L"QADcntrl.dll");
    setAuthenticationInstallPath(folder);
}

// Copies nothing, so a test can register a folder that holds no library.
void setAuthenticationInstallPath(const std::wstring& value) {
    setLocalMachineString(L"SOFTWARE\\VELMO\\QADLib", L"InstallPath", value);
}

// Settings hold text only, so the lengths are stored as decimal digits.
void setAuthenticationAccount(const std::wstring& userName, const std::wstring& password,
                              unsigned maxUserName, unsigned maxPassword) {
    setMachineSetting(maker::qadcntrl::kUserName, userName);
    setMachineSetting(maker::qadcntrl::kPassword, password);
    setMachineSetting(maker::qadcntrl::kMaxUserName, std::to_wstring(maxUserName));
    setMachineSetting(maker::qadcntrl::kMaxPassword, std::to_wstring(maxPassword));
}

// The name becomes part of the setting's name and is not checked; a misspelt one is stored without
// an error.
void setAuthenticationResult(const std::wstring& function, int result) {
    setMachineSetting(maker::qadcntrl::kPrefix + function, std::to_wstring(result));
}

std::vector<std::wstring> authenticationCalls() {
    return calls(maker::qadcntrl::kCalls);
}

// Takes the full path of the file, not a folder, and registers that same text.
void installUserCodeProvider(const std::wstring& path) {
    copyModule("ucprovider.dll", path);
    setUserCodeProviderPath(path);
}

void setUserCodeProviderPath(const std::wstring& value) {
    setLocalMachineString(L"SOFTWARE\\VELMO\\tonucode\\Providers", L"ProviderDLL", value);
}

void setUserCode(const std::wstring& code) {
    setMachineSetting(maker::usercode::kUserCode, code);
}

// Independent of the code's real length, so the reported size can be made to disagree with it.
void setUserCodeSize(unsigned size) {
    setMachineSetting(maker::usercode::kSize, std::to_wstring(size));
}

// One export serves both "SizeQuery" and "Fetch", so results are set by step and each step has its
// own setting. An unknown step throws before anything is stored.
void setUserCodeResult(const std::wstring& step, int result) {
    const wchar_t* name = step == L"QUCOpenUCDataA" ? maker::usercode::kOpen
                          : step == L"SizeQuery"    ? maker::usercode::kSizeQuery
                          : step == L"Fetch"        ? maker::usercode::kFetch
                                                    : nullptr;
    if (!name)
        throw std::invalid_argument("unknown user-code provider step");
    setMachineSetting(name, std::to_wstring(result));
}

std::vector<std::wstring> userCodeProviderCalls() {
    return calls(maker::usercode::kCalls);
}

void installJobCodeTranslator(const std::wstring& folder) {
    copyModule("qjcode64.dll", folder + L"qjcode64.dll");
}

void installRenderHook(const std::wstring& path) {
    copyModule("renderhook.dll", path);
}

// Reads the module from the build's folder, so nothing has to be installed first.
std::string renderPluginBytes(const std::string& fileName) {
    return readFile((std::filesystem::path(QIVS_MAKER_DIR) / fileName).string());
}

void setRenderPluginAnswer(int answer) {
    setMachineSetting(maker::qcirender::kAnswer, std::to_wstring(answer));
}

std::vector<std::wstring> renderPluginCalls() {
    return calls(maker::qcirender::kCalls);
}

// Lets a test look only at the calls made after this point.
void clearRenderPluginCalls() {
    clearMachineSetting(maker::qcirender::kCalls);
}

std::wstring renderPluginItems() {
    return machineSetting(maker::qcirender::kItems);
}

std::wstring renderPluginBitmapSize() {
    return machineSetting(maker::qcirender::kSize);
}

void installTrackIdLibrary(const std::wstring& folder) {
    copyModule("qtrkid64.dll", folder + L"qtrkid64.dll");
}

void setTrackId(const std::wstring& id) {
    setMachineSetting(maker::trackid::kTrackId, id);
}

void setTrackIdResult(int result) {
    setMachineSetting(maker::trackid::kResult, std::to_wstring(result));
}

void setTrackIdLength(unsigned length) {
    setMachineSetting(maker::trackid::kLength, std::to_wstring(length));
}

std::vector<std::wstring> trackIdCalls() {
    return calls(maker::trackid::kCalls);
}

// Recording is a setting of its own here; a library copied by other means is not switched to
// recording by this code.
void installPrintLogLibrary(const std::wstring& folder) {
    copyModule("qdrvlg64.dll", folder + L"qdrvlg64.dll");
    setMachineSetting(maker::printlog::kRecordCalls, L"1");
}

// The list is stored as given, without checking its form.
void setPrintLogInfoVersions(const std::wstring& list) {
    setMachineSetting(maker::printlog::kInfoVersions, list);
}

void setPrintLogRecordVersions(const std::wstring& list) {
    setMachineSetting(maker::printlog::kRecordVersions, list);
}

void setPrintLogResult(const std::wstring& function, int result) {
    setMachineSetting(maker::printlog::kResultPrefix + function, std::to_wstring(result));
}

std::vector<std::wstring> printLogCalls() {
    return calls(maker::printlog::kCalls);
}

void installLanguageMonitor() {
    // The default argument of the other installers is a fixed choice here.
    copyModule("qivslm.dll", std::wstring(kSystemFolder) + L"qivslm.dll");
}

}  // namespace platform::testing
