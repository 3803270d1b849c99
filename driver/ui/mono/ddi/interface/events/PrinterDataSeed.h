// The printer-data seed file beside the module (its base name and ".irj"): initial printer-data
// values for every driver of the package (section "common") and for one driver (the section
// named after it), written when a printer is initialised.
//
// A section's members are scopes ("root" for none), a scope's members value names, and a value
// an array of texts: the value, its type ("REG_DWORD", "REG_BINARY", anything else a string),
// an option ("encrypt" encodes a binary value) and "disable_overwrite" (keep an existing value).
#pragma once

#include <json/value.h>

#include <string>
#include <vector>

#include <windows.h>

class CriticalSectionLock;
class Encrypt;
class PrinterHandle;

class PrinterDataSeed {
  public:
    // Nothing is owned; the translator may be null (encoded values are then not written).
    PrinterDataSeed(PrinterHandle* printer, CriticalSectionLock* lock, Encrypt* translator);

    // <module folder><module base name>.irj
    static std::wstring filePath(HMODULE module);
    // Reads and applies the module's seed file; false when it is missing or unparsable.
    bool seedFromFile(HMODULE module);
    // The result of section "common"; the driver's own section follows, its result unused.
    bool seedPrinterData(const Json::Value& root);
    // The result of the last entry applied; false for a section without entries.
    bool seedSection(const Json::Value& root, const std::wstring& section);
    bool seedValue(const std::wstring& scope, const std::wstring& name,
                   const std::vector<std::wstring>& entry);

    // The value text as a decimal integer: leading white space, a sign, the digits up to the
    // first other character; 0 without digits.
    static DWORD decimalValue(const std::wstring& text);
    // Each UTF-8 byte of the text as the digit it shows (others 0): "0102" gives 00 01 00 02.
    static std::vector<BYTE> digitBytes(const std::wstring& text);

  private:
    std::vector<BYTE> encodedText(const std::wstring& text) const;

    PrinterHandle* printer_;
    CriticalSectionLock* lock_;
    Encrypt* translator_;
};
