// Named printer-data values of a printer in scopes: a value is stored as scope "::" name
// below one key path ("PrinterDriverData"), read through the spooler's printer-data calls and
// written (DWORDs, strings and binary values) inside the caller's module lock.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

class CriticalSectionLock;
class PrinterHandle;
class WinSpool;

class RegistryAccess {
  public:
    RegistryAccess(PrinterHandle* printerHandle, CriticalSectionLock* lock,
                   const std::wstring& keyPath);
    virtual ~RegistryAccess();
    RegistryAccess(const RegistryAccess&) = delete;
    RegistryAccess& operator=(const RegistryAccess&) = delete;

    // Each answers true when the value was read; out is untouched otherwise.
    bool getDword(const std::wstring& name, DWORD& out, const std::wstring& scope);
    bool getString(const std::wstring& name, std::wstring& out, const std::wstring& scope);
    bool getStringList(const std::wstring& name, std::vector<std::wstring>& out,
                       const std::wstring& scope);
    // True when the spooler stored the value as a 4-byte REG_DWORD.
    bool setDword(const std::wstring& name, DWORD value, const std::wstring& scope);
    // The whole value; false when it is missing or empty.
    bool getBinary(const std::wstring& name, std::vector<BYTE>& out, const std::wstring& scope);
    // Writes a REG_BINARY; false for null data, no bytes or a failing write.
    bool setBinary(const std::wstring& name, const BYTE* data, DWORD size,
                   const std::wstring& scope);
    bool setBinary(const std::wstring& name, const std::vector<BYTE>& bytes,
                   const std::wstring& scope);

    // Writes a REG_SZ with its terminating NUL.
    bool setString(const std::wstring& name, const std::wstring& text, const std::wstring& scope);
    // Reads the value, whatever its type, into the buffer; needed gets the size the value takes
    // (also when the buffer is too small). True only when the whole value was read.
    bool getValue(const std::wstring& name, BYTE* buffer, DWORD size, DWORD* needed,
                  const std::wstring& scope);
    // True when the value exists with at least one byte.
    bool hasValue(const std::wstring& name, const std::wstring& scope);

    // scope "::" name, or the name alone for an empty scope.
    static std::wstring makeValueName(const std::wstring& scope, const std::wstring& name);
    // The strings of a REG_MULTI_SZ value (UTF-16 bytes); the first is always taken.
    static void splitMultiString(std::vector<std::wstring>& list, const std::vector<BYTE>& buffer);

  private:
    bool ensureWinSpool();
    bool queryValue(const std::wstring& keyPath, const std::wstring& valueName, DWORD* type,
                    std::vector<BYTE>& buffer);
    bool queryDword(const std::wstring& keyPath, const std::wstring& valueName, DWORD* type,
                    DWORD* out, DWORD* needed);
    bool writeDword(const std::wstring& keyPath, const std::wstring& valueName, DWORD data);
    bool writeBytes(const std::wstring& keyPath, const std::wstring& valueName, DWORD type,
                    const BYTE* data, DWORD size);
    bool readInto(const std::wstring& valueName, BYTE* buffer, DWORD size, DWORD* needed);
    bool isDriverDataKey(const std::wstring& keyPath) const;

    PrinterHandle* printerHandle_;
    CriticalSectionLock* lock_;
    WinSpool* winSpool_;
    std::wstring keyPath_;
};

// The name of the printer's own folder in the local storage (string PrinterDirectoryName in
// scope common_scope); empty when it is not set.
std::wstring getPrinterDirectoryName(PrinterHandle* printerHandle, CriticalSectionLock* lock);
