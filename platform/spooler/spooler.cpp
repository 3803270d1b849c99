
/*
 * Keeps printers, drivers and ports as registry keys and answers the Win32 spooler calls from
 * them, under the module names spoolss.dll and winspool.drv. An information call copies what it
 * needs out of the registry in one transaction and packs it into the caller's buffer afterwards. A
 * printer handle carries just a name and the rights granted at opening, so the key is looked up
 * again at each use and a deleted printer is noticed then. Driver files are put in place before
 * the driver's record is written; drivers hear events outside the transactions, after an addition
 * and before a deletion.
 */
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <winddiui.h>
#include <windows.h>

#include "platform/core/faults.h"
#include "platform/core/handle.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/registry.h"
#include "platform/spooler/ConfigModule.h"
#include "platform/spooler/DriverEvents.h"
#include "platform/spooler/DriverStore.h"
#include "platform/spooler/xcv.h"
#include "platform/system/services.h"

using platform::registry::Key;
using platform::registry::Path;

namespace {

// The environment of the drivers this process can load. The exported calls accept it, or no
// environment at all, through environmentOk; installDriver also stores drivers of other
// environments.
const wchar_t kEnvironment[] = L"Windows x64";
// Stored driver paths begin with this folder when AddPrinterDriverExW writes them, and
// GetPrinterDriverDirectoryW answers it. The last part is the driver version, so it has to agree
// with the default version of driverPath.
const wchar_t kDriverDirectory[] = L"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
// The key below a printer's key that the calls without a key name read and write. AddPrinterW
// creates it with the printer.
const wchar_t kDriverData[] = L"PrinterDriverData";

// Returned by value, so that callers can append their own parts to it.
Path printRoot() {
    return {platform::registry::kMachineHive, L"SYSTEM", L"CurrentControlSet", L"Control",
            L"Print"};
}

// A printer's key name: "\" (names of printer connections) is written ",", as Windows does.
std::wstring printerKeyName(const std::wstring& name) {
    // "\\srv\laser" becomes ",,srv,laser". Two names that differ just in "\" and "," would share a
    // key, which is why AddPrinterW refuses a comma in a name.
    std::wstring out(name);
    for (auto& c : out) {
        if (c == L'\\')
            c = L',';
    }
    return out;
}

// The name goes through printerKeyName here as it does in findPrinter; a path built without it
// would miss the key of a connection.
Path printerPath(const std::wstring& name) {
    Path p = printRoot();
    p.push_back(L"Printers");
    p.push_back(printerKeyName(name));
    return p;
}

// With the defaults, driver "Foo" lies at Environments, Windows x64, Drivers, Version-3, Foo below
// the print root. The name is appended as one part and is not split at separators.
Path driverPath(const std::wstring& name, const std::wstring& environment = kEnvironment,
                DWORD version = 3) {
    Path p = printRoot();
    for (const std::wstring& part :
         {std::wstring(L"Environments"), environment, std::wstring(L"Drivers"),
          L"Version-" + std::to_wstring(version)}) {
        p.push_back(part);
    }
    p.push_back(name);
    return p;
}

// The keys of a printer and of a driver of this environment, found below a folder path made
// once: every spooler call looks one up, and a path made for each would allocate its names
// again. Never destroyed: a module may call in while the process exits.
Key* findBelow(Key& root, const Path& folder, const std::wstring& name) {
    // The folder may be missing altogether, as before the first printer or driver is added; that
    // answers null just like a missing child.
    Key* k = root.find(folder);
    return k ? k->child(name) : nullptr;
}

// The folder of the keys a path maker names: its path for an empty name, less that name.
const Path* folderOf(Path pathOfNoName) {
    // A path maker called with an empty name still appends that empty part; taking it off leaves
    // the folder.
    pathOfNoName.pop_back();
    return new Path(std::move(pathOfNoName));
}

// The path is made at the first call and kept; initialisation of a local static is thread-safe, so
// concurrent first calls share one. The returned key belongs to the registry and is used here just
// inside the transaction that gave the root.
Key* findPrinter(Key& root, const std::wstring& name) {
    static const Path* printers = folderOf(printerPath(L""));
    return findBelow(root, *printers, printerKeyName(name));
}

// Looks in Version-3 of this environment alone. A driver that installDriver stored for another
// environment or version is not found here, so the calls that read drivers by name do not see it.
Key* findDriver(Key& root, const std::wstring& name) {
    static const Path* drivers = folderOf(driverPath(L""));
    return findBelow(root, *drivers, name);
}

// In this key the port names are the value names, not subkeys.
Path portsPath() {
    return {platform::registry::kMachineHive,
            L"SOFTWARE",
            L"Microsoft",
            L"Windows NT",
            L"CurrentVersion",
            L"Ports"};
}

// String values are stored as Windows stores them: UTF-16 with the NUL.
std::vector<BYTE> szBytes(const std::wstring& text) {
    // The NUL is part of the stored data: "RAW" takes 4 units, 8 bytes, and an empty text still
    // takes 2 bytes.
    return platform::registry::utf16Bytes(platform::toUtf16(text) + u'\0');
}

// A null text leaves a value that is already there as it was. SetPrinterW depends on this to keep
// the texts its caller does not give.
void putSz(Key& k, const wchar_t* name, LPCWSTR text) {
    if (text)
        k.setValue(name, REG_SZ, szBytes(text));
}

// Stored low byte first whatever the host's byte order: 0x00000102 becomes 02 01 00 00. getDword
// reverses it.
void putDword(Key& k, const wchar_t* name, DWORD v) {
    std::vector<BYTE> b(4);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<BYTE>(v >> (8 * i));
    k.setValue(name, REG_DWORD, b);
}

// The items follow one another, each with its NUL, and one more NUL ends the list: "a" and "b"
// give a, 0, b, 0, 0, or 10 bytes. An empty list is that last NUL alone. Items must not be empty,
// since getMultiSz takes an empty string for the end.
void putMultiSz(Key& k, const wchar_t* name, const std::vector<std::wstring>& items) {
    std::vector<BYTE> out;
    for (const auto& s : items) {
        auto b = szBytes(s);
        out.insert(out.end(), b.begin(), b.end());
    }
    out.push_back(0);
    out.push_back(0);
    k.setValue(name, REG_MULTI_SZ, out);
}

// A stored string, or false when the value is absent.
// The units of data from unit start up to the next NUL (or the end).
size_t unitsToNul(const std::vector<BYTE>& data, size_t start) {
    size_t end = start;
    // A unit ends the text when both of its bytes are zero; 00 01 is a character. The bound needs
    // a whole unit, so data without a NUL stops at its end and an odd last byte is left out.
    while (2 * end + 1 < data.size() && (data[2 * end] | data[2 * end + 1]) != 0)
        ++end;
    return end - start;
}

// An absent value leaves out as it was, and an empty stored text answers true: callers tell
// "missing" from "empty" by the result, not by the string. The value's type is not looked at.
bool getSz(const Key& k, const wchar_t* name, std::wstring& out) {
    const platform::registry::Value* v = k.value(name);
    if (!v)
        return false;
    out = platform::fromUtf16Bytes(v->data.data(), unitsToNul(v->data, 0));
    return true;
}

// An absent value, or one shorter than 4 bytes, reads as 0, so a caller cannot tell it from a
// stored 0. Bytes after the fourth are ignored.
DWORD getDword(const Key& k, const wchar_t* name) {
    const platform::registry::Value* v = k.value(name);
    if (!v || v->data.size() < 4)
        return 0;
    DWORD r = 0;
    for (int i = 0; i < 4; ++i)
        r |= static_cast<DWORD>(v->data[i]) << (8 * i);
    return r;
}

std::vector<std::wstring> getMultiSz(const Key& k, const wchar_t* name) {
    std::vector<std::wstring> out;
    const platform::registry::Value* v = k.value(name);
    if (!v)
        return out;
    const size_t units = v->data.size() / 2;
    // For the units a, 0, b, 0, 0 the position goes 0, 2, 4, where the length is 0 and the list
    // ends. A last string without its NUL is still taken, because unitsToNul stops at the end of
    // the data.
    for (size_t pos = 0; pos < units;) {
        const size_t length = unitsToNul(v->data, pos);
        if (length == 0)
            break;
        out.push_back(platform::fromUtf16Bytes(v->data.data() + 2 * pos, length));
        pos += length + 1;
    }
    return out;
}

// ---- handles ----

class PrinterObject : public platform::KernelObject {
  public:
    std::wstring name;  // the printer's name as stored; empty for the print server
    // Fixed when the handle is made, with generic rights already widened by mapAccess. The calls
    // that change something test these bits and do not ask again who is calling.
    DWORD access = 0;

