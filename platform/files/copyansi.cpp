// The ANSI form of the file copy: the names in the machine's ANSI code page.
#include <windows.h>

#include "platform/core/export.h"
#include "platform/text/codepage.h"

extern "C" QIVS_PLATFORM_API BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName,
                                            BOOL failIfExists) {
    if (!existingFileName || !newFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring from = platform::multiByteToWide(existingFileName);
    const std::wstring to = platform::multiByteToWide(newFileName);
    return CopyFileW(from.c_str(), to.c_str(), failIfExists);
}
