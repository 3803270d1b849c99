#include "driver/capsdb/capsdb/LogSettings.h"

#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <utility>

#include "common/foundation/FileMark.h"
#include "common/foundation/SystemUtil.h"
#include "driver/capsdb/capsdb/ModuleHandle.h"

namespace {

const wchar_t kSection[] = L"zelp";
constexpr DWORD kValueSize = 260;

std::wstring readValue(const std::wstring& file, const wchar_t* key, const wchar_t* fallback) {
    wchar_t value[kValueSize] = {};
    GetPrivateProfileStringW(kSection, key, fallback, value, kValueSize, file.c_str());
    return value;
}

// The whole text must be a decimal integer within 32 bits.
bool parseInteger(const std::wstring& text, int32_t* out) {
    if (text.empty()) {
        return false;
    }
    wchar_t* end = nullptr;
    errno = 0;
    const long long value = std::wcstoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != L'\0' || value < INT32_MIN || value > INT32_MAX ||
        !(iswdigit(text[0]) || text[0] == L'-' || text[0] == L'+')) {
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

bool LogSettings::read() {
    HMODULE module = moduleHandle();
    if (!module) {
        return false;
    }
    const std::wstring file = SystemUtil::getModuleDirectory(module) + L"zelp_core_log.ini";
    const std::pair<const wchar_t*, int32_t*> numbers[] = {
        {L"target", &target}, {L"level", &level}, {L"output", &output}};
    // Without the file every value is its fallback: 0, and the file name as it stands. Most
    // installations have none, and each value read would look for it again.
    if (!FileMark::of(file).present) {
        for (const auto& number : numbers) {
            *number.second = 0;
        }
        return true;
    }
    for (const auto& number : numbers) {
        if (!parseInteger(readValue(file, number.first, L"0"), number.second)) {
            OutputDebugStringW(L"log setting file cannot read.");
            return true;
        }
    }
    filename = readValue(file, L"filename", filename.c_str());
    return true;
}