    // The empty name can stand for the server because AddPrinterW refuses a printer without a
    // name.
    bool server() const { return name.empty(); }
};

// For the calls that report through the last error. The printer-data calls return their error code
// instead and use dataPrinter.
std::shared_ptr<PrinterObject> printerOf(HANDLE h) {
    auto p = platform::lookupHandleAs<PrinterObject>(h);
    if (!p)
        SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

// Generic rights are widened to the specific ones that later checks test: GENERIC_WRITE on a
// printer brings PRINTER_WRITE, on the server SERVER_ACCESS_ADMINISTER. The bits asked for stay in
// the result, and several generic bits add up. MAXIMUM_ALLOWED counts as full access.
DWORD mapAccess(DWORD desired, bool server) {
    DWORD a = desired;
    if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED))
        a |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
    if (desired & (GENERIC_READ | GENERIC_EXECUTE))
        a |= server ? SERVER_ACCESS_ENUMERATE : PRINTER_READ;
    if (desired & GENERIC_WRITE)
        a |= server ? SERVER_ACCESS_ADMINISTER : PRINTER_WRITE;
    return a;
}

// ---- packing of the information levels ----

// Lays out a record followed by its strings and blobs; with no buffer (or a short one) it only
// measures.
class Packer {
  public:
    // Packing starts behind the fixed part, rounded up to 8. For an array of records recordSize is
    // the size of the whole array, so that the strings come after the last record.
    Packer(LPBYTE buffer, DWORD capacity, size_t recordSize)
        : buf_(buffer), cap_(capacity), pos_(align(recordSize)) {}

    // Null stands for a missing text: it takes no room and stays null in the record. An empty text
    // is different and takes its NUL.
    LPWSTR str(const std::wstring* text) {
        if (!text)
            return nullptr;
        // Room is reserved before the buffer is considered, so the position moves on in the same
        // way when measuring and when writing. needed() depends on that.
        size_t at = reserve((text->size() + 1) * sizeof(wchar_t), alignof(wchar_t));
        if (!fits())
            return nullptr;
        auto* p = reinterpret_cast<wchar_t*>(buf_ + at);
        std::memcpy(p, text->c_str(), (text->size() + 1) * sizeof(wchar_t));
        return p;
    }
    // Packs a list of strings in one block, with a NUL after each string and one more at the end.
    LPWSTR multi(const std::vector<std::wstring>& items) {
        std::wstring joined;
        for (const auto& s : items) {
            joined += s;
            joined.push_back(L'\0');
        }
        // "a" and "bc" join to 5 characters with their NULs, and the closing one makes 6.
        size_t units = joined.size() + 1;
        // An empty list gets two NULs, an empty string and the end, so a reader that looks for a
        // double NUL stays inside the block.
        if (items.empty())
            units = 2;
        size_t at = reserve(units * sizeof(wchar_t), alignof(wchar_t));
        if (!fits())
            return nullptr;
        auto* p = reinterpret_cast<wchar_t*>(buf_ + at);
        std::memset(p, 0, units * sizeof(wchar_t));
        std::memcpy(p, joined.data(), joined.size() * sizeof(wchar_t));
        return p;
    }
    // Empty data takes no room, yet when writing the answer is a pointer to the current position
    // rather than null. Callers that want null for "none" test for empty data first.
    LPBYTE bytes(const std::vector<BYTE>& data, size_t alignment = 8) {
        size_t at = reserve(data.size(), alignment);
        if (!fits())
            return nullptr;
        if (!data.empty())
            std::memcpy(buf_ + at, data.data(), data.size());
        return buf_ + at;
    }
    // Counts the record, the padding and what was packed so far, so it is the full size just after
    // the last item.
    DWORD needed() const { return static_cast<DWORD>(pos_); }
    // With a null buffer this is false throughout, which is what makes a packer measure. A buffer
    // filled to its last byte still fits.
    bool fits() const { return buf_ && pos_ <= cap_; }

  private:
    // Rounds up to a multiple of a: 13 with a = 8 gives 20 / 8 * 8 = 16, and 16 stays 16.
    static size_t align(size_t n, size_t a = 8) { return (n + a - 1) / a * a; }
    // Gives the offset of n aligned bytes and moves the position behind them: from 13, 6 bytes
    // aligned to 4 start at 16 and leave the position at 22. Offsets count from the buffer's
    // start, so pointers are aligned as far as the caller's buffer is.
    size_t reserve(size_t n, size_t alignment) {
        size_t at = align(pos_, alignment);
        pos_ = at + n;
        return at;
    }
    LPBYTE buf_;
    size_t cap_;
    size_t pos_;
};

