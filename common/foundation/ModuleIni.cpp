/*
 * Builds the settings file's path from the module's own directory and base name, then reads single
 * values from it through the Windows profile functions. A data file request becomes a key and
 * section, passes through getPath to getString, and ends in readString, which works out the file
 * path again for each uncached read. Failures travel as empty strings, so a caller cannot tell a
 * missing file from a missing or empty value.
 */
#include "common/foundation/ModuleIni.h"

#include <windows.h>

#include <cstdint>

#include "common/foundation/CallMemo.h"
#include "common/foundation/SystemUtil.h"

std::wstring ModuleIni::getFileName(HMODULE module) {
    try {
        if (!module)
            return std::wstring();
        const std::wstring directory = SystemUtil::getModuleDirectory(module);
        // A module whose own path is unknown has no settings file.
        if (directory.empty())
            return std::wstring();
        const std::wstring base = SystemUtil::getModuleBaseName(module);
        // With base name "drvui" (5 characters) the first 3 stay and the result is "drvcl.ini".
        // The size test also keeps the unsigned subtraction from wrapping on a one-character name.
        const std::wstring name =
            base.size() > 2 ? base.substr(0, base.size() - 2) + L"cl.ini" : L"tonvexcl.ini";
        return directory + name;
    } catch (...) {
        return std::wstring();
    }
}

std::wstring ModuleIni::getString(HMODULE module, const wchar_t* key, const wchar_t* section) {
    try {
        // A null section would make the profile list its section names: no value either.
        if (!module || !key || !section)
            return std::wstring();
        if (!CallMemo::inScope())  // no key to make outside a call
            return readString(module, key, section);
        // The module address is part of the key because two modules can have different files
        // holding the same section and key. A module at 0x400000 gives
        // "ini|4194304|common_scope|GUI_DllName".
        const std::wstring memoKey = L"ini|" +
                                     std::to_wstring(reinterpret_cast<uintptr_t>(module)) + L"|" +
                                     section + L"|" + key;
        return CallMemo::text(memoKey, [&] { return readString(module, key, section); });
    } catch (...) {
        return std::wstring();
    }
}

// Relies on getString having ruled out a null key or section, which would make the profile
// function list names instead of returning one value.
std::wstring ModuleIni::readString(HMODULE module, const wchar_t* key, const wchar_t* section) {
    try {
        const std::wstring file = getFileName(module);
        if (file.empty())
            return std::wstring();
        wchar_t buffer[valueBufferSize] = {};
        // The null default makes a missing key come back with length 0. The count leaves out the
        // terminating NUL, so it is the string's length as it stands.
        const DWORD n =
            GetPrivateProfileStringW(section, key, nullptr, buffer, valueBufferSize, file.c_str());
        if (n == 0)
            return std::wstring();
        return std::wstring(buffer, n);
    } catch (...) {
        return std::wstring();
    }
}

std::wstring ModuleIni::getPath(HMODULE module, const wchar_t* key, const wchar_t* section) {
    try {
        // The section is not tested here: a null one makes getString answer empty, which leaves
        // the folder alone.
        if (!module || !key)
            return std::wstring();
        return SystemUtil::getModuleDirectory(module) + getString(module, key, section);
    } catch (...) {
        return std::wstring();
    }
}

std::wstring ModuleIni::getDataFilePath(HMODULE module, DataFileKind kind) {
    using namespace ModuleIniKeys;
    switch (kind) {
        case DataFileKind::archive:
            return getPath(module, Archive_FileName, common_scope);
        case DataFileKind::pluginRepository:
            return getPath(module, Plugin_Repository_Filename, common_scope);
        case DataFileKind::machineImage:
            return getPath(module, MachineImage_FileName, ui_scope);
    }
    return std::wstring();
}
