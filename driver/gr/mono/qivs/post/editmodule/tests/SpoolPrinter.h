// A printer of the stand-in machine for the edit module's tests: its port is a file, its
// printer data and the driver's registry values are set by the test, and the folders the edit
// module reads are listed back.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/testing/PrinterSetup.h"

namespace SpoolPrinter {

// Sets up the printer and opens it. The caller owns the returned handle and closes it with
// ClosePrinter; the result is null when the printer cannot be added.
inline HANDLE add(const std::wstring& name = L"QIVS Office",
                  const std::wstring& port = L"C:\\out\\job.prn") {
    platform::PrinterSetup s;
    s.printerName = name;
    s.driverName = L"QIVS Universal";
    s.portName = port;
    if (!platform::addPrinter(s)) {
        return nullptr;
    }
    // Only the folder of the default port is made. The result is not looked at, so a folder that
    // is already there does no harm.
    CreateDirectoryW(L"C:\\out", nullptr);
    // Setting printer data needs administer access, which a handle opened with default rights may
    // lack.
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &d);
    return h;
}

inline void setDword(HANDLE printer, const wchar_t* name, DWORD value) {
    SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                    sizeof value);
}

inline void setText(HANDLE printer, const wchar_t* name, const std::u16string& text) {
    // REG_SZ data includes its terminating null and its size is given in bytes: "abc" becomes 4
    // units and is stored as 8 bytes.
    std::u16string z = text + u'\0';
    SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ, reinterpret_cast<LPBYTE>(&z[0]),
                    static_cast<DWORD>(z.size() * 2));
}

// A value under HKEY_LOCAL_MACHINE\key (made when missing).
inline void setRegistry(const char* key, const char* name, DWORD type, const void* data,
                        DWORD size) {
    HKEY k = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(k);
}

inline void setRegistryDword(const char* key, const char* name, DWORD value) {
    setRegistry(key, name, REG_DWORD, &value, sizeof value);
}

inline void setRegistryText(const char* key, const char* name, const std::string& text) {
    // The size counts the terminating null: a text of 11 characters is stored as 12 bytes.
    setRegistry(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

// The file names of a folder, sorted.
inline std::vector<std::string> files(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &data);
    // A folder that cannot be searched, such as a missing one, gives the same empty list as a
    // folder without files.
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    // FindFirstFileA has already delivered the first entry, so it is handled before the next one
    // is asked for.
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(data.cFileName);
        }
    } while (FindNextFileA(search, &data));
    FindClose(search);
    // The search order depends on the file system; sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

// An existing file is replaced, not appended to. The folder must already exist.
inline void touch(const std::string& path, const std::string& content = "x") {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(f);
}

inline std::string read(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        // Tells a missing file from an empty one, which gives an empty string.
        return "<missing>";
    }
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    // A successful read of 0 bytes is the end of the file: 5000 bytes come as 4096, then 904, then
    // 0.
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got != 0) {
        out.append(buffer, got);
    }
    CloseHandle(f);
    return out;
}

}  // namespace SpoolPrinter