// Fills a level's record through fill (which packs its strings) in two passes: measure, then,
// when the buffer is large enough, write.
template <typename Record, typename Fill>
BOOL packLevel(LPBYTE info, DWORD size, LPDWORD needed, Fill&& fill) {
    // The first pass runs fill just for the sizes and throws this record away. As fill runs twice,
    // it must pack the same items in the same order both times and must not change what it reads.
    Record scratch{};
    Packer measure(nullptr, 0, sizeof(Record));
    fill(scratch, measure);
    DWORD need = measure.needed();
    *needed = need;
    // The needed size has been stored by now, so a caller can ask with no buffer, allocate and ask
    // again. A short buffer is left untouched.
    if (!info || size < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Clears the gaps that alignment leaves between the packed items, which would otherwise keep
    // the buffer's old bytes.
    std::memset(info, 0, need);
    Record rec{};
    Packer pack(info, size, sizeof(Record));
    fill(rec, pack);
    // The record is built apart and copied to the front; its pointers already lead into the buffer
    // behind it. The packer kept the first sizeof(Record) bytes free for this.
    std::memcpy(info, &rec, sizeof(Record));
    return TRUE;
}

// A printer's values in its key and the PRINTER_INFO_2W fields that carry them: AddPrinterW
// writes them, GetPrinterW reads them back. A missing text comes back null.
struct PrinterText {
    const wchar_t* value;
    // A pointer to member, so one table serves both directions: info.*field is read when a printer
    // is written and set when it is packed.
    LPWSTR PRINTER_INFO_2W::*field;
    const wchar_t* fallback;  // written when the caller gives none
};
// The order matters twice: a row's index is the text's place in PrinterRecord::texts, and the
// texts are packed in this order. A new row is stored, read and packed without further code.
const PrinterText kPrinterTexts[] = {
    {L"Server Name", &PRINTER_INFO_2W::pServerName, nullptr},
    {L"Name", &PRINTER_INFO_2W::pPrinterName, nullptr},
    {L"Share Name", &PRINTER_INFO_2W::pShareName, nullptr},
    {L"Port", &PRINTER_INFO_2W::pPortName, nullptr},
    {L"Printer Driver", &PRINTER_INFO_2W::pDriverName, nullptr},
    {L"Description", &PRINTER_INFO_2W::pComment, nullptr},
    {L"Location", &PRINTER_INFO_2W::pLocation, nullptr},
    {L"Separator File", &PRINTER_INFO_2W::pSepFile, nullptr},
    {L"Print Processor", &PRINTER_INFO_2W::pPrintProcessor, L"winprint"},
    {L"Datatype", &PRINTER_INFO_2W::pDatatype, L"RAW"},
    {L"Parameters", &PRINTER_INFO_2W::pParameters, nullptr},
};

// The numeric counterpart of PrinterText, stored as REG_DWORD.
struct PrinterNumber {
    const wchar_t* value;
    DWORD PRINTER_INFO_2W::*field;
    bool given;  // false: the spooler's own (a new printer starts at 0)
};
// For the row marked false writePrinter stores 0 whatever the caller's record holds.
const PrinterNumber kPrinterNumbers[] = {
    {L"Attributes", &PRINTER_INFO_2W::Attributes, true},
    {L"Priority", &PRINTER_INFO_2W::Priority, true},
    {L"Default Priority", &PRINTER_INFO_2W::DefaultPriority, true},
    {L"StartTime", &PRINTER_INFO_2W::StartTime, true},
    {L"UntilTime", &PRINTER_INFO_2W::UntilTime, true},
    {L"Status", &PRINTER_INFO_2W::Status, false},
};

constexpr size_t kPrinterTextCount = sizeof kPrinterTexts / sizeof kPrinterTexts[0];

// What the printer holds, read out of the store.
struct PrinterRecord {
    // By their place in kPrinterTexts; a missing one is empty.
    std::optional<std::wstring> texts[kPrinterTextCount];
    // One of kPrinterTexts' value names, as the table spells it; null when it is missing.
    const std::wstring* find(const wchar_t* name) const {
        // Compares the names exactly, including case. A name that is not in the table answers null
        // just as a missing value does, so a misspelt one goes unnoticed.
        for (size_t i = 0; i < kPrinterTextCount; ++i) {
            if (std::wcscmp(kPrinterTexts[i].value, name) == 0)
                return text(i);
        }
        return nullptr;
    }
    // The pointer leads into this record and is valid as long as the record is unchanged. A stored
    // empty text gives a pointer to an empty string, not null.
    const std::wstring* text(size_t i) const { return texts[i] ? &*texts[i] : nullptr; }
    // The numbers, in the fields of a level-2 record.
    PRINTER_INFO_2W numbers{};
    // The stored DEVMODE as raw bytes, public part and driver's part together; empty when the
    // printer has none.
    std::vector<BYTE> devMode;
};

// Expects a fresh record: values missing from the key do not clear what out already holds in its
// texts and DEVMODE.
void readPrinterKey(const Key& k, PrinterRecord& out) {
    for (size_t i = 0; i < kPrinterTextCount; ++i) {
        std::wstring v;
        if (getSz(k, kPrinterTexts[i].value, v))
            out.texts[i] = std::move(v);
    }
    // A number missing from the key becomes 0.
    for (const PrinterNumber& n : kPrinterNumbers)
        out.numbers.*n.field = getDword(k, n.value);
    if (const auto* dm = k.value(L"Default DevMode"))
        out.devMode = dm->data;
}

// Copies the values out, since the key pointer is used just within the transaction. Callers can
// then measure and pack from one unchanging record.
LONG readPrinter(const std::wstring& name, PrinterRecord& out) {
    return platform::registry::transact(false, [&](Key& root) -> LONG {
        Key* k = findPrinter(root, name);
        if (!k)
            return ERROR_INVALID_PRINTER_NAME;
        readPrinterKey(*k, out);
        return ERROR_SUCCESS;
    });
}

// The level-2 record of a printer, its texts and DEVMODE packed behind it.
PRINTER_INFO_2W packInfo2(const PrinterRecord& r, Packer& pk) {
    // Fields without a row in the tables, such as the security descriptor or the job count, come
    // from the zeroed numbers record and stay null or 0.
    PRINTER_INFO_2W rec = r.numbers;
    for (size_t i = 0; i < kPrinterTextCount; ++i)
        rec.*kPrinterTexts[i].field = pk.str(r.text(i));
    // An empty DEVMODE has to be tested here, because the packer would answer a pointer for it.
    rec.pDevMode = r.devMode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(pk.bytes(r.devMode));
    return rec;
}

struct DriverRecord {
    std::wstring name, driver, data, config, help, monitor, dataType;
    // Set by the read when the value exists, so that GetPrinterDriverW can answer null for a
    // missing text and an empty string for an empty one.
    bool hasHelp = false, hasMonitor = false, hasDataType = false;
    std::vector<std::wstring> dependents;
    DWORD version = 3;
};

// What of a driver's record a reader needs: its name, files and version (DRIVER_INFO_2), or
// also its help file, dependent files, monitor and data type (DRIVER_INFO_3). The dependent
// files are the most of a read, and most readers ask for the first.
enum class DriverFields { Main, All };

// Inside a transaction.
LONG readDriverKey(Key& root, const std::wstring& name, DriverRecord& out, DriverFields fields) {
    Key* k = findDriver(root, name);
    if (!k)
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    // The name as the key spells it, which may differ from what the caller passed. Later
    // comparisons and events use this one.
    out.name = k->name;
    // The result is not looked at: a missing file value leaves an empty string, and the driver is
    // still answered.
    getSz(*k, L"Driver", out.driver);
    getSz(*k, L"Data File", out.data);
    getSz(*k, L"Configuration File", out.config);
    if (fields == DriverFields::All) {
        out.hasHelp = getSz(*k, L"Help File", out.help);
        out.hasMonitor = getSz(*k, L"Monitor", out.monitor);
        out.hasDataType = getSz(*k, L"Datatype", out.dataType);
        out.dependents = getMultiSz(*k, L"Dependent Files");
    }
    // Replaces the record's initial 3; a key without the value gives 0.
    out.version = getDword(*k, L"Version");
    return ERROR_SUCCESS;
}

// Leaves the help file, dependent files, monitor and data type at their defaults. A caller that
// needs those goes through readDriverOfPrinter with DriverFields::All.
LONG readDriver(const std::wstring& name, DriverRecord& out) {
    return platform::registry::transact(false, [&](Key& root) -> LONG {
        return readDriverKey(root, name, out, DriverFields::Main);
    });
}

// The driver of a printer, read with the printer's driver name in one transaction.
LONG readDriverOfPrinter(const std::wstring& printerName, DriverRecord& out, DriverFields fields) {
    // With two transactions the printer could be given another driver, or the driver be removed,
    // between the reads.
    return platform::registry::transact(false, [&](Key& root) -> LONG {
        Key* printer = findPrinter(root, printerName);
        if (!printer)
            return ERROR_INVALID_PRINTER_NAME;
        std::wstring driverName;
        // A printer whose key names no driver is answered like one whose driver is gone.
        if (!getSz(*printer, L"Printer Driver", driverName))
            return ERROR_UNKNOWN_PRINTER_DRIVER;
        return readDriverKey(root, driverName, out, fields);
    });
}

// The names of the printers (and connections) that use the driver.
std::vector<std::wstring> printersOfDriver(const std::wstring& driverName) {
    // The names are gathered first and answered as a copy, so the caller sends its events after
    // the transaction is over.
    std::vector<std::wstring> names;
    platform::registry::transact(false, [&](Key& root) -> LONG {
        Path p = printRoot();
        p.push_back(L"Printers");
        Key* list = root.find(p);
        if (!list)
            return ERROR_SUCCESS;
        for (const auto& entry : list->subkeys()) {
            std::wstring name, driver;
            // The printer's name comes from its value, since the key's name has commas for
            // backslashes. An entry without a name or a driver is passed over.
            if (getSz(*entry.second, L"Name", name) &&
                getSz(*entry.second, L"Printer Driver", driver) &&
                platform::equalsNoCase(driver, driverName))
                names.push_back(name);
        }
        return ERROR_SUCCESS;
    });
    return names;
}

// Lets a BOOL function set the last error and leave in one return statement.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Serves two questions: whether a call is meant for this machine, and whether a printer record
// describes a local printer or a connection. A name in the string counts as another server, even
// if it were this machine's.
bool isLocal(LPCWSTR serverName) {
    return !serverName || !*serverName;
}

// No environment means this one. The comparison ignores case.
bool environmentOk(LPCWSTR env) {
    return !env || !*env || platform::equalsNoCase(env, kEnvironment);
}

// The new file is written beside the old one and renamed over it: a module of the old file
// may still be loaded in this or another process (the spooler keeps printers' modules), and
// writing over a mapped file in place would change the code under it.
bool replaceFile(const std::string& source, const std::string& target) {
    // The temporary file lies in the target's folder, so the rename stays within one file system.
    // The process id keeps two processes that install the same file from writing to one temporary.
    const std::string temporary = target + ".new-" + std::to_string(::getpid());
    std::error_code ec;
    if (!std::filesystem::copy_file(source, temporary,
                                    std::filesystem::copy_options::overwrite_existing, ec)) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // On POSIX a rename replaces the target in one step: an opener finds the old file or the new
    // one, and a process that has the old one mapped keeps it.
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

// A driver file: a name with a folder is copied into the driver folder; the stored path is
// always the driver folder's.
bool installDriverFile(LPCWSTR given, std::wstring& stored) {
    std::wstring name(given);
    // "D:\drv\foo.dll" has the base "foo.dll" and is stored as that name in the driver folder.
    // Both kinds of slash separate, and the last one counts.
    size_t slash = name.find_last_of(L"\\/");
    std::wstring base = slash == std::wstring::npos ? name : name.substr(slash + 1);
    // A path that ends in a separator, or an empty name, names no file.
    if (base.empty())
        return false;
    stored = std::wstring(kDriverDirectory) + L"\\" + base;
    // A bare name means a file that the caller has put into the driver folder already, so there is
    // nothing to copy. Its existence is not looked at here.
    if (slash == std::wstring::npos)
        return true;
    std::string source = platform::hostPath(name);
    std::string dir = platform::hostPath(kDriverDirectory);
    std::error_code ec;
    if (source.empty() || !std::filesystem::is_regular_file(source, ec))
        return false;
    // An error here is not tested at once; without the folder the copy below fails and answers
    // false.
    std::filesystem::create_directories(dir, ec);
    std::string target = platform::hostPath(stored);
    // A full path may name the very file in the driver folder, which then needs no copy. When the
    // target does not exist yet this is false and the copy goes ahead.
    if (std::filesystem::equivalent(source, target, ec))
        return true;
    return replaceFile(source, target);
}

// ---- printer data ----

// The printer of a printer-data call; null with the error to answer for a handle that is not a
// printer's, and for a change also for a server handle or one without
// PRINTER_ACCESS_ADMINISTER.
std::shared_ptr<PrinterObject> dataPrinter(HANDLE h, bool change, DWORD& error) {
    // The error is handed back rather than set as the last error, because the printer-data calls
    // return it as their result. Reading needs no particular right.
    auto p = platform::lookupHandleAs<PrinterObject>(h);
    error = ERROR_SUCCESS;
    if (!p)
        error = ERROR_INVALID_HANDLE;
    else if (change && p->server())
        error = ERROR_INVALID_PARAMETER;
    else if (change && !(p->access & PRINTER_ACCESS_ADMINISTER))
        error = ERROR_ACCESS_DENIED;
    return error == ERROR_SUCCESS ? p : nullptr;
}

// Runs f (printer key, key path below it) in a transaction; ERROR_INVALID_PRINTER_NAME when the
// printer has been deleted.
template <typename F>
DWORD onPrinterKey(const PrinterObject& p, const std::wstring& keyName, bool write, F&& f) {
    // The key name is split before the transaction starts; f gets the parts relative to the
    // printer's key and finds or creates them itself.
    Path below = platform::registry::splitPath(keyName);
    return static_cast<DWORD>(platform::registry::transact(write, [&](Key& root) -> LONG {
        Key* printer = findPrinter(root, p.name);
        return printer ? f(*printer, below) : ERROR_INVALID_PRINTER_NAME;
    }));
}

// Shared by GetPrinterDataW and GetPrinterDataExW. The outputs are filled in stages, so a caller
// whose buffer is short still learns the size and the type.
DWORD readData(HANDLE h, const std::wstring& keyName, LPCWSTR valueName, LPDWORD type, LPBYTE data,
               DWORD size, LPDWORD needed) {
    DWORD error;
    auto p = dataPrinter(h, false, error);
    if (!p)
        return error;
    if (!needed)
        return ERROR_INVALID_PARAMETER;
    *needed = 0;
    // The server handle has no data of its own: any value is "not found", with a needed size of 0.
    if (p->server())
        return ERROR_FILE_NOT_FOUND;
    // A null value name means the value with the empty name.
    std::wstring name = valueName ? valueName : L"";
    return onPrinterKey(*p, keyName, false, [&](Key& printer, const Path& below) -> LONG {
        Key* k = printer.find(below);
        const platform::registry::Value* v = k ? k->value(name) : nullptr;
        // A missing key and a missing value get the same answer.
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        *needed = static_cast<DWORD>(v->data.size());
        if (type)
            *type = v->type;
        // For an 8-byte value and size 0, *needed is 8, the type is set and the answer is
        // ERROR_MORE_DATA. No part of the value is copied.
        if (size < v->data.size())
            return ERROR_MORE_DATA;
        // Reached when size claims enough room but no buffer came with it. An empty value passes,
        // as there is nothing to write.
        if (!data && !v->data.empty())
            return ERROR_INVALID_PARAMETER;
        if (!v->data.empty())
            std::memcpy(data, v->data.data(), v->data.size());
        return ERROR_SUCCESS;
    });
}

// Creates the key path and the value, or replaces the value with its type. Needs a handle with
// PRINTER_ACCESS_ADMINISTER.
DWORD writeData(HANDLE h, const std::wstring& keyName, LPCWSTR valueName, DWORD type,
                const BYTE* data, DWORD size) {
    DWORD error;
    auto p = dataPrinter(h, true, error);
    if (!p)
        return error;
    // A null pointer is fine with size 0 and stores a value without data.
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    std::wstring name = valueName ? valueName : L"";
    // Copied before the transaction, so the caller's memory is not read inside it.
    std::vector<BYTE> bytes(data, data + size);
    return onPrinterKey(*p, keyName, true, [&](Key& printer, const Path& below) -> LONG {
        // As deep as a registry key may be, counted from the hive.
        if (printerPath(p->name).size() + below.size() > platform::registry::kMaxKeyLevels + 1)
            return ERROR_INVALID_PARAMETER;
        // The depth has been tested first, so a path that is too deep leaves no keys behind.
        Key* k = printer.create(below);
        k->setValue(name, type, std::move(bytes));
        return ERROR_SUCCESS;
    });
}

// Removes the value and leaves its key in place, even when that was the last value. A missing key
// and a missing value both answer ERROR_FILE_NOT_FOUND.
DWORD deleteData(HANDLE h, const std::wstring& keyName, LPCWSTR valueName) {
    DWORD error;
    auto p = dataPrinter(h, true, error);
    if (!p)
        return error;
    std::wstring name = valueName ? valueName : L"";
    return onPrinterKey(*p, keyName, true, [&](Key& printer, const Path& below) -> LONG {
        Key* k = printer.find(below);
        return k && k->removeValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// The printer of an information call; null, with the last error set, for a handle that is not
// a printer's, a missing size pointer or the print server.
std::shared_ptr<PrinterObject> infoPrinter(HANDLE h, LPDWORD needed) {
    auto p = printerOf(h);
    if (!p)
        return nullptr;
    // The missing size pointer is reported ahead of the server handle when both apply.
    if (!needed || p->server()) {
        SetLastError(needed ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return p;
}

// A name that splits into no parts would lead to no key below the printer's own, so the calls that
// take a key name refuse it.
bool validKeyName(LPCWSTR keyName) {
    return keyName && !platform::registry::splitPath(keyName).empty();
}

}  // namespace

namespace {

// Writes a driver's record; replaced tells that one of that name was there.
LONG storeDriver(const platform::spooler::DriverDescription& wanted,
                 const std::wstring& environment, bool& replaced) {
    return platform::registry::transact(true, [&](Key& root) -> LONG {
        const Path path = driverPath(wanted.name, environment, wanted.version);
        // Has to be asked before create, after which the key exists in either case.
        replaced = root.find(path) != nullptr;
        Key* k = root.create(path);
        // Optional values are written just when the new driver has them. Without clearing, a help
        // file or monitor of the earlier driver would stay in the record.
        k->clearValues();
        putDword(*k, L"Version", wanted.version);
        putSz(*k, L"Driver", wanted.driver.c_str());
        putSz(*k, L"Data File", wanted.data.c_str());
        putSz(*k, L"Configuration File", wanted.config.c_str());
        if (!wanted.help.empty())
            putSz(*k, L"Help File", wanted.help.c_str());
        // Written even when the list is empty, unlike the help file above.
        putMultiSz(*k, L"Dependent Files", wanted.dependents);
        // Decided by the flag and not by the text, so an empty monitor name is kept as an empty
        // value; the data type works the same way.
        if (wanted.hasMonitor)
            putSz(*k, L"Monitor", wanted.monitor.c_str());
        if (wanted.hasDataType)
            putSz(*k, L"Datatype", wanted.dataType.c_str());
        // These four have no flag: an empty text counts as not given and leaves no value.
        const std::pair<const wchar_t*, const std::wstring*> optional[] = {
            {L"Manufacturer", &wanted.manufacturer},
            {L"OEM URL", &wanted.oemUrl},
            {L"HardwareID", &wanted.hardwareId},
            {L"Provider", &wanted.provider}};
        for (const auto& o : optional)
            if (!o.second->empty())
                putSz(*k, o.first, o.second->c_str());
        return ERROR_SUCCESS;
    });
}

// Where an environment's drivers come from (the folder GetPrinterDriverDirectory names) and
// where a version of them is kept.
struct DriverFolders {
    std::wstring staging, installed;
};

// False for an environment without a folder here. For x64 version 3 both folders are the same one;
// for "Windows NT x86" version 2 files come from W32X86 and are kept in W32X86\2.
bool foldersOf(const std::wstring& environment, DWORD version, DriverFolders& out) {
    const std::wstring base = L"C:\\Windows\\System32\\spool\\drivers\\";
    if (environment.empty() || platform::equalsNoCase(environment, kEnvironment)) {
        out.staging = kDriverDirectory;
        out.installed = base + L"x64\\" + std::to_wstring(version);
    } else if (platform::equalsNoCase(environment, L"Windows NT x86")) {
        out.staging = base + L"W32X86";
        out.installed = out.staging + L"\\" + std::to_wstring(version);
    } else if (platform::equalsNoCase(environment, L"Windows 4.0")) {
        out.staging = base + L"WIN40";
        out.installed = out.staging + L"\\" + std::to_wstring(version);
    } else {
        return false;
    }
    return true;
}

// One file to install: found where it comes from, kept in the installed folder.
struct PlannedCopy {
    // Paths on the host's file system, already translated from the Windows paths that the driver's
    // record stores.
    std::string source, target;
};

// Adds one file to the plan and gives the path for the record, without copying. In contrast to
// installDriverFile, a bare name must exist in the staging folder.
bool planFile(const std::wstring& given, const DriverFolders& folders, std::wstring& stored,
              std::vector<PlannedCopy>& plan) {
    const size_t slash = given.find_last_of(L"\\/");
    const std::wstring base = slash == std::wstring::npos ? given : given.substr(slash + 1);
    if (base.empty())
        return false;
    // "foo.dll" is looked for in the staging folder, "D:\drv\foo.dll" where it says. Both are kept
    // as foo.dll in the installed folder.
    const std::wstring from = slash == std::wstring::npos ? folders.staging + L"\\" + base : given;
    stored = folders.installed + L"\\" + base;
    PlannedCopy copy{platform::hostPath(from), platform::hostPath(stored)};
    std::error_code ec;
    // The source is tested while planning, so a driver with a missing file is refused before the
    // first copy is made.
    if (copy.source.empty() || copy.target.empty() ||
        !std::filesystem::is_regular_file(copy.source, ec))
        return false;
    plan.push_back(copy);
    return true;
}

bool runCopies(const std::vector<PlannedCopy>& plan, DWORD copyFlags) {
    // Copies in the plan's order and stops at the first failure; files copied before it stay where
    // they are.
    for (const PlannedCopy& c : plan) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(c.target).parent_path(), ec);
        if (std::filesystem::exists(c.target, ec)) {
            // Source and target are one file when the staging folder is also the installed one and
            // the name was bare.
            if (std::filesystem::equivalent(c.source, c.target, ec))
                continue;
            // Without APD_COPY_ALL_FILES an existing target is replaced just by a newer source;
            // with equal times it is kept. A file that is kept counts as installed.
            if (!(copyFlags & APD_COPY_ALL_FILES) &&
                std::filesystem::last_write_time(c.source, ec) <=
                    std::filesystem::last_write_time(c.target, ec))
                continue;
        }
        if (!std::filesystem::copy_file(c.source, c.target,
                                        std::filesystem::copy_options::overwrite_existing, ec))
            return false;
    }
    return true;
}

}  // namespace

namespace platform::spooler {

// The steps go from what changes nothing to what lasts: choose the folders, plan the files, copy
// them, write the record, tell the drivers. A failure returns at its step, so no record is written
// for files that could not be put in place.
DWORD installDriver(const DriverDescription& given, DWORD copyFlags) {
    DriverFolders folders;
    if (!foldersOf(given.environment, given.version, folders))
        return ERROR_INVALID_ENVIRONMENT;
    // given keeps the names as they came, while wanted receives the stored paths. The copy also
    // gives wanted.dependents its length, which the loop below fills by index.
    DriverDescription wanted = given;
    std::vector<PlannedCopy> plan;
    bool found = planFile(given.driver, folders, wanted.driver, plan) &&
                 planFile(given.data, folders, wanted.data, plan) &&
                 planFile(given.config, folders, wanted.config, plan) &&
                 (given.help.empty() || planFile(given.help, folders, wanted.help, plan));
    // The loop ends with the first file that is not found, and does not start when one of the main
    // files was missing.
    for (size_t i = 0; found && i < given.dependents.size(); ++i)
        found = planFile(given.dependents[i], folders, wanted.dependents[i], plan);
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    if (!runCopies(plan, copyFlags))
        return ERROR_CANNOT_COPY;
    // An empty environment is allowed and means this machine's, as in foldersOf.
    const std::wstring environment = given.environment.empty() ? kEnvironment : given.environment;
    bool replaced = false;
    const LONG rc = storeDriver(wanted, environment, replaced);
    if (rc != ERROR_SUCCESS)
        return static_cast<DWORD>(rc);
    // Only the machine's own drivers are loaded, so only they hear of it.
    if (platform::equalsNoCase(environment, kEnvironment) && wanted.version == 3) {
        // Sent once the record is stored, because driverConfigFile answers from that record.
        sendDriverEvent(wanted.name, DRIVER_EVENT_INITIALIZE);
        // Printers can be using the driver already just when it replaced one, so a new driver
        // sends no upgrades.
        if (replaced)
            for (const std::wstring& printer : printersOfDriver(wanted.name))
                sendUpgrade(printer, kDriverDirectory);
    }
    return ERROR_SUCCESS;
}

}  // namespace platform::spooler

extern "C" {

// Adds or replaces a version 3 driver of this environment. Files are installed first and the
// record is written after them; a file that fails ends the call with ERROR_FILE_NOT_FOUND and
// leaves the registry as it was.
BOOL AddPrinterDriverExW(LPWSTR name, DWORD level, LPBYTE driverInfo, DWORD) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (level != 2 && level != 3)
        return fail(ERROR_INVALID_LEVEL);
    if (!driverInfo)
        return fail(ERROR_INVALID_PARAMETER);
    // Level 3 begins with level 2's fields.
    auto* info2 = reinterpret_cast<DRIVER_INFO_2W*>(driverInfo);
    // The name must have characters; for the three files a null is refused here and an empty name
    // by installDriverFile.
    if (!info2->pName || !*info2->pName || !info2->pDriverPath || !info2->pDataFile ||
        !info2->pConfigFile) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!environmentOk(info2->pEnvironment))
        return fail(ERROR_INVALID_ENVIRONMENT);
    std::wstring driver, data, config, help;
    std::vector<std::wstring> dependents;
    bool ok = installDriverFile(info2->pDriverPath, driver) &&
              installDriverFile(info2->pDataFile, data) &&
              installDriverFile(info2->pConfigFile, config);
    // Stays null for level 2, whose record ends before the extra fields; reading them would go
    // past the caller's structure.
    const DRIVER_INFO_3W* info3 =
        level == 3 ? reinterpret_cast<DRIVER_INFO_3W*>(driverInfo) : nullptr;
    if (ok && info3 && info3->pHelpFile && *info3->pHelpFile) {
        ok = installDriverFile(info3->pHelpFile, help);
    }
    if (ok && info3 && info3->pDependentFiles) {
        // The list is strings back to back, ended by an empty one. In "a.dll", "b.dll" the pointer
        // moves on 6 characters twice and then stands on the final NUL.
        for (const wchar_t* f = info3->pDependentFiles; *f; f += std::wcslen(f) + 1) {
            std::wstring stored;
            if (!installDriverFile(f, stored)) {
                ok = false;
                break;
            }
            dependents.push_back(stored);
        }
    }
    if (!ok)
        return fail(ERROR_FILE_NOT_FOUND);
    // Carries the stored paths, not the names the caller gave. The environment is passed to
    // storeDriver separately.
    platform::spooler::DriverDescription wanted;
    wanted.name = info2->pName;
    wanted.driver = driver;
    wanted.data = data;
    wanted.config = config;
    wanted.help = help;
    wanted.dependents = dependents;
    if (info3) {
        // A null pointer means there is no monitor; an empty string is kept as an empty name. The
        // flag holds that difference.
        wanted.hasMonitor = info3->pMonitorName != nullptr;
        wanted.monitor = wanted.hasMonitor ? info3->pMonitorName : L"";
        wanted.hasDataType = info3->pDefaultDataType != nullptr;
        wanted.dataType = wanted.hasDataType ? info3->pDefaultDataType : L"";
    }
    const std::wstring driverName = wanted.name;
    bool replaced = false;
    LONG rc = storeDriver(wanted, kEnvironment, replaced);
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<DWORD>(rc));
    // The transaction has ended, so the driver's module can call the spooler again and find the
    // new record.
    platform::spooler::sendDriverEvent(driverName, DRIVER_EVENT_INITIALIZE);
    if (replaced) {
        for (const std::wstring& printer : printersOfDriver(driverName))
            platform::spooler::sendUpgrade(printer, kDriverDirectory);
    }
    // Clears what the steps before may have left, so a caller that looks at the last error after
    // success finds none.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Refused while a printer uses the driver. The driver hears DRIVER_EVENT_DELETE while its files
// are still there; the files themselves stay.
BOOL DeletePrinterDriverExW(LPWSTR name, LPWSTR environment, LPWSTR driverName, DWORD, DWORD) {
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (!environmentOk(environment))
        return fail(ERROR_INVALID_ENVIRONMENT);
    if (!driverName || !*driverName)
        return fail(ERROR_INVALID_PARAMETER);
    DriverRecord d;
    // Tells an unknown driver from one in use, and gives the name in its stored spelling for the
    // steps below.
    LONG rc = readDriver(driverName, d);
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<DWORD>(rc));
    if (!printersOfDriver(d.name).empty())
        return fail(ERROR_PRINTER_DRIVER_IN_USE);
    platform::spooler::sendDriverEvent(d.name, DRIVER_EVENT_DELETE);
    // The record may have gone since it was read; the removal then finds nothing and the call
    // fails as for an unknown driver.
    rc = platform::registry::transact(true, [&](Key& root) -> LONG {
        return root.remove(driverPath(d.name)) ? ERROR_SUCCESS : ERROR_UNKNOWN_PRINTER_DRIVER;
    });
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<DWORD>(rc));
    return TRUE;
}

BOOL DeletePrinterDriverW(LPWSTR name, LPWSTR environment, LPWSTR driverName) {
    return DeletePrinterDriverExW(name, environment, driverName, 0, 0);
}

BOOL AddPrinterDriverW(LPWSTR name, DWORD level, LPBYTE driverInfo) {
    return AddPrinterDriverExW(name, level, driverInfo, APD_COPY_NEW_FILES);
}

// The directory is a bare string in the buffer, not a structure with a pointer.
BOOL GetPrinterDriverDirectoryW(LPWSTR name, LPWSTR environment, DWORD level, LPBYTE info,
                                DWORD size, LPDWORD needed) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (!environmentOk(environment))
        return fail(ERROR_INVALID_ENVIRONMENT);
    if (level != 1)
        return fail(ERROR_INVALID_LEVEL);
    if (!needed)
        return fail(ERROR_INVALID_PARAMETER);
    // The size is in bytes and includes the NUL: the folder's 39 characters make 40. It is stored
    // before the buffer is tested, so a first call without a buffer learns it.
    std::wstring dir(kDriverDirectory);
    *needed = static_cast<DWORD>((dir.size() + 1) * sizeof(wchar_t));
    if (!info || size < *needed)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(info, dir.c_str(), *needed);
    return TRUE;
}

