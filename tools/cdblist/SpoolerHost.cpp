/*
 * Answers a capability database's callbacks from one printer handle, opened in the constructor and
 * closed in the destructor. dataAccess() and printerInfo() hand out blocks of static functions
 * with this object as their context, which self() turns back into the host. Printer name, port and
 * attributes come from one cached level-2 read, while the driver name is asked of the spooler on
 * each call. Returned strings are new[] copies that the receiver gives back through releaseString.
 */
#include "tools/cdblist/SpoolerHost.h"

#include <cwchar>
#include <vector>

namespace {

const wchar_t kScope[] = L"capsdb_scope";

SpoolerHost* self(void* context) {
    return static_cast<SpoolerHost*>(context);
}

}  // namespace

SpoolerHost::SpoolerHost(const std::wstring& printerName) : requestedName_(printerName) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &handle, &defaults)) {
        printer_ = handle;
    }
}

SpoolerHost::~SpoolerHost() {
    if (printer_) {
        ClosePrinter(printer_);
    }
}

CDB_DataAccess_S SpoolerHost::dataAccess() {
    return CDB_DataAccess_S{this, &SpoolerHost::writeData, &SpoolerHost::readData};
}

CDB_PrinterInfoAccess_S SpoolerHost::printerInfo() {
    CDB_PrinterInfoAccess_S block{};
    block.context = this;
    block.getDriverName = &SpoolerHost::driverName;
    block.getPrinterName = &SpoolerHost::printerName;
    block.getSnmpCommunity = &SpoolerHost::snmpCommunity;
    block.isEmfSpoolingAllowed = &SpoolerHost::emfAllowed;
    block.isSpooling = &SpoolerHost::queued;
    block.getPortName = &SpoolerHost::portName;
    block.releaseString = &SpoolerHost::releaseString;
    return block;
}

BOOL SpoolerHost::writeData(void* context, LPCWSTR name, const void* data, DWORD size) {
    // SetPrinterDataExW returns an error code rather than a BOOL, so success is the comparison
    // with ERROR_SUCCESS.
    return SetPrinterDataExW(self(context)->printer_, kScope, name, REG_BINARY,
                             static_cast<LPBYTE>(const_cast<void*>(data)), size) == ERROR_SUCCESS;
}

BOOL SpoolerHost::readData(void* context, LPCWSTR name, void* buffer, DWORD size, DWORD* needed) {
    DWORD type = 0;
    DWORD required = 0;
    // A null buffer goes with size 0, which makes the call a size query: for a stored value of 40
    // bytes it returns FALSE with 40 in *needed.
    const DWORD result =
        GetPrinterDataExW(self(context)->printer_, kScope, name, &type, static_cast<LPBYTE>(buffer),
                          buffer ? size : 0, &required);
    if (needed) {
        *needed = required;
    }
    return result == ERROR_SUCCESS;
}

bool SpoolerHost::readInfo() {
    if (infoRead_) {
        return infoKnown_;
    }
    // Set before the spooler is asked, so a failure is remembered too: later calls return false
    // without another attempt.
    infoRead_ = true;
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed);
    if (needed == 0 || !GetPrinterW(printer_, 2, bytes.data(), needed, &needed)) {
        return false;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(bytes.data());
    // The structure's pointers lead into bytes, which is gone on return, so the texts are copied
    // into members.
    printerName_ = info->pPrinterName ? info->pPrinterName : L"";
    portName_ = info->pPortName ? info->pPortName : L"";
    driverName_ = info->pDriverName ? info->pDriverName : L"";
    attributes_ = info->Attributes;
    infoKnown_ = true;
    return true;
}

LPWSTR SpoolerHost::hostText(const std::wstring& text) {
    if (text.empty()) {
        return nullptr;
    }
    auto* copy = new wchar_t[text.size() + 1];
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

LPWSTR SpoolerHost::driverName(void* context) {
    SpoolerHost* host = self(context);
    DWORD needed = 0;
    GetPrinterDriverW(host->printer_, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed);
    if (needed == 0 ||
        !GetPrinterDriverW(host->printer_, nullptr, 2, bytes.data(), needed, &needed)) {
        return nullptr;
    }
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(bytes.data());
    return hostText(info->pName ? info->pName : L"");
}

LPWSTR SpoolerHost::printerName(void* context) {
    SpoolerHost* host = self(context);
    if (host->readInfo()) {
        return hostText(host->printerName_);
    }
    // Without spooler information the requested name serves, cut at its first comma: "Office,Job
    // 5" gives "Office". With no comma, find returns npos and substr keeps the whole name.
    return hostText(host->requestedName_.substr(0, host->requestedName_.find(L',')));
}

LPWSTR SpoolerHost::snmpCommunity(void*) {
    return hostText(L"public");
}

LPWSTR SpoolerHost::portName(void* context) {
    SpoolerHost* host = self(context);
    return host->readInfo() ? hostText(host->portName_) : nullptr;
}

INT SpoolerHost::emfAllowed(void* context) {
    SpoolerHost* host = self(context);
    // Unreadable information also gives 0, as it does in queued().
    return host->readInfo() && !(host->attributes_ & PRINTER_ATTRIBUTE_RAW_ONLY) ? 1 : 0;
}

INT SpoolerHost::queued(void* context) {
    SpoolerHost* host = self(context);
    return host->readInfo() && !(host->attributes_ & PRINTER_ATTRIBUTE_DIRECT) ? 1 : 0;
}

void SpoolerHost::releaseString(LPWSTR text) {
    // Must match the new[] in hostText; for a null text delete[] does nothing.
    delete[] text;
}
