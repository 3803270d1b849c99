// Single registry values under a root key, one key open per call. Each answers false when the
// key text or the value name is empty and on any failing call.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A REG_DWORD of 4 bytes (the key opened with KEY_READ).
bool readDwordValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD& value);
// A REG_SZ of non-zero size; the text ends at its first NUL, or at its end without one.
bool readStringValue(HKEY root, const std::wstring& key, const std::wstring& name,
                     std::wstring& text);
// A REG_BINARY of non-zero size.
bool readBinaryValue(HKEY root, const std::wstring& key, const std::wstring& name,
                     std::vector<BYTE>& bytes);
// The writers create the key (non-volatile, KEY_ALL_ACCESS) when it is missing.
bool writeDwordValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value);
// The text's UTF-16 units without a terminating NUL.
bool writeStringValue(HKEY root, const std::wstring& key, const std::wstring& name,
                      const std::wstring& text);
bool writeBinaryValue(HKEY root, const std::wstring& key, const std::wstring& name,
                      const std::vector<BYTE>& bytes);
// The key opened with KEY_WRITE.
bool deleteRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name);

// The string reader under the name the data layer knows it by.
inline bool readRegistryString(HKEY root, const std::wstring& key, const std::wstring& name,
                               std::wstring& text) {
    return readStringValue(root, key, name, text);
}