// Writes a new printer's values from its level-2 record.
void writePrinter(Key& k, const PRINTER_INFO_2W& info) {
    // Used for new printers and by SetPrinterW for existing ones. A null text without a fallback
    // keeps what the key holds, while a null print processor or data type is set to the fallback
    // in both cases.
    for (const PrinterText& t : kPrinterTexts) {
        LPCWSTR text = info.*t.field;
        // The server name is stored just for another server, because its presence is what marks a
        // printer as a connection in DeletePrinter and EnumPrintersW.
        if (t.field == &PRINTER_INFO_2W::pServerName) {
            if (!isLocal(text))
                putSz(k, t.value, text);
            continue;
        }
        putSz(k, t.value, text ? text : t.fallback);
    }
    // Numbers have no "not given" state, so those of the record replace the stored ones, zeros
    // included.
    for (const PrinterNumber& n : kPrinterNumbers)
        putDword(k, n.value, n.given ? info.*n.field : 0);
}

// Answers a handle with full access, or null with the last error set. The printer, its data key
// and its port are written in one transaction, and the driver is told after that.
HANDLE AddPrinterW(LPWSTR name, DWORD level, LPBYTE printerInfo) {
    if (!platform::spoolerRunning()) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return nullptr;
    }
    if (!isLocal(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return nullptr;
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(printerInfo);
    if (!info || !info->pPrinterName || !info->pPortName || !info->pDriverName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::wstring printer = info->pPrinterName;
    // A comma would clash with the key names and with the options that OpenPrinterW cuts off. A
    // backslash belongs to a connection: "\\srv\laser" is refused unless the record names a
    // server.
    if (printer.empty() || printer.find(L',') != std::wstring::npos ||
        (printer.find(L'\\') != std::wstring::npos && isLocal(info->pServerName))) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    std::vector<BYTE> devMode;
    if (info->pDevMode) {
        const auto* dm = reinterpret_cast<const BYTE*>(info->pDevMode);
        // The driver's private part follows the public one, so the block is both sizes together:
        // 220 and 1000 bytes make 1220. Both parts are kept.
        size_t n = static_cast<size_t>(info->pDevMode->dmSize) + info->pDevMode->dmDriverExtra;
        devMode.assign(dm, dm + n);
    }
    LONG rc = platform::registry::transact(true, [&](Key& root) -> LONG {
        // Tested in the same transaction that creates the printer, so the driver cannot be removed
        // in between.
        if (!root.find(driverPath(info->pDriverName)))
            return ERROR_UNKNOWN_PRINTER_DRIVER;
        bool created = false;
        Key* k = root.create(printerPath(printer), &created);
        // create also answers a key that was there before; the flag keeps an existing printer from
        // being overwritten.
        if (!created)
            return ERROR_PRINTER_ALREADY_EXISTS;
        writePrinter(*k, *info);
        if (!devMode.empty())
            k->setValue(L"Default DevMode", REG_BINARY, devMode);
        // Made at once, so that the key for driver data exists before the first value is written.
        k->addChild(kDriverData);
        Key* ports = root.create(portsPath());
        // A port not known yet is added with an empty text. One that is there keeps its data.
        if (!ports->value(info->pPortName))
            ports->setValue(info->pPortName, REG_SZ, szBytes(L""));
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return nullptr;
    }
    // A printer of this machine is initialised by its driver; a connection is announced.
    platform::spooler::sendPrinterEvent(printer, isLocal(info->pServerName)
                                                     ? PRINTER_EVENT_INITIALIZE
                                                     : PRINTER_EVENT_ADD_CONNECTION);
    // Made after the event, so the handle does not exist yet while the driver initialises the
    // printer.
    auto obj = std::make_shared<PrinterObject>();
    obj->name = printer;
    obj->access = PRINTER_ALL_ACCESS;
    SetLastError(ERROR_SUCCESS);
    return platform::makeHandle(obj);
}

BOOL DeletePrinter(HANDLE printer) {
    auto p = printerOf(printer);
    if (!p)
        return FALSE;
    if (p->server())
        return fail(ERROR_INVALID_HANDLE);
    // PRINTER_ALL_ACCESS includes this right. A handle opened without defaults has
    // PRINTER_ACCESS_USE alone and is refused.
    if (!(p->access & DELETE))
        return fail(ERROR_ACCESS_DENIED);
    // The driver hears of it while the printer and its data are still there.
    PrinterRecord record;
    // Read to learn whether this is a connection, which decides the event. It also catches a
    // printer that was deleted through another handle.
    if (readPrinter(p->name, record) != ERROR_SUCCESS)
        return fail(ERROR_INVALID_PRINTER_NAME);
    platform::spooler::sendPrinterEvent(p->name, record.find(L"Server Name")
                                                     ? PRINTER_EVENT_DELETE_CONNECTION
                                                     : PRINTER_EVENT_DELETE);
    // The handle stays open after this. Later calls with it look up the name, find no key and
    // answer ERROR_INVALID_PRINTER_NAME; the caller still closes it.
    LONG rc = platform::registry::transact(true, [&](Key& root) -> LONG {
        return root.remove(printerPath(p->name)) ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
    });
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<DWORD>(rc));
    return TRUE;
}

BOOL OpenPrinterW(LPWSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!printer)
        return fail(ERROR_INVALID_PARAMETER);
    *printer = nullptr;
    // 0 stands for "no wish" and leads to the smallest useful right in the branches below.
    DWORD desired = defaults ? defaults->DesiredAccess : 0;
    // Starts with an empty name, so it is the print server's object as it stands; the printer
    // branch gives it a name.
    auto obj = std::make_shared<PrinterObject>();
    if (!printerName || !*printerName) {
        obj->access = desired ? mapAccess(desired, true) : SERVER_ACCESS_ENUMERATE;
        *printer = platform::makeHandle(obj);
        return TRUE;
    }
    DWORD xcvError = ERROR_SUCCESS;
    // True means the name was an Xcv name and has been dealt with, well or badly: a null handle
    // then reports xcvError. Other names go on to the printer lookup.
    if (platform::spooler::openXcv(printerName, printer, &xcvError))
        return *printer ? TRUE : fail(xcvError);
    // "name,LocalOnly" and the like: the printer is the part before the comma.
    std::wstring name(printerName);
    size_t comma = name.find(L',');
    // "Laser,LocalOnly" opens "Laser". When nothing comes before the comma the name is empty and
    // is refused below, not taken for the server.
    if (comma != std::wstring::npos)
        name.resize(comma);
    std::wstring stored;
    LONG rc = platform::registry::transact(false, [&](Key& root) -> LONG {
        Key* k = name.empty() ? nullptr : findPrinter(root, name);
        if (!k)
            return ERROR_INVALID_PRINTER_NAME;
        // The handle carries the name from the key's value rather than the caller's spelling.
        if (!getSz(*k, L"Name", stored))
            stored = name;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<DWORD>(rc));
    obj->name = stored;
    obj->access = desired ? mapAccess(desired, false) : PRINTER_ACCESS_USE;
    *printer = platform::makeHandle(obj);
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
    // The kind of handle is tested first, so that another kernel object passed by mistake is not
    // closed. For such a handle printerOf has set the last error.
    if (!platform::spooler::isXcvHandle(printer) && !printerOf(printer))
        return FALSE;
    return CloseHandle(printer);
}

BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD size, LPDWORD needed) {
    auto p = infoPrinter(printer, needed);
    if (!p)
        return FALSE;
    if (level != 2 && level != 5)
        return fail(ERROR_INVALID_LEVEL);
    PrinterRecord r;
    // Read once, before packing: the measuring pass and the writing pass then see the same texts
    // even if another thread changes the printer.
    LONG rc = readPrinter(p->name, r);
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<DWORD>(rc));
    if (level == 2) {
        return packLevel<PRINTER_INFO_2W>(
            info, size, needed, [&](PRINTER_INFO_2W& rec, Packer& pk) { rec = packInfo2(r, pk); });
    }
    // Level 5 takes two texts and the attributes from the same record. A text missing from the key
    // comes back null.
    return packLevel<PRINTER_INFO_5W>(info, size, needed, [&](PRINTER_INFO_5W& rec, Packer& pk) {
        rec.pPrinterName = pk.str(r.find(L"Name"));
        rec.pPortName = pk.str(r.find(L"Port"));
        rec.Attributes = r.numbers.Attributes;
        // Both timeouts are fixed answers in milliseconds, 15 and 45 seconds, and are not read
        // from the printer's key.
        rec.DeviceNotSelectedTimeout = 15000;
        rec.TransmissionRetryTimeout = 45000;
    });
}

