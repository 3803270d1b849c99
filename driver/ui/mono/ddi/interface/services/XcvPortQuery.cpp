/*
 * Asks a port's monitor for its configuration over a spooler handle and extracts the SNMP
 * community. getSnmpCommunity runs the whole sequence of open, getConfigInfo and close; handle_ is
 * the shared state, with INVALID_HANDLE_VALUE meaning closed. Errors travel as exceptions as far
 * as getSnmpCommunity, which answers with an empty string.
 */
#include "driver/ui/mono/ddi/interface/services/XcvPortQuery.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/foundation/Utf16.h"

namespace {

// Raised and caught inside the query.
struct XcvError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

// Server "\\srv" and port "IP_1" give "\\srv\,XcvPort IP_1"; without a server it is ",XcvPort
// IP_1".
std::wstring XcvPortQuery::monitorName() const {
    std::wstring name;
    if (!serverName_.empty())
        name = serverName_ + L"\\";
    return name + L",XcvPort " + portName_;
}

void XcvPortQuery::open() {
    if (handle_ != INVALID_HANDLE_VALUE)
        return;
    // A local copy, because OpenPrinterW takes a non-const string.
    std::wstring name = monitorName();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, READ_CONTROL};
    HANDLE h = nullptr;
    if (!OpenPrinterW(&name[0], &h, &defaults))
        throw XcvError("Error in OpenPrinter.");
    handle_ = h;
}

PORT_DATA_1 XcvPortQuery::getConfigInfo() {
    CONFIG_INFO_DATA_1 request;
    std::memset(&request, 0, sizeof(request));
    // Version 1 matches the PORT_DATA_1 layout of the reply.
    request.dwVersion = 1;
    PORT_DATA_1 reply;
    std::memset(&reply, 0, sizeof(reply));
    DWORD needed = 0;
    DWORD status = 0;  // the monitor's own answer is not examined: a refusal leaves reply zero
    if (!XcvDataW(handle_, L"GetConfigInfo", reinterpret_cast<PBYTE>(&request), sizeof(request),
                  reinterpret_cast<PBYTE>(&reply), sizeof(reply), &needed, &status))
        throw XcvError("Error in XcvData(GetConfigInfo).");
    return reply;
}

std::wstring XcvPortQuery::getSnmpCommunity() {
    try {
        open();
        const PORT_DATA_1 reply = getConfigInfo();
        const std::wstring community =
            Utf16::toWideZ(reply.sztSNMPCommunity, MAX_SNMP_COMMUNITY_STR_LEN);
        close();
        return community;
    } catch (...) {
        // After an exception the handle may still be open; the destructor closes it.
        return std::wstring();
    }
}

void XcvPortQuery::close() {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr)
        ClosePrinter(handle_);
    // The reset makes a second close harmless, as when the destructor follows getSnmpCommunity.
    handle_ = INVALID_HANDLE_VALUE;
}
