// The ANSI forms of the spooler's printer information and printer data: the wide call answers,
// its texts are converted to the machine's ANSI code page.
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/module/module.h"
#include "platform/spooler/AnsiPack.h"
#include "platform/spooler/PrinterRecords.h"

namespace {

// Null and empty both give an empty string. The length of -1 makes the count include the closing
// NUL, so "Ab" measures 3 and is trimmed back to 2 after the conversion.
std::string toAnsi(LPCWSTR wide) {
    if (!wide || !*wide)
        return std::string();
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &out[0], length, nullptr, nullptr);
    out.resize(static_cast<size_t>(length) - 1);
    return out;
}

// Null or empty text succeeds with an empty result, so false means only that the conversion itself
// failed.
bool toWide(LPCSTR text, std::wstring& wide) {
    wide.clear();
    if (!text || !*text)
        return true;
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length) - 1);
    return true;
}

// The texts of a level-2 record, in field order.
LPWSTR PRINTER_INFO_2W::*const kWideTexts[] = {
    &PRINTER_INFO_2W::pServerName,     &PRINTER_INFO_2W::pPrinterName,
    &PRINTER_INFO_2W::pShareName,      &PRINTER_INFO_2W::pPortName,
    &PRINTER_INFO_2W::pDriverName,     &PRINTER_INFO_2W::pComment,
    &PRINTER_INFO_2W::pLocation,       &PRINTER_INFO_2W::pSepFile,
    &PRINTER_INFO_2W::pPrintProcessor, &PRINTER_INFO_2W::pDatatype,
    &PRINTER_INFO_2W::pParameters};
// Runs parallel to kWideTexts: the same index must name the same field in both tables, since the
// loops below read through one and write through the other. kTextCount is taken from the wide
// table alone, so a field has to be added to both.
LPSTR PRINTER_INFO_2A::*const kAnsiTexts[] = {
    &PRINTER_INFO_2A::pServerName,     &PRINTER_INFO_2A::pPrinterName,
    &PRINTER_INFO_2A::pShareName,      &PRINTER_INFO_2A::pPortName,
    &PRINTER_INFO_2A::pDriverName,     &PRINTER_INFO_2A::pComment,
    &PRINTER_INFO_2A::pLocation,       &PRINTER_INFO_2A::pSepFile,
    &PRINTER_INFO_2A::pPrintProcessor, &PRINTER_INFO_2A::pDatatype,
    &PRINTER_INFO_2A::pParameters};
constexpr size_t kTextCount = sizeof(kWideTexts) / sizeof(kWideTexts[0]);

bool readWideLevel2(HANDLE printer, std::vector<BYTE>& buffer) {
    buffer = platform::spooler::printerLevel2(printer);
    return !buffer.empty();
}

// Only these types are converted to ANSI by GetPrinterDataA; values of other types are passed on
// byte for byte.
bool isText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A stored UTF-16 string value in the ANSI code page, its NULs kept.
std::vector<BYTE> ansiString(const std::vector<BYTE>& utf16) {
    std::wstring wide;
    // Joins the bytes low byte first into UTF-16 units; an odd byte at the end is dropped.
    for (size_t i = 0; i + 1 < utf16.size(); i += 2)
        wide.push_back(static_cast<wchar_t>(utf16[i] | (utf16[i + 1] << 8)));
    std::vector<BYTE> out;
    size_t at = 0;
    // toAnsi stops at the first NUL, so the value is converted piece by piece and each NUL found
    // is put back. "A", NUL, "B", NUL, NUL gives the pieces "A", "B" and an empty one, hence the
    // bytes 41 00 42 00 00. A last piece without a NUL gets none, and the step past the end then
    // stops the loop.
    while (at < wide.size()) {
        size_t nul = wide.find(L'\0', at);
        const bool terminated = nul != std::wstring::npos;
        if (!terminated)
            nul = wide.size();
        const std::string part = toAnsi(wide.substr(at, nul - at).c_str());
        out.insert(out.end(), part.begin(), part.end());
        if (terminated)
            out.push_back(0);
        at = nul + 1;
    }
    return out;
}

}  // namespace

