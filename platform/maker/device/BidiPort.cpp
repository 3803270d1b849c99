/*
 * Opens ports to the printers of the scenario and answers questions about them through a table of
 * function pointers. A caller fills the table with initializeBidiApi, gets a port from openPort,
 * asks request for the configuration function and passes that second handle to getData. The values
 * come from the device description copied into the port when it was opened, unless the scenario
 * supplies its own bytes. Open ports sit in one set guarded by a mutex, and handles are looked up
 * there before use. Failures in the table's functions leave a code that lastError returns.
 */
#include "platform/maker/device/BidiPort.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/maker/device/DeviceDescription.h"
#include "platform/maker/device/DeviceScenario.h"

namespace maker {

namespace {

constexpr DWORD kInvalidHandle = 6;
constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kNotSupported = 50;

struct Port {
    PrinterScenario printer;
    // The configuration function; its handle is the address of this member.
    int function = 0;
};

std::mutex gLock;
std::set<const void*> gPorts;
// Kept per thread, so a failure on one thread does not change what another reads. Success does not
// reset it, so it means something only right after a failed call.
thread_local DWORD tLastError = 0;

// Looks the address up before it is used as a Port, so an unknown or closed handle gives null and
// is not dereferenced.
Port* livePort(HANDLE handle) {
    std::lock_guard<std::mutex> guard(gLock);
    return gPorts.count(handle) ? static_cast<Port*>(handle) : nullptr;
}

// A function handle points inside its port, so it cannot be looked up in the set directly; the
// open ports are scanned for the one whose member has this address. Closing the port therefore
// ends its function handle too.
Port* portOfFunction(HANDLE function) {
    std::lock_guard<std::mutex> guard(gLock);
    for (const void* p : gPorts) {
        Port* port = static_cast<Port*>(const_cast<void*>(p));
        if (&port->function == function)
            return port;
    }
    return nullptr;
}

// A port entry the scenario makes fail: sets the last error.
bool failsByScenario(const Port* port, const char* entry, const std::string& detail = "") {
    // The detail narrows the answer to one case; getData passes the value identifier as text, such
    // as "11".
    if (std::optional<uint32_t> code = scenarioAnswer(port->printer.portErrors, entry, detail)) {
        tLastError = *code;
        return true;
    }
    return false;
}

// Characters from 0x80 up become '?', so a printer is found only by a name that matches after this
// change. Null gives an empty string.
std::string narrow(LPCWSTR text) {
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

// Four bytes per value in the machine's own byte order; getData relies on this width when it turns
// bytes back into a count.
void appendInts(std::vector<BYTE>& data, const std::vector<uint32_t>& values) {
    for (uint32_t v : values) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&v);
        data.insert(data.end(), p, p + sizeof v);
    }
}

// "A" and "BC" become A, NUL, B, C, NUL, NUL. An empty list is still one NUL.
void appendTexts(std::vector<BYTE>& data, const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
        data.insert(data.end(), t.begin(), t.end());
        data.push_back(0);
    }
    data.push_back(0);
}

// The custom media types: the description's media types that have a base.
struct CustomTypes {
    // Parallel lists: the same index in all four belongs to the same media type, so they must be
    // filled together.
    std::vector<uint32_t> codes, baseCodes, charsets;
    std::vector<std::string> names;
};

CustomTypes customTypesOf(const Json::Value& types) {
    CustomTypes out;
    if (!types.isArray())
        return out;
    for (const Json::Value& t : types) {
        const uint32_t base = t.get("base", 0).asUInt();
        // A base is a position in the media type list counted from 1: base 2 takes the code of
        // types[1]. Zero means no base, and a position past the end is skipped, which keeps the
        // index below in range.
        if (base == 0 || base > types.size())
            continue;
        const uint32_t charset = t.get("charset", 3).asUInt();
        out.codes.push_back(t.get("code", 0).asUInt());
        out.baseCodes.push_back(types[base - 1].get("code", 0).asUInt());
        out.charsets.push_back(charset);
        out.names.push_back(deviceBytes(t.get("name", "").asString(), charset));
    }
    return out;
}

std::vector<uint32_t> trayField(const Json::Value& trays, const char* field) {
    std::vector<uint32_t> values;
    if (trays.isArray()) {
        for (const Json::Value& t : trays)
            values.push_back(t.get(field, 0).asUInt());
    }
    return values;
}

// The bytes of one value; false for an identifier the device does not know.
bool valueData(const Json::Value& d, DWORD id, std::vector<BYTE>& data, bool& ints) {
    // Tells getData whether to return a count of 32-bit values or of bytes. The identifiers are
    // split over two switches so that the flag is set once for each group.
    ints = true;
    const Json::Value& trays = d["trays"];
    switch (id) {
        case 1:
            appendInts(data, trayField(trays, "code"));
            return true;
        case 2:
            appendInts(data, numbersOf(d["localOptions"]));
            return true;
        case 3:
            appendInts(data, numbersOf(d["features"]));
            return true;
        // For example, 536870912 bytes are reported as 524288.
        case 11:
            // Kilobytes in 32 bits hold 4 TiB: a larger memory reads as the largest count.
            appendInts(
                data,
                {static_cast<uint32_t>(std::min<uint64_t>(memoryBytesOf(d) / 1024, 0xFFFFFFFFu))});
            return true;
        case 20:
            appendInts(data, trayField(trays, "paperCode"));
            return true;
        case 21:
            appendInts(data, trayField(trays, "mediaTypeCode"));
            return true;
        case 23:
            appendInts(data, trayField(trays, "flags"));
            return true;
        case 80:
            appendInts(data, customTypesOf(d["mediaTypes"]).codes);
            return true;
        case 81:
            appendInts(data, customTypesOf(d["mediaTypes"]).baseCodes);
            return true;
        case 83:
            appendInts(data, customTypesOf(d["mediaTypes"]).charsets);
            return true;
        default:
            break;
    }
    ints = false;
    switch (id) {
        case 82:
            appendTexts(data, customTypesOf(d["mediaTypes"]).names);
            return true;
        case 300:
            data.push_back(d.get("securePrint", false).asBool() ? 1 : 0);
            return true;
        case 304:
        case 306: {
            std::vector<std::string> names;
            // Both identifiers walk the same plug-ins in the same order, so state n belongs to
            // name n. A state is cut to its low eight bits.
            for (const Json::Value& p : d["plugins"]) {
                names.push_back(p.get("name", "").asString());
                if (id == 306)
                    data.push_back(static_cast<BYTE>(p.get("status", 0).asUInt()));
            }
            if (id == 304)
                appendTexts(data, names);
            return true;
        }
        default:
            return false;
    }
}

