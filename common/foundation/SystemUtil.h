// Process, user, session and system context of a driver module.
//
// The members are grouped by the source file that implements them; each group lives in its own
// .cpp (SystemUtil.cpp holds the module paths), so new groups are added as new sections here.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

#include "common/foundation/OsVersion.h"

class SystemUtil {
  public:
    SystemUtil() = delete;

    // ---- Module paths (SystemUtil.cpp) ---------------------------------------------------
    // Each takes the module whose file is meant (a module passes its own instance handle) and
    // answers empty on any failure; none throws.

    // The module's full file name in Windows form; empty when it cannot be had whole within
    // MAX_PATH characters.
    static std::wstring getModuleFileName(HMODULE module);
    // The full name up to and including its last backslash; empty without a backslash.
    static std::wstring getModuleDirectory(HMODULE module);
    // The part after the last backslash (the whole name without one).
    static std::wstring getModuleFileNameOnly(HMODULE module);
    // The file name without its extension (from the last "." on); a name without "." whole.
    static std::wstring getModuleBaseName(HMODULE module);

    // ---- User, session and system context (SystemUtilContext.cpp) -------------------------
    // Nothing is kept between calls; each answers empty (or false) on any failure and throws
    // nothing.

    // The user to keep per-user data for: the calling thread's user, unless that is the
    // system account ("system" in any letter case) or unknown; then the user of the first
    // active terminal session; failing that, the owner of the first "explorer.exe".
    static std::wstring getEffectiveUserName();
    // With the flag set, GetUserNameW's answer; clear, getEffectiveUserName().
    static std::wstring getEffectiveUserName(bool processUser);
    // The user seen by the calling thread.
    static std::wstring getThreadUserName();
    // True when the calling thread holds an impersonation token.
    static bool isThreadImpersonating();
    // GetUserNameW with room for 257 characters.
    static std::wstring getUserName();
    static std::wstring getActiveSessionUserName();
    static std::wstring getExplorerOwnerName();
    // The system folder without a final backslash.
    static std::wstring getSystemDirectory();
    // The common application-data folder, created when missing.
    static std::wstring getCommonAppDataFolder();
    // Major and minor version; the product type is the system's on 5.0 and 1 on every other
    // version.
    static OsVersion getOsVersion();

    // ---- System queries of the printer interface module (SystemUtilQueries.cpp) -------------
    // True only when "ieframe.dll" of the system folder loads and IEIsProtectedModeProcess
    // answers S_OK and exactly 1; the module is loaded and freed on every call.
    static bool isProtectedModeProcess();
    // GetAllUsersProfileDirectoryW; empty on failure.
    static std::wstring getAllUsersProfileFolder();
    // The user's default UI language as "0x" and four lower-case hex digits ("0x0411").
    static std::wstring getUiLanguageId();
};