// Level 2 of every printer the flags select: PRINTER_ENUM_LOCAL the printers of this machine,
// PRINTER_ENUM_CONNECTIONS the connections to other servers' printers, in key order.
// There is no directory to publish in: an update is taken and changes nothing.
static BOOL publishPrinter(const std::wstring& name, const PRINTER_INFO_7W& info) {
    if (info.dwAction != DSPRINT_UPDATE)
        return fail(ERROR_NOT_SUPPORTED);
    platform::faults::Fault fault;
    // A fault set for this point and printer makes the call fail with the fault's own error.
    if (platform::faults::hit("PublishPrinter", name, &fault))
        return fail(fault.error);
    return TRUE;
}

// The DEVMODE level 2 answers: its public part and its driver's part.
static BOOL setDefaultDevmode(const std::wstring& name, const PRINTER_INFO_8W& info) {
    // The block's length is computed from dmSize and dmDriverExtra, which lie in front of
    // dmFields. A smaller dmSize would not even cover these two.
    if (!info.pDevMode || info.pDevMode->dmSize < offsetof(DEVMODEW, dmFields))
        return fail(ERROR_INVALID_PARAMETER);
    const auto* bytes = reinterpret_cast<const BYTE*>(info.pDevMode);
    const std::vector<BYTE> devMode(
        bytes, bytes + static_cast<size_t>(info.pDevMode->dmSize) + info.pDevMode->dmDriverExtra);
    // Replaces the stored DEVMODE as a whole. The printer is looked up again here, as it may have
    // been deleted since the handle was opened.
    LONG rc = platform::registry::transact(true, [&](Key& root) -> LONG {
        Key* k = root.find(printerPath(name));
        if (!k)
            return ERROR_INVALID_PRINTER_NAME;
        k->setValue(L"Default DevMode", REG_BINARY, devMode);
        return ERROR_SUCCESS;
    });
    return rc == ERROR_SUCCESS ? TRUE : fail(static_cast<DWORD>(rc));
}

BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE printerInfo, DWORD command) {
    auto p = printerOf(printer);
    if (!p)
        return FALSE;
    if (p->server())
        return fail(ERROR_INVALID_HANDLE);
    // Level 2 changes the settings, 7 the publishing and 8 the default DEVMODE. What printerInfo
    // points to depends on it, so the level is tested before the pointer is used.
    if (level != 2 && level != 7 && level != 8)
        return fail(ERROR_INVALID_LEVEL);
    // Commands such as pausing or purging are not offered; anything but 0 is refused.
    if (command != 0 || !printerInfo)
        return fail(ERROR_INVALID_PARAMETER);
    if (!(p->access & PRINTER_ACCESS_ADMINISTER))
        return fail(ERROR_ACCESS_DENIED);
    if (level == 7)
        return publishPrinter(p->name, *reinterpret_cast<const PRINTER_INFO_7W*>(printerInfo));
    if (level == 8)
        return setDefaultDevmode(p->name, *reinterpret_cast<const PRINTER_INFO_8W*>(printerInfo));
    // A copy, so that replacing the name below does not touch the caller's structure.
    PRINTER_INFO_2W rec = *reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo);
    // Renaming is not offered: the printer keeps its name.
    std::wstring name = p->name;
    // The record holds a plain pointer into the local string, which therefore has to outlive the
    // transaction. writePrinter then stores the same name again.
    rec.pPrinterName = &name[0];
    LONG rc = platform::registry::transact(true, [&](Key& root) -> LONG {
        // A null driver name keeps the present driver; a given one must exist, or the printer
        // would name a driver that cannot be read.
        if (rec.pDriverName && !root.find(driverPath(rec.pDriverName)))
            return ERROR_UNKNOWN_PRINTER_DRIVER;
        Key* k = root.find(printerPath(name));
        if (!k)
            return ERROR_INVALID_PRINTER_NAME;
        writePrinter(*k, rec);
        return ERROR_SUCCESS;
    });
    return rc == ERROR_SUCCESS ? TRUE : fail(static_cast<DWORD>(rc));
}