BOOL closePort(HANDLE handle) {
    {
        std::lock_guard<std::mutex> guard(gLock);
        // Erasing under the lock lets just one caller win: a second close of the same handle finds
        // nothing and fails instead of deleting twice.
        if (!gPorts.erase(handle)) {
            tLastError = kInvalidHandle;
            return FALSE;
        }
    }
    delete static_cast<Port*>(handle);
    return TRUE;
}

BOOL request(HANDLE handle, HANDLE* function, DWORD functionId, DWORD* result) {
    Port* port = livePort(handle);
    if (!port || !function) {
        tLastError = port ? kInvalidParameter : kInvalidHandle;
        return FALSE;
    }
    if (failsByScenario(port, "request"))
        return FALSE;
    if (functionId != kBidiConfigurationFunction) {
        tLastError = kNotSupported;
        return FALSE;
    }
    *function = &port->function;
    // The result is optional, while the function pointer is required.
    if (result)
        *result = 0;
    return TRUE;
}

BOOL modelName(HANDLE handle, DWORD, LPWSTR name, DWORD size) {
    Port* port = livePort(handle);
    if (!port || !name || size == 0) {
        tLastError = port ? kInvalidParameter : kInvalidHandle;
        return FALSE;
    }
    if (failsByScenario(port, "modelName"))
        return FALSE;
    const std::string model = port->printer.device.get("modelName", "").asString();
    // The size counts characters including the NUL: "QIVS 4536" has 9 characters and needs a size
    // of 10.
    if (model.size() + 1 > size) {
        tLastError = 122;  // insufficient buffer
        return FALSE;
    }
    // Runs to i == size so that the NUL is copied too. The cast to unsigned char keeps bytes from
    // 0x80 up from being sign-extended when widened.
    for (size_t i = 0; i <= model.size(); ++i)
        name[i] = static_cast<unsigned char>(model.c_str()[i]);
    return TRUE;
}

LONG getData(HANDLE function, DWORD valueId, void* buffer, DWORD size, DWORD* sizeOut) {
    Port* port = portOfFunction(function);
    if (!port) {
        tLastError = kInvalidHandle;
        return -1;
    }
    if (failsByScenario(port, "data", std::to_string(valueId)))
        return -1;
    std::vector<BYTE> data;
    bool ints = false;
    const Json::Value& raw = port->printer.port["values"][std::to_string(valueId)];
    // Scenario bytes win over the description, even for identifiers valueData does not know. The
    // ints flag stays false, so their length is returned in bytes.
    if (raw.isString()) {
        // The scenario's own bytes for this value.
        const std::string bytes = raw.asString();
        data.assign(bytes.begin(), bytes.end());
    } else if (!valueData(port->printer.device, valueId, data, ints)) {
        tLastError = kNotSupported;
        return -1;
    }
    // Set before the buffer is checked, so a caller can pass a null buffer, or one that is too
    // small, and learn the size needed.
    if (sizeOut)
        *sizeOut = static_cast<DWORD>(data.size());
    if (!buffer)
        return 0;
    if (size < data.size()) {
        tLastError = 122;
        return -1;
    }
    if (!data.empty())
        std::memcpy(buffer, data.data(), data.size());
    // Three tray codes fill 12 bytes and return 3; the secure printing flag returns 1.
    return ints ? static_cast<LONG>(data.size() / 4) : static_cast<LONG>(data.size());
}

DWORD lastError() {
    return tLastError;
}

}  // namespace

BOOL initializeBidiApi(void* entries) {
    if (!entries)
        return FALSE;
    // Zeroed first, so an entry not assigned below is null. The whole table is copied, so the
    // caller's memory must hold a full VelmoBidiApi_S.
    VelmoBidiApi_S table{};
    table.closePort = closePort;
    table.request = request;
    table.modelName = modelName;
    table.getData = getData;
    table.lastError = lastError;
    std::memcpy(entries, &table, sizeof table);
    return TRUE;
}

BOOL openPort(LPCWSTR printerName, HANDLE* port, DWORD* status, LPCWSTR community) {
    (void)community;
    if (!printerName || !port || !status)
        return FALSE;
    std::optional<PrinterScenario> printer =
        DeviceScenario::load().printerByName(narrow(printerName));
    if (!printer || !printer->port.isObject())
        return FALSE;
    const BOOL result = printer->port.get("result", 1).asInt();
    *status = printer->port.get("status", 0).asUInt();
    // A scenario can refuse the port: the status is already written, the configured result is
    // returned as it is and no port is created.
    if (result != 1)
        return result;
    // The port owns its copy of the printer's scenario until closePort deletes it.
    auto* p = new Port{std::move(*printer)};
    std::lock_guard<std::mutex> guard(gLock);
    gPorts.insert(p);
    *port = p;
    return TRUE;
}

}  // namespace maker
