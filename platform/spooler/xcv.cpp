/*
 * Opens handles to a printer port's monitor and answers the commands sent through them. openXcv
 * takes the server and the ",XcvPort " prefix off the name, looks the port up in the registry and
 * stores its name and its kind of monitor in an XcvObject behind the handle. XcvDataW finds that
 * object again and passes GetConfigInfo on, which reads the port's settings afresh for each
 * request. Errors of the call go to the last error with FALSE, while errors of the command go to
 * the status with TRUE.
 */
#include "platform/spooler/xcv.h"

#include <cstring>
#include <memory>
#include <string>

#include <tcpxcv.h>
#include <windows.h>

#include "platform/core/faults.h"
#include "platform/core/handle.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/registry/RegistryStore.h"

using platform::registry::Key;
using platform::registry::Path;

namespace {

// The space at the end belongs to the prefix, so whatever follows it is the port name, unchanged.
const wchar_t kXcvPort[] = L",XcvPort ";

// The kind decides which commands are answered: GetConfigInfo works for tcpip only.
enum class Monitor { local, tcpip };

// Holds the port's name but none of its settings, so a change in the registry shows in the next
// request. Its type is also what tells these handles from printer handles.
class XcvObject : public platform::KernelObject {
  public:
    std::wstring port;
    Monitor monitor = Monitor::local;
};

// Each TCP/IP port has a key of its own here. Opening and reading both use this path, so they
// always agree on where a port lives.
Path tcpipPortPath(const std::wstring& port) {
    return {platform::registry::kMachineHive,
            L"SYSTEM",
            L"CurrentControlSet",
            L"Control",
            L"Print",
            L"Monitors",
            L"Standard TCP/IP Port",
            L"Ports",
            port};
}

// Here a port is a value named after it, not a key, so callers look for the value.
Path portListPath() {
    return {platform::registry::kMachineHive,
            L"SOFTWARE",
            L"Microsoft",
            L"Windows NT",
            L"CurrentVersion",
            L"Ports"};
}

// A missing value reads the same as an empty one. The text ends at the first NUL, because string
// data may be stored with its terminator, which must not become part of the text.
std::wstring text(const Key& k, const wchar_t* name) {
    const platform::registry::Value* v = k.value(name);
    if (!v)
        return std::wstring();
    std::u16string u = platform::registry::utf16Units(v->data);
    size_t nul = u.find(u'\0');
    if (nul != std::u16string::npos)
        u.resize(nul);
    return platform::fromUtf16(u);
}

// Data shorter than 4 bytes counts as missing and gives the default. Of longer data the first 4
// bytes are used.
DWORD number(const Key& k, const wchar_t* name, DWORD defaultValue) {
    const platform::registry::Value* v = k.value(name);
    if (!v || v->data.size() < 4)
        return defaultValue;
    DWORD r = 0;
    // The lowest byte comes first: 8C 23 00 00 gives 0x8C + 0x2300 = 9100.
    for (int i = 0; i < 4; ++i)
        r |= static_cast<DWORD>(v->data[i]) << (8 * i);
    return r;
}

// The text cut to fit the field with its NUL.
template <size_t N>
void putText(char16_t (&field)[N], const std::wstring& value) {
    // Converted before measuring, because the field's size counts UTF-16 units. With N = 33, a
    // text of 40 units is cut to 32 and the NUL goes to index 32. Units behind the NUL are not
    // touched, so the caller clears the structure first.
    std::u16string u = platform::toUtf16(value);
    if (u.size() > N - 1)
        u.resize(N - 1);
    std::memcpy(field, u.data(), u.size() * sizeof(char16_t));
    field[u.size()] = u'\0';
}

void fillPortData(const Key& k, const std::wstring& port, PORT_DATA_1& out) {
    // The whole structure is later copied to the caller, so bytes that no line below sets must be
    // zero and not stack contents.
    std::memset(&out, 0, sizeof(out));
    putText(out.sztPortName, port);
    out.dwVersion = 1;
    out.dwProtocol = number(k, L"Protocol", PROTOCOL_RAWTCP_TYPE);
    out.cbSize = sizeof(PORT_DATA_1);
    std::wstring host = text(k, L"HostName");
    // The host name wins. The IP address stands in only when no name is stored.
    putText(out.sztHostAddress, host.empty() ? text(k, L"IPAddress") : host);
    putText(out.sztSNMPCommunity, text(k, L"SNMP Community"));
    out.dwDoubleSpool = number(k, L"Double Spool", 0);
    putText(out.sztQueue, text(k, L"Queue"));
    putText(out.sztIPAddress, text(k, L"IPAddress"));
    out.dwPortNumber = number(k, L"PortNumber", 9100);
    out.dwSNMPEnabled = number(k, L"SNMP Enabled", 0);
    out.dwSNMPDevIndex = number(k, L"SNMP Index", 1);
}

// "\\server\" before the monitor name must name this machine: the stand-in has no others.
bool stripServer(std::wstring& name) {
    // A name without a server passes unchanged. "\\qivs-pc\,XcvPort IP_1" has its closing
    // backslash at index 9, so the server is the 7 characters from index 2, and erasing 10
    // characters leaves ",XcvPort IP_1". When false is returned the name is unchanged.
    if (name.compare(0, 2, L"\\\\") != 0)
        return true;
    size_t slash = name.find(L'\\', 2);
    if (slash == std::wstring::npos)
        return false;
    const std::wstring server = name.substr(2, slash - 2);
    if (!platform::equalsNoCase(server, platform::machineSetting(L"ComputerName", L"QIVS-PC")))
        return false;
    name.erase(0, slash + 1);
    return true;
}

bool startsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() &&
           platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// TRUE means only that the command was dealt with, so callers must read the status to learn
// whether it worked.
BOOL answer(PDWORD status, DWORD value) {
    *status = value;
    return TRUE;
}

// The checks run in a fixed order: monitor, request, version, then buffer. The needed size is set
// only once the request is valid, so a refused request leaves it at the 0 that XcvDataW stored.
BOOL getConfigInfo(const XcvObject& x, PBYTE input, DWORD inputSize, PBYTE output, DWORD outputSize,
                   PDWORD needed, PDWORD status) {
    if (x.monitor != Monitor::tcpip)
        return answer(status, ERROR_INVALID_PARAMETER);
    CONFIG_INFO_DATA_1 request;
    if (!input || inputSize < sizeof(request))
        return answer(status, ERROR_INVALID_PARAMETER);
    // Copied out because the caller's bytes need not be aligned for the structure.
    std::memcpy(&request, input, sizeof(request));
    if (request.dwVersion != 1)
        return answer(status, ERROR_INVALID_PARAMETER);
    *needed = sizeof(PORT_DATA_1);
    // The needed size is already set here, so a caller can ask with no buffer first and repeat the
    // call with one of the right size.
    if (!output || outputSize < sizeof(PORT_DATA_1))
        return answer(status, ERROR_INSUFFICIENT_BUFFER);
    // Filled here first and copied out only after success, so the caller's buffer stays untouched
    // when the port is gone.
    PORT_DATA_1 reply;
    LONG rc = platform::registry::transact(false, [&](Key& root) -> LONG {
        Key* k = root.find(tcpipPortPath(x.port));
        if (!k)
            return ERROR_UNKNOWN_PORT;  // removed since the handle was opened
        fillPortData(*k, x.port, reply);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return answer(status, static_cast<DWORD>(rc));
    std::memcpy(output, &reply, sizeof(reply));
    return answer(status, ERROR_SUCCESS);
}

}  // namespace

namespace platform::spooler {

// The return value says whether the name was meant for a port monitor, not whether it opened. True
// with a null handle means the name was recognised but refused, with the reason in *error. On
// false *error may have been set too, so look at the return value first.
bool openXcv(const std::wstring& given, HANDLE* handle, DWORD* error) {
    *handle = nullptr;
    std::wstring name = given;
    const bool server = name.compare(0, 2, L"\\\\") == 0;
    if (!stripServer(name)) {
        *error = ERROR_INVALID_PRINTER_NAME;
        // A name on another server counts as a port-monitor name only if it contains the prefix.
        // This search minds the case, unlike the comparison below.
        return server && name.find(kXcvPort) != std::wstring::npos;
    }
    if (!startsWithNoCase(name, kXcvPort))
        return false;
    auto obj = std::make_shared<XcvObject>();
    obj->port = name.substr(std::wcslen(kXcvPort));
    LONG rc = platform::registry::transact(false, [&](Key& root) -> LONG {
        if (obj->port.empty())
            return ERROR_UNKNOWN_PORT;
        // The TCP/IP key is tried first, so a port that is also in the general list still gets the
        // tcpip monitor. In the list only the value's presence counts, not its data.
        if (root.find(tcpipPortPath(obj->port))) {
            obj->monitor = Monitor::tcpip;
            return ERROR_SUCCESS;
        }
        Key* list = root.find(portListPath());
        return list && list->value(obj->port) ? ERROR_SUCCESS : ERROR_UNKNOWN_PORT;
    });
    if (rc != ERROR_SUCCESS) {
        *error = static_cast<DWORD>(rc);
        return true;
    }
    *handle = platform::makeHandle(obj);
    return true;
}

// Goes by the type of the object behind the handle, so a printer handle gives false.
bool isXcvHandle(HANDLE handle) {
    return platform::lookupHandleAs<XcvObject>(handle) != nullptr;
}

}  // namespace platform::spooler

extern "C" BOOL XcvDataW(HANDLE xcv, LPCWSTR dataName, PBYTE inputData, DWORD inputSize,
                         PBYTE outputData, DWORD outputSize, PDWORD outputNeeded, PDWORD status) {
    auto x = platform::lookupHandleAs<XcvObject>(xcv);
    if (!x) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!dataName || !outputNeeded || !status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::faults::Fault fault;
    // Comes after the handle and pointer checks, so bad calls get their own errors and don't reach
    // an armed fault. The port name is passed along with the call's name.
    if (platform::faults::hit("XcvDataW", x->port, &fault)) {
        SetLastError(fault.error);
        return FALSE;
    }
    *outputNeeded = 0;
    // Command names are compared with case, unlike the prefix and server in openXcv. Any other
    // command is answered with a status and a needed size of 0.
    if (std::wstring(dataName) == L"GetConfigInfo")
        return getConfigInfo(*x, inputData, inputSize, outputData, outputSize, outputNeeded,
                             status);
    return answer(status, ERROR_INVALID_PARAMETER);
}
