// Installed colour profiles and their associations with printers (exports of "MSCMS.DLL").
// The associations of a printer are kept in the registry, one "|"-separated list per printer.
#include <cstring>
#include <string>
#include <vector>

#include <icm.h>
#include <windows.h>

#include "platform/core/export.h"
#include "platform/core/text.h"
#include "platform/module/module.h"

namespace {

// Path below HKEY_LOCAL_MACHINE. The printer's name is the value name, so associations() and
// storeAssociations() have to agree on both.
constexpr char kAssociations[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ICM\\Printer Associations";

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

std::string colourFolder() {
    char folder[MAX_PATH] = {};
    DWORD size = sizeof folder;
    GetColorDirectoryA(nullptr, folder, &size);
    return folder;
}

// Takes both separators: "C:\in\a.icm" and "C:/in/a.icm" give "a.icm". A bare name comes back
// unchanged, which InstallColorProfileA relies on, and a path ending in a separator gives an empty
// string.
std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty name is refused first, because the path would then be the colour folder itself, whose
// attributes can be read.
bool installed(const std::string& fileName) {
    return !fileName.empty() && GetFileAttributesA((colourFolder() + "\\" + fileName).c_str()) !=
                                    INVALID_FILE_ATTRIBUTES;
}

bool printerExists(PCSTR deviceName) {
    HANDLE printer = nullptr;
    if (!deviceName || !OpenPrinterA(const_cast<LPSTR>(deviceName), &printer, nullptr))
        return false;
    ClosePrinter(printer);
    return true;
}

bool sameName(const std::string& a, const std::string& b) {
    return platform::equalsNoCase(platform::fromUtf8(a), platform::fromUtf8(b));
}

// Splits the printer's stored list into names. When the key cannot be opened or the value cannot
// be read, the result is empty, as for a printer without associations.
std::vector<std::string> associations(PCSTR deviceName) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAssociations, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    char text[4096] = {};
    // One byte less than the zeroed buffer is offered, so the text stays terminated even if the
    // stored value lacks its null.
    DWORD size = sizeof text - 1, type = 0;
    if (RegQueryValueExA(key, deviceName, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) ==
        ERROR_SUCCESS) {
        std::string list(text);
        for (size_t at = 0; at < list.size();) {
            size_t bar = list.find('|', at);
            if (bar == std::string::npos)
                bar = list.size();
            // Empty pieces are skipped: in "a.icm||b.icm" the bars are at 5 and 6, the second
            // piece starts at 6 and is dropped, and the last runs from 7 to 12.
            if (bar > at)
                names.push_back(list.substr(at, bar - at));
            at = bar + 1;
        }
    }
    RegCloseKey(key);
    return names;
}

// Replaces the printer's whole list, so the caller passes all the names that are to remain. The
// key is created if absent. An empty vector writes an empty string instead of deleting the value,
// and associations() reads that back as no names.
BOOL storeAssociations(PCSTR deviceName, const std::vector<std::string>& names) {
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAssociations, 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<DWORD>(rc));
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : "|") + n;
    rc = RegSetValueExA(key, deviceName, 0, REG_SZ, reinterpret_cast<const BYTE*>(list.c_str()),
                        static_cast<DWORD>(list.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? TRUE : fail(static_cast<DWORD>(rc));
}

std::vector<std::string> installedProfiles() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA((colourFolder() + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        const size_t dot = name.find_last_of('.');
        // The extension keeps its dot, so "a.b.ICC" is compared as ".ICC"; a name without a dot
        // gives "" and matches neither.
        const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            (sameName(ext, ".icm") || sameName(ext, ".icc")))
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Checks a call's machine, profile and printer; the profile's file name when they are sound.
bool checkDeviceCall(PCSTR machineName, PCSTR profileName, PCSTR deviceName,
                     std::string& fileName) {
    if (machineName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    if (!profileName || !*profileName || !deviceName || !*deviceName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!printerExists(deviceName)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    // Set only on success. The directory is dropped because associations hold bare file names.
    fileName = fileNameOf(profileName);
    return true;
}

}  // namespace

extern "C" {

// A null or short buffer fails with ERROR_INSUFFICIENT_BUFFER but still leaves the needed size in
// bufferSize, so a caller can ask first and call again. A device name takes precedence over a
// device class, and a record with neither field set gets an empty list.
QIVS_PLATFORM_API BOOL EnumColorProfilesA(PCSTR machineName, PENUMTYPEA enumRecord, PBYTE buffer,
                                          PDWORD bufferSize, PDWORD profileCount) {
    if (machineName)
        return fail(ERROR_NOT_SUPPORTED);
    if (!enumRecord || !bufferSize || enumRecord->dwSize < sizeof(ENUMTYPEA) ||
        enumRecord->dwVersion < 0x0200)
        return fail(ERROR_INVALID_PARAMETER);
    std::vector<std::string> names;
    if (enumRecord->dwFields & ET_DEVICENAME) {
        if (!enumRecord->pDeviceName)
            return fail(ERROR_INVALID_PARAMETER);
        names = associations(enumRecord->pDeviceName);
    } else if ((enumRecord->dwFields & ET_DEVICECLASS) &&
               enumRecord->dwDeviceClass == CLASS_PRINTER) {
        names = installedProfiles();
    }
    std::string list;
    for (const std::string& n : names)
        list += n + '\0';
    // Each name ends in a null and one more closes the list: "a.icm" and "b.icm" take 6 + 6 + 1 =
    // 13 bytes. With no names a second null is added, so an empty list takes 2 bytes.
    list += '\0';
    if (names.empty())
        list += '\0';
    const DWORD needed = static_cast<DWORD>(list.size());
    const DWORD given = *bufferSize;
    *bufferSize = needed;
    if (!buffer || given < needed)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, list.data(), needed);
    if (profileCount)
        *profileCount = static_cast<DWORD>(names.size());
    return TRUE;
}

QIVS_PLATFORM_API BOOL InstallColorProfileA(PCSTR machineName, PCSTR profileName) {
    if (machineName)
        return fail(ERROR_NOT_SUPPORTED);
    if (!profileName || !*profileName)
        return fail(ERROR_INVALID_PARAMETER);
    const std::string fileName = fileNameOf(profileName);
    // Without a directory part there is nothing to copy: the call succeeds only if the profile is
    // already in the colour folder.
    if (fileName == profileName)
        return installed(fileName) ? TRUE : fail(ERROR_FILE_NOT_FOUND);
    const std::string target = colourFolder() + "\\" + fileName;
    // FALSE lets the copy replace a profile of the same name. On failure the last error stays as
    // CopyFileA left it.
    if (!CopyFileA(profileName, target.c_str(), FALSE))
        return FALSE;
    return TRUE;
}

QIVS_PLATFORM_API BOOL AssociateColorProfileWithDeviceA(PCSTR machineName, PCSTR profileName,
                                                        PCSTR deviceName) {
    std::string fileName;
    if (!checkDeviceCall(machineName, profileName, deviceName, fileName))
        return FALSE;
    if (!installed(fileName))
        return fail(ERROR_FILE_NOT_FOUND);
    std::vector<std::string> names = associations(deviceName);
    // A profile already associated counts as success and nothing is written, so repeated calls add
    // no duplicates.
    for (const std::string& n : names)
        if (sameName(n, fileName))
            return TRUE;
    names.push_back(fileName);
    return storeAssociations(deviceName, names);
}

QIVS_PLATFORM_API BOOL DisassociateColorProfileFromDeviceA(PCSTR machineName, PCSTR profileName,
                                                           PCSTR deviceName) {
    std::string fileName;
    if (!checkDeviceCall(machineName, profileName, deviceName, fileName))
        return FALSE;
    // Unlike association, this does not ask whether the profile is installed, so an entry whose
    // file is gone can still be removed.
    std::vector<std::string> names = associations(deviceName);
    for (size_t i = 0; i < names.size(); ++i) {
        if (sameName(names[i], fileName)) {
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
            return storeAssociations(deviceName, names);
        }
    }
    return fail(ERROR_FILE_NOT_FOUND);
}

}  // extern "C"

namespace {

// Constructed during static initialisation, so the table is handed over without an explicit call.
// Each function is paired with the name it is exported under.
platform::SystemModuleRegistrar g_colorProfiles(
    L"MSCMS.DLL", {{"EnumColorProfilesA", reinterpret_cast<void*>(&EnumColorProfilesA)},
                   {"InstallColorProfileA", reinterpret_cast<void*>(&InstallColorProfileA)},
                   {"AssociateColorProfileWithDeviceA",
                    reinterpret_cast<void*>(&AssociateColorProfileWithDeviceA)},
                   {"DisassociateColorProfileFromDeviceA",
                    reinterpret_cast<void*>(&DisassociateColorProfileFromDeviceA)}});

}  // namespace
