// Stand-in of the maker's print-log library: it accepts the record and information versions of
// the scenario a test set (PrintLogScenario.h), formats the job record as readable lines and
// appends them to the log file, and checks that the driver calls it with the documented
// arguments.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include <PrintLogLibrary.h>
#include <windows.h>

#include "platform/core/root.h"
#include "platform/maker/printlog/PrintLogScenario.h"

namespace {

using namespace maker::printlog;

// Plays the print-log library for a driver under test, steered by machine settings. The three
// exports share one order: refuse bad arguments, record the call, return a result the scenario
// fixes, and only then do the work. A driver formats a record twice, first without a buffer to
// learn the size, and passes the finished text to the write export, which appends it to the file.
// The library holds nothing in memory between calls; the recorded calls live in the machine
// settings.
constexpr LONG kBadArgument = 87;
constexpr LONG kRefused = 1;
constexpr LONG kTooSmall = 122;
constexpr DWORD kInitializeFlags = 4;

// Reads the whole list, adds the call after a semicolon and stores it back. The switch is tested
// first, so with recording off the list is not touched.
void record(const std::wstring& call) {
    if (platform::machineSettingNumber(kRecordCalls, 0) != 1)
        return;
    const std::wstring log = platform::machineSetting(kCalls);
    platform::setMachineSetting(kCalls, log.empty() ? call : log + L";" + call);
}

LONG refuse(const std::wstring& call) {
    record(call + L"!");
    return kBadArgument;
}

// The setting's name is the prefix plus the export's name, as in
// "qdrvlg64.Result.QDrvLogWriteRecord". Zero means that the export goes on normally.
LONG scenarioResult(const wchar_t* function) {
    return static_cast<LONG>(
        platform::machineSettingNumber(std::wstring(kResultPrefix) + function, 0));
}

bool listed(const wchar_t* setting, const wchar_t* defaults, DWORD version) {
    std::wstringstream list(platform::machineSetting(setting, defaults));
    std::wstring item;
    while (std::getline(list, item, L',')) {
        // Empty items are skipped because wcstoul reads them as 0, which would make a list such as
        // "3,,2" accept version 0.
        if (!item.empty() && std::wcstoul(item.c_str(), nullptr, 10) == version)
            return true;
    }
    return false;
}

// The scenario's list decides only about the record version. The pairing is fixed, so 9 with 3 and
// 2 with 2 pass, while 9 with 2 is refused whatever the list says.
bool knownPair(DWORD recordVersion, DWORD infoVersion) {
    return listed(kRecordVersions, L"9,8,7,6,4,3,2", recordVersion) &&
           infoVersion == (recordVersion == 2 ? 2u : 3u);
}

void line(std::string& out, const char* name, const std::string& value) {
    out += name;
    out += '=';
    out += value;
    out += "\r\n";
}

void number(std::string& out, const char* name, DWORD value) {
    line(out, name, std::to_string(value));
}

void hex(std::string& out, const char* name, DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    line(out, name, text);
}

// Null leaves the line out, but an empty text still gives "name=", so the log tells the two apart.
void text(std::string& out, const char* name, const char* value) {
    if (value != nullptr)
        line(out, name, value);
}

// Taking a reference to an array of 32 makes the compiler reject any other length. Zeros are
// written too, so a reader finds 32 values at fixed places.
void counters(std::string& out, const char* name, const DWORD (&values)[32]) {
    std::string list;
    for (DWORD v : values)
        list += (list.empty() ? "" : ",") + std::to_string(v);
    line(out, name, list);
}

// The record version changes only the heading and whether mask4 appears. The text depends on
// nothing but the arguments, so asking for the size and then filling the buffer give the same
// length as long as the record stays unchanged between the two calls.
std::string format(DWORD recordVersion, const QDRVLOGRECORD& r) {
    std::string out = "[record " + std::to_string(recordVersion) + "]\r\n";
    hex(out, "mask1", r.attributeMask1);
    hex(out, "mask2", r.attributeMask2);
    hex(out, "mask3", r.attributeMask3);
    if (recordVersion != 2)
        hex(out, "mask4", r.attributeMask4);
    char when[64];
    const SYSTEMTIME& t = r.jobTime;
    // Six WORD values of up to five digits and five separators make 35 characters at most, so the
    // buffer is large enough even for an unset or senseless time.
    std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    line(out, "time", when);
    text(out, "host", r.hostName);
    text(out, "login", r.loginName);
    text(out, "driverfile", r.driverFileName);
    text(out, "printer", r.printerName);
    text(out, "driver", r.driverName);
    text(out, "port", r.portName);
    text(out, "job", r.jobName);
    text(out, "paper", r.paperName);
    number(out, "pages", r.pages);
    number(out, "copies", r.copies);
    number(out, "sheets", r.totalSheets);
    counters(out, "table1", r.sheets1);
    counters(out, "table2", r.sheets2);
    number(out, "duplex", r.duplex);
    number(out, "nup", r.nup);
    number(out, "nupkind", r.nupKind);
    number(out, "staple", r.staple);
    number(out, "slipsheet", r.slipSheet);
    number(out, "economy", r.economy);
    hex(out, "color", r.colorBits);
    text(out, "userid", r.userId);
    text(out, "usercode", r.userCode);
    number(out, "tray", r.tray);
    hex(out, "media1", r.media1);
    hex(out, "media2", r.media2);
    text(out, "trackid", r.trackId);
    number(out, "jobkind", r.jobKind);
    number(out, "jobbinder", r.jobBinder);
    number(out, "remote", r.remote);
    text(out, "telno", r.telNo);
    text(out, "application", r.aplName);
    number(out, "poster", r.poster);
    number(out, "booklet", r.booklet);
    number(out, "language", r.language);
    text(out, "authuser", r.authenticationUserName);
    number(out, "perfectbind", r.perfectBind);
    number(out, "ringbind", r.ringBind);
    out += "\r\n";
    return out;
}

bool appendToFile(const std::wstring& folder, const std::wstring& name, const char* data,
                  DWORD size) {
    // Starts after the "C:\" of a drive path and creates each parent in turn: "C:\a\b" makes
    // "C:\a" here and "C:\a\b" below. Results are ignored because a folder that exists also counts
    // as a failure; a folder that is really missing shows when the file is opened.
    for (size_t at = folder.find(L'\\', 3); at != std::wstring::npos;
         at = folder.find(L'\\', at + 1))
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\" + name;
    // OPEN_ALWAYS keeps the records already in the file. Sharing mode 0 makes the open fail while
    // another handle to the file is open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                    WriteFile(file, data, size, &written, nullptr);
    CloseHandle(file);
    // A write that stored only part of the data counts as a failure.
    return ok && written == size;
}

// The length -1 makes the count include the terminator, so "ab" gives 3 and the last resize cuts
// the string back to 2. Text that cannot be converted gives an empty string.
std::wstring wide(const char* text, UINT codePage) {
    const int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text, -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

}  // namespace

QIVS_EXPORT LONG QDrvLogInitializeInfo(DWORD infoVersion, QDRVLOGRECORD* record_, DWORD flags) {
    const std::wstring call = L"QDrvLogInitializeInfo";
    if (record_ == nullptr || flags != kInitializeFlags)
        return refuse(call);
    record(call + L" " + std::to_wstring(infoVersion));
    // A result fixed by the scenario comes before the version check, so a test can force an error
    // for an accepted version too.
    if (const LONG result = scenarioResult(L"QDrvLogInitializeInfo"))
        return result;
    return listed(kInfoVersions, L"3,2", infoVersion) ? 0 : kRefused;
}

// Refusals, fixed results and unknown version pairs return before outSize is written, so its value
// counts only after 0 or kTooSmall.
QIVS_EXPORT LONG QDrvLogFormatRecord(DWORD recordVersion, DWORD infoVersion,
                                     const QDRVLOGRECORD* record_, BYTE* buffer, DWORD size,
                                     DWORD* outSize) {
    const std::wstring call = L"QDrvLogFormatRecord";
    if (record_ == nullptr || outSize == nullptr)
        return refuse(call);
    record(call + L" " + std::to_wstring(recordVersion) + L" " + std::to_wstring(infoVersion) +
           (buffer == nullptr ? L" size" : L" buffer"));
    if (const LONG result = scenarioResult(L"QDrvLogFormatRecord"))
        return result;
    if (!knownPair(recordVersion, infoVersion))
        return kRefused;
    const std::string formatted = format(recordVersion, *record_);
    // The terminator is counted: a text of 500 characters needs 501 bytes.
    const DWORD needed = static_cast<DWORD>(formatted.size() + 1);
    *outSize = needed;
    if (buffer == nullptr)
        return 0;
    // The buffer is left untouched when it is too small, and outSize already holds the size
    // needed.
    if (size < needed)
        return kTooSmall;
    std::copy(formatted.begin(), formatted.end(), buffer);
    buffer[formatted.size()] = 0;
    return 0;
}

// The buffer must hold zero-terminated text, as the format export leaves it, because its length is
// found with strlen. The terminator is not written, so the next record follows directly in the
// file.
QIVS_EXPORT LONG QDrvLogWriteRecord(const char* folder, const char* fileName, DWORD maxSize,
                                    DWORD recordVersion, const BYTE* buffer, DWORD reserved) {
    const std::wstring call = L"QDrvLogWriteRecord";
    if (folder == nullptr || fileName == nullptr || *fileName == '\0' || buffer == nullptr ||
        reserved != 0)
        return refuse(call);
    record(call + L" " + std::to_wstring(recordVersion) + L" " + std::to_wstring(maxSize));
    if (const LONG result = scenarioResult(L"QDrvLogWriteRecord"))
        return result;
    const char* data = reinterpret_cast<const char*>(buffer);
    const std::wstring name = wide(fileName, CP_ACP);
    // The name must stay a plain file name inside the folder. This test comes after the call was
    // recorded, so a refused name leaves two entries: the normal one and the one ending in "!".
    if (name.find_first_of(L"\\/:") != std::wstring::npos)
        return refuse(call);
    // The folder is read in the OEM code page but the file name in the ANSI one, so accented
    // letters in the two need different bytes. If no error code is set, ERROR_WRITE_FAULT stands
    // in, so that a failure is not reported as 0.
    return appendToFile(wide(folder, CP_OEMCP), name, data, static_cast<DWORD>(strlen(data)))
               ? 0
               : static_cast<LONG>(GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT);
}
