#include <userenv.h>
#include <windows.h>

#include "common/foundation/DllFile.h"
#include "common/foundation/ProcCast.h"
#include "common/foundation/SystemUtil.h"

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
        DWORD size = MAX_PATH;
        if (!GetAllUsersProfileDirectoryW(buffer, &size))
            return std::wstring();
        return buffer;
    } catch (...) {
        return std::wstring();
    }
}