// Answers an array of records followed by the texts of the printers, in one block.
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE info, DWORD size, LPDWORD needed,
                   LPDWORD returned) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!needed || !returned)
        return fail(ERROR_INVALID_PARAMETER);
    *needed = 0;
    *returned = 0;
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (level != 2)
        return fail(ERROR_INVALID_LEVEL);
    std::vector<PrinterRecord> printers;
    LONG rc = platform::registry::transact(false, [&](Key& root) -> LONG {
        Path p = printRoot();
        p.push_back(L"Printers");
        Key* list = root.find(p);
        if (!list)
            return ERROR_SUCCESS;
        for (const auto& entry : list->subkeys()) {
            std::wstring printerName;
            // An entry without a name is not answered as a printer.
            if (!getSz(*entry.second, L"Name", printerName))
                continue;
            PrinterRecord r;
            readPrinterKey(*entry.second, r);
            const bool connection = r.find(L"Server Name") != nullptr;
            // The two flags are tested apart: with both set everything is listed, with neither the
            // list is empty and the call still succeeds.
            if (connection ? (flags & PRINTER_ENUM_CONNECTIONS) : (flags & PRINTER_ENUM_LOCAL))
                printers.push_back(std::move(r));
        }
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<DWORD>(rc));
    const size_t recordBytes = printers.size() * sizeof(PRINTER_INFO_2W);
    // One function for both passes, so the measured size and the written layout agree. With no
    // array it packs for the size alone.
    auto layout = [&](Packer& pk, PRINTER_INFO_2W* out) {
        for (size_t i = 0; i < printers.size(); ++i) {
            PRINTER_INFO_2W rec = packInfo2(printers[i], pk);
            if (out)
                out[i] = rec;
        }
    };
    // The records stand together at the front, so for two printers the first text begins behind
    // both records.
    Packer measure(nullptr, 0, recordBytes);
    layout(measure, nullptr);
    *needed = printers.empty() ? 0 : measure.needed();
    // Without printers no buffer is needed: success, with both counts 0.
    if (printers.empty())
        return TRUE;
    // *returned is still 0 here, so a caller does not take a short buffer for a filled one.
    if (!info || size < *needed)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memset(info, 0, *needed);
    Packer pack(info, size, recordBytes);
    layout(pack, reinterpret_cast<PRINTER_INFO_2W*>(info));
    *returned = static_cast<DWORD>(printers.size());
    return TRUE;
}

BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE info, DWORD size,
                       LPDWORD needed) {
    auto p = infoPrinter(printer, needed);
    if (!p)
        return FALSE;
    if (!environmentOk(environment))
        return fail(ERROR_INVALID_ENVIRONMENT);
    if (level != 2 && level != 3)
        return fail(ERROR_INVALID_LEVEL);
    DriverRecord d;
    // The dependent files and other extras are read for level 3 alone, where they are answered.
    LONG rc = readDriverOfPrinter(p->name, d, level == 3 ? DriverFields::All : DriverFields::Main);
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<DWORD>(rc));
    std::wstring env(kEnvironment);
    // Generic over the record type, because DRIVER_INFO_3W has the same fields under the same
    // names at its front. Both levels thus pack the common part in the same way.
    auto fill2 = [&](auto& rec, Packer& pk) {
        rec.cVersion = d.version;
        rec.pName = pk.str(&d.name);
        rec.pEnvironment = pk.str(&env);
        rec.pDriverPath = pk.str(&d.driver);
        rec.pDataFile = pk.str(&d.data);
        rec.pConfigFile = pk.str(&d.config);
    };
    if (level == 2)
        return packLevel<DRIVER_INFO_2W>(info, size, needed, fill2);
    return packLevel<DRIVER_INFO_3W>(info, size, needed, [&](DRIVER_INFO_3W& rec, Packer& pk) {
        fill2(rec, pk);
        rec.pHelpFile = pk.str(d.hasHelp ? &d.help : nullptr);
        // A driver without dependent files gets an empty list of two NULs, while the missing texts
        // around it are null.
        rec.pDependentFiles = pk.multi(d.dependents);
        rec.pMonitorName = pk.str(d.hasMonitor ? &d.monitor : nullptr);
        rec.pDefaultDataType = pk.str(d.hasDataType ? &d.dataType : nullptr);
    });
}

// The same as GetPrinterDataExW with the fixed key. The key name is a constant, so it needs no
// test.
DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                      LPDWORD needed) {
    return readData(printer, kDriverData, valueName, type, data, size, needed);
}

DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size) {
    return writeData(printer, kDriverData, valueName, type, data, size);
}

DWORD DeletePrinterDataW(HANDLE printer, LPWSTR valueName) {
    return deleteData(printer, kDriverData, valueName);
}

DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, LPDWORD type,
                        LPBYTE data, DWORD size, LPDWORD needed) {
    if (!validKeyName(keyName)) {
        // The key name is tested before the handle, and the size is set to 0 so the caller does
        // not read a stale one.
        if (needed)
            *needed = 0;
        return ERROR_INVALID_PARAMETER;
    }
    return readData(printer, keyName, valueName, type, data, size, needed);
}

DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE data,
                        DWORD size) {
    if (!validKeyName(keyName))
        return ERROR_INVALID_PARAMETER;
    return writeData(printer, keyName, valueName, type, data, size);
}

// Answers the values of one key, without those of the keys below it, as an array of records
// followed by their names and data.
DWORD EnumPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPBYTE enumValues, DWORD size,
                         LPDWORD needed, LPDWORD returned) {
    DWORD error;
    auto p = dataPrinter(printer, false, error);
    if (!p)
        return error;
    if (!needed || !returned)
        return ERROR_INVALID_PARAMETER;
    *needed = 0;
    *returned = 0;
    // Unlike readData, which answers "not found", the server handle is an invalid parameter here.
    if (p->server() || !validKeyName(keyName))
        return ERROR_INVALID_PARAMETER;
    std::vector<platform::registry::Value> values;
    DWORD rc = onPrinterKey(*p, keyName, false, [&](Key& printerKey, const Path& below) -> LONG {
        Key* k = printerKey.find(below);
        if (!k)
            return ERROR_FILE_NOT_FOUND;
        // The values are copied out, so both packing passes work on the same list after the
        // transaction.
        values = k->values();
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    size_t recordBytes = values.size() * sizeof(PRINTER_ENUM_VALUESW);
    auto layout = [&](Packer& pk, PRINTER_ENUM_VALUESW* out) {
        for (size_t i = 0; i < values.size(); ++i) {
            PRINTER_ENUM_VALUESW rec{};
            rec.pValueName = pk.str(&values[i].name);
            // In bytes and with the NUL, so a name of 5 characters counts as 6.
            rec.cbValueName = static_cast<DWORD>((values[i].name.size() + 1) * sizeof(wchar_t));
            rec.dwType = values[i].type;
            // Data is aligned to 4 bytes, so a REG_DWORD can be read in place. A value without
            // data has a null pointer and a size of 0.
            rec.pData = values[i].data.empty() ? nullptr : pk.bytes(values[i].data, 4);
            rec.cbData = static_cast<DWORD>(values[i].data.size());
            if (out)
                out[i] = rec;
        }
    };
    Packer measure(nullptr, 0, recordBytes);
    layout(measure, nullptr);
    *needed = measure.needed();
    // Printer-data calls report a short buffer as ERROR_MORE_DATA, where the information calls use
    // ERROR_INSUFFICIENT_BUFFER.
    if (!enumValues || size < *needed)
        return ERROR_MORE_DATA;
    std::memset(enumValues, 0, *needed);
    Packer pack(enumValues, size, recordBytes);
    layout(pack, reinterpret_cast<PRINTER_ENUM_VALUESW*>(enumValues));
    *returned = static_cast<DWORD>(values.size());
    return ERROR_SUCCESS;
}

DWORD DeletePrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName) {
    if (!validKeyName(keyName))
        return ERROR_INVALID_PARAMETER;
    return deleteData(printer, keyName, valueName);
}

DWORD DeletePrinterKeyW(HANDLE printer, LPCWSTR keyName) {
    if (!validKeyName(keyName))
        return ERROR_INVALID_PARAMETER;
    DWORD error;
    auto p = dataPrinter(printer, true, error);
    if (!p)
        return error;
    // Needs PRINTER_ACCESS_ADMINISTER, as dataPrinter has tested. The path has at least one part
    // here, so the printer's own key is not what gets removed.
    return onPrinterKey(*p, keyName, true, [&](Key& printerKey, const Path& below) -> LONG {
        return printerKey.remove(below) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

}  // extern "C"

namespace {

// Makes one entry of a name and an address. The name is the function's own spelling, so renaming a
// function also renames its export.
#define QIVS_SPOOLER_EXPORT(f) \
    { #f, reinterpret_cast < void*>(&f) }
// A macro and not an array, because the same braced list initialises both registrars below. A new
// call has to be added here to be offered by the modules.
#define QIVS_SPOOLER_EXPORTS                                                                   \
    {                                                                                          \
        QIVS_SPOOLER_EXPORT(AddPrinterDriverExW), QIVS_SPOOLER_EXPORT(AddPrinterDriverW),      \
            QIVS_SPOOLER_EXPORT(GetPrinterDriverDirectoryW), QIVS_SPOOLER_EXPORT(AddPrinterW), \
            QIVS_SPOOLER_EXPORT(DeletePrinter), QIVS_SPOOLER_EXPORT(OpenPrinterW),             \
            QIVS_SPOOLER_EXPORT(ClosePrinter), QIVS_SPOOLER_EXPORT(GetPrinterW),               \
            QIVS_SPOOLER_EXPORT(EnumPrintersW), QIVS_SPOOLER_EXPORT(GetPrinterDriverW),        \
            QIVS_SPOOLER_EXPORT(GetPrinterDataW), QIVS_SPOOLER_EXPORT(SetPrinterDataW),        \
            QIVS_SPOOLER_EXPORT(DeletePrinterDataW), QIVS_SPOOLER_EXPORT(GetPrinterDataExW),   \
            QIVS_SPOOLER_EXPORT(SetPrinterDataExW), QIVS_SPOOLER_EXPORT(EnumPrinterDataExW),   \
            QIVS_SPOOLER_EXPORT(DeletePrinterDataExW), QIVS_SPOOLER_EXPORT(DeletePrinterKeyW), \
            QIVS_SPOOLER_EXPORT(XcvDataW)                                                      \
    }

// Constructed during static initialisation, before main. Both module names lead to the same
// functions, so a handle opened through one works with the other.
platform::SystemModuleRegistrar g_spoolss(L"spoolss.dll", QIVS_SPOOLER_EXPORTS);
platform::SystemModuleRegistrar g_winspool(L"winspool.drv", QIVS_SPOOLER_EXPORTS);

}  // namespace

namespace platform::spooler {

// Answers the configuration file as the record stores it, a Windows path and not a host path. On
// failure path is left as it was and error says why; on success error is ERROR_SUCCESS.
bool driverConfigFile(const std::wstring& driverName, std::wstring& path, DWORD& error) {
    DriverRecord driver;
    LONG rc = readDriver(driverName, driver);
    error = static_cast<DWORD>(rc);
    if (rc != ERROR_SUCCESS)
        return false;
    path = driver.config;
    return true;
}

}  // namespace platform::spooler
