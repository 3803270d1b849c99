/*
 * Answers the printer's address as the item's value and asks the device no earlier than the first
 * read. currentValue() goes through currentValueRef(), which calls askDevice() while pending_ is
 * set and stores the outcome in currentValue_. A failure or an exception stores the default value
 * instead.
 */
#include "driver/capsdb/capsdb/PrinterAddressItem.h"

#include <cstring>

#include <windows.h>

#include "driver/capsdb/capsdb/DeviceCommDll.h"
#include "driver/capsdb/capsdb/DeviceCommSession.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/StringUtil.h"

PrinterAddressItem::PrinterAddressItem(const PrinterInfoAdapter* printerInfo)
    : FixedTextItem(L"npvportname", 300, ConstraintList()), printerInfo_(printerInfo) {}

bool PrinterAddressItem::askDevice(std::wstring& address) const {
    if (!printerInfo_)
        return false;
    const std::string printer = capsdb::StringUtil::toMultiByte(printerInfo_->printerName());
    const std::string community = capsdb::StringUtil::toMultiByte(printerInfo_->snmpCommunity());
    std::unique_ptr<DeviceCommDll> library =
        DeviceCommDll::create(printer.c_str(), community.c_str());
    // The session is built on the library's raw pointer. Declared after the library, it is
    // destroyed before it.
    std::unique_ptr<DeviceCommSession> session = DeviceCommSession::create(library.get());
    std::vector<BYTE> bytes;
    if (!session || session->getPrinterAddress(&bytes) != 0)
        return false;
    // The length is bounded by the buffer, so an answer without a closing zero ends at the last
    // byte.
    const std::string text(reinterpret_cast<const char*>(bytes.data()),
                           ::strnlen(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    address = capsdb::StringUtil::toWide(text);
    // "abc%4" becomes "abc". Without a percent sign find() gives npos and substr() keeps the whole
    // text.
    address = address.substr(0, address.find(L'%'));
    return true;
}

const std::wstring& PrinterAddressItem::currentValueRef() {
    if (pending_) {
        std::wstring address;
        try {
            currentValue_ = askDevice(address) ? address : defaultValue_;
        } catch (...) {
            currentValue_ = defaultValue_;
        }
        // Cleared after a failure too, so a device that does not answer is not asked again on
        // later reads.
        pending_ = false;
    }
    return currentValue_;
}

std::wstring PrinterAddressItem::currentValue() {
    return currentValueRef();
}
