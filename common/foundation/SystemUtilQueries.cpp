/*
 * Answers three unrelated questions about the system, keeping nothing between calls. The protected
 * mode check looks its function up at run time, so a system without the library or the entry point
 * simply answers false.
 */
#include <userenv.h>
#include <windows.h>

#include "common/foundation/DllFile.h"
#include "common/foundation/ProcCast.h"
#include "common/foundation/SystemUtil.h"

#include <cwchar>

bool SystemUtil::isProtectedModeProcess() {
    try {
        auto library = DllFile::load(getSystemDirectory() + L"\\ieframe.dll");
        if (!library)
            return false;
        using IsProtectedModeFn = HRESULT (*)(BOOL*);
        auto isProtected = procCast<IsProtectedModeFn>(
            GetProcAddress(library->getHandle(), "IEIsProtectedModeProcess"));
        if (!isProtected)
            return false;
        BOOL result = 0;
        return isProtected(&result) == S_OK && result == 1;
    } catch (...) {
        return false;
    }
}

std::wstring SystemUtil::getAllUsersProfileFolder() {
    try {
        wchar_t buffer[MAX_PATH] = {};
        // Counts characters, closing zero included; a longer path makes the call fail.
        DWORD size = MAX_PATH;
        if (!GetAllUsersProfileDirectoryW(buffer, &size))
            return std::wstring();
        return buffer;
    } catch (...) {
        return std::wstring();
    }
}

std::wstring SystemUtil::getUiLanguageId() {
    LANGID language = 0;
    try {
        language = GetUserDefaultUILanguage();
    } catch (...) {
        language = 0;
    }
    // A language id has 16 bits, so the text is always six characters: 0x409 becomes "0x0409", and
    // a language left at 0 becomes "0x0000".
    wchar_t text[16] = {};
    std::swprintf(text, sizeof text / sizeof text[0], L"0x%04x", static_cast<unsigned>(language));
    return text;
}