extern "C" {

BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE info, DWORD size, LPDWORD needed) {
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::vector<BYTE> wide;
    if (!readWideLevel2(printer, wide))
        return FALSE;
    const auto* in = reinterpret_cast<const PRINTER_INFO_2W*>(wide.data());
    // The texts are converted before anything is written, because the size to report depends on
    // their ANSI lengths. A null text adds nothing, while an empty one still takes a byte for its
    // NUL.
    std::string texts[kTextCount];
    DWORD total = sizeof(PRINTER_INFO_2A);
    for (size_t i = 0; i < kTextCount; ++i) {
        if (in->*kWideTexts[i]) {
            texts[i] = toAnsi(in->*kWideTexts[i]);
            total += static_cast<DWORD>(texts[i].size() + 1);
        }
    }
    *needed = total;
    // The required size is already stored here, so a call with a null buffer works as the size
    // query.
    if (!info || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Built apart and copied over the front of the buffer last. The DEVMODE and security
    // descriptor pointers are not filled in and stay null.
    PRINTER_INFO_2A out{};
    out.Attributes = in->Attributes;
    out.Priority = in->Priority;
    out.DefaultPriority = in->DefaultPriority;
    out.StartTime = in->StartTime;
    out.UntilTime = in->UntilTime;
    out.Status = in->Status;
    out.cJobs = in->cJobs;
    out.AveragePPM = in->AveragePPM;
    // The texts follow the record in the order they were counted, so the last NUL lands on byte
    // total - 1. The pointers stored lead into the caller's buffer and hold only while the record
    // stays there.
    size_t at = sizeof(PRINTER_INFO_2A);
    for (size_t i = 0; i < kTextCount; ++i) {
        if (!(in->*kWideTexts[i]))
            continue;
        auto* text = reinterpret_cast<LPSTR>(info + at);
        std::memcpy(text, texts[i].c_str(), texts[i].size() + 1);
        out.*kAnsiTexts[i] = text;
        at += texts[i].size() + 1;
    }
    std::memcpy(info, &out, sizeof(out));
    return TRUE;
}

// Level 2 of the printers the wide call lists, texts converted; no DEVMODE is given.
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE info, DWORD size, LPDWORD needed,
                   LPDWORD returned) {
    if (!needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = 0;
    *returned = 0;
    std::wstring server;
    if (!toWide(name, server)) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    DWORD wideNeeded = 0, count = 0;
    // An empty name is passed as null, so the wide call sees one form for both.
    LPWSTR serverName = server.empty() ? nullptr : &server[0];
    std::vector<BYTE> wide;
    // A size query that succeeds means there was nothing to return, and the empty buffer is then
    // never read because count is 0. Otherwise count comes from the second call, the one that
    // filled the buffer.
    if (!EnumPrintersW(flags, serverName, level, nullptr, 0, &wideNeeded, &count)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return FALSE;
        wide.assign(wideNeeded, 0);
        if (!EnumPrintersW(flags, serverName, level, wide.data(), wideNeeded, &wideNeeded, &count))
            return FALSE;
    }
    std::vector<platform::spooler::AnsiEntry<PRINTER_INFO_2A>> entries(count);
    const auto* in = reinterpret_cast<const PRINTER_INFO_2W*>(wide.data());
    for (DWORD n = 0; n < count; ++n) {
        PRINTER_INFO_2A& out = entries[n].rec;
        out.Attributes = in[n].Attributes;
        out.Priority = in[n].Priority;
        out.DefaultPriority = in[n].DefaultPriority;
        out.StartTime = in[n].StartTime;
        out.UntilTime = in[n].UntilTime;
        out.Status = in[n].Status;
        out.cJobs = in[n].cJobs;
        out.AveragePPM = in[n].AveragePPM;
        // Null texts get no entry, which keeps them apart from empty ones.
        for (size_t i = 0; i < kTextCount; ++i)
            if (in[n].*kWideTexts[i])
                entries[n].texts.push_back({kAnsiTexts[i], toAnsi(in[n].*kWideTexts[i])});
    }
    return platform::spooler::packAnsi(entries, info, size, needed, returned);
}

DWORD GetPrinterDataA(HANDLE printer, LPSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                      LPDWORD needed) {
    std::wstring name;
    if (!toWide(valueName, name))
        return ERROR_INVALID_PARAMETER;
    if (!needed)
        return ERROR_INVALID_PARAMETER;
    DWORD valueType = 0, wideSize = 0;
    // This first call learns the type and the wide size. ERROR_MORE_DATA is the normal answer for
    // a value that has data, so it does not end the call.
    DWORD rc = GetPrinterDataW(printer, &name[0], &valueType, nullptr, 0, &wideSize);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) {
        *needed = 0;
        return rc;
    }
    std::vector<BYTE> value(wideSize);
    // The whole wide value is read whatever size the caller gave, since the ANSI size is known
    // only after the conversion.
    rc = GetPrinterDataW(printer, &name[0], &valueType, value.data(), wideSize, &wideSize);
    if (rc != ERROR_SUCCESS) {
        *needed = 0;
        return rc;
    }
    if (isText(valueType))
        value = ansiString(value);
    if (type)
        *type = valueType;
    *needed = static_cast<DWORD>(value.size());
    // Type and size are stored before this check, so a caller with too small a buffer can allocate
    // and ask again. Errors are the return value here, not the last error.
    if (size < value.size())
        return ERROR_MORE_DATA;
    // An empty value succeeds even with a null data pointer.
    if (!value.empty()) {
        if (!data)
            return ERROR_INVALID_PARAMETER;
        std::memcpy(data, value.data(), value.size());
    }
    return ERROR_SUCCESS;
}

}  // extern "C"

namespace {
platform::SystemModuleRegistrar g_spoolss(L"spoolss.dll",
                                          {{"WritePrinter",
                                            reinterpret_cast<void*>(&WritePrinter)}});
// EnumPrintersA is not listed here; it is registered with the other enumerations in enumerate.cpp.
platform::SystemModuleRegistrar g_winspool(
    L"winspool.drv", {{"WritePrinter", reinterpret_cast<void*>(&WritePrinter)},
                      {"GetPrinterA", reinterpret_cast<void*>(&GetPrinterA)},
                      {"GetPrinterDataA", reinterpret_cast<void*>(&GetPrinterDataA)}});
}  // namespace

namespace platform::spooler {

// Opens the conversion to the other spooler files; the text ends at its first NUL.
std::string ansiOf(const std::wstring& wide) {
    return toAnsi(wide.c_str());
}

}  // namespace platform::spooler
