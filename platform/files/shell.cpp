/*
 * Turns CSIDL folder numbers into Windows paths and makes the folders behind them when needed.
 * SHGetSpecialFolderPathW hands its request to SHGetFolderPathW, which takes the path text from
 * folderFor, maps it to a host path, creates or provisions the folder and only then copies the
 * text out. User folders depend on whom the calling thread acts as, so one number can give
 * different paths on different threads.
 */
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/files/fonts.h"
#include "platform/module/module.h"
#include "platform/security/security.h"

namespace {

bool folderFor(int csidl, std::wstring& path, bool& perMachine) {
    perMachine = true;
    switch (csidl) {
        case CSIDL_COMMON_APPDATA:
            path = L"C:\\ProgramData";
            return true;
        case CSIDL_WINDOWS:
            path = L"C:\\Windows";
            return true;
        case CSIDL_SYSTEM:
            path = platform::systemDirectory();
            return true;
        case CSIDL_FONTS:
            path = L"C:\\Windows\\Fonts";
            return true;
        case CSIDL_PROGRAM_FILES:
            path = L"C:\\Program Files";
            return true;
        default:
            break;
    }
    // The folders of the user the calling thread acts as.
    perMachine = false;
    const std::wstring profile = L"C:\\Users\\" + platform::threadUserName();
    switch (csidl) {
        case CSIDL_DESKTOP:
            path = profile + L"\\Desktop";
            return true;
        case CSIDL_PERSONAL:
            path = profile + L"\\Documents";
            return true;
        case CSIDL_APPDATA:
            path = profile + L"\\AppData\\Roaming";
            return true;
        case CSIDL_LOCAL_APPDATA:
            path = profile + L"\\AppData\\Local";
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
    if (!path)
        return E_INVALIDARG;
    // Emptied first, so the failures below leave an empty string.
    path[0] = 0;
    std::wstring text;
    bool perMachine = false;
    // The create flag shares the integer with the folder number; left in, it would match no case
    // of folderFor.
    if (!folderFor(folder & ~CSIDL_FLAG_CREATE, text, perMachine))
        return E_INVALIDARG;
    std::string host;
    platform::HostEntry seen;
    if (!platform::toHostPath(text, host, seen))
        return E_FAIL;
    // The machine's own folders are always there; others are made on request. A folder the
    // mapping saw is there already (most calls: a job asks for the same few many times).
    const bool there = seen.seen == platform::HostEntry::Seen::Present && S_ISDIR(seen.lst.st_mode);
    if (!there && (perMachine || (folder & CSIDL_FLAG_CREATE)))
        platform::makeHostDirectories(host);
    if ((folder & ~CSIDL_FLAG_CREATE) == CSIDL_FONTS)
        platform::provisionFontsFolder(host);
    // The text and its null must fit in MAX_PATH (260) characters, so 259 is the longest path.
    if (text.size() >= MAX_PATH)
        return E_FAIL;
    std::copy(text.begin(), text.end(), path);
    path[text.size()] = 0;
    // The mapping looked before the folder was made, so a new one is checked again; S_FALSE means
    // the path is filled in but no folder is there.
    return there || PathIsDirectoryW(path) ? S_OK : S_FALSE;
}

// S_FALSE counts as failure here, although the path has been written by then.
extern "C" BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create) {
    return SHGetFolderPathW(owner, folder | (create ? CSIDL_FLAG_CREATE : 0), nullptr,
                            SHGFP_TYPE_CURRENT, path) == S_OK;
}
