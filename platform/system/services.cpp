// The service control manager over the machine's list of services. What a stop or a start
// changed is kept in the machine setting "ServiceStates" ("Name:state:due tick;..."), so every
// process of the machine sees it; a state is pending until its due tick on the machine's clock.
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/handle.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/system/records.h"
#include "platform/system/services.h"
#include "platform/text/codepage.h"

namespace {

using namespace platform;

// Used as a delay and as a due tick. Ticks count up from zero, so it cannot be mistaken for a real
// one.
constexpr long long kNever = -1;

// How a service answers, from the machine setting "Service.<name>".
struct Script {
    long long stopMs = 0;  // kNever: it never stops
    // How long a start stays pending, in milliseconds; recordChange takes kNever here too.
    long long startMs = 0;
    DWORD stopHint = 0;
    DWORD startHint = 0;
    // Makes a stop request fail with this code. Only ERROR_BROKEN_PIPE still lets the stop be
    // recorded.
    DWORD controlError = 0;
    // Makes a start fail with this code, with no state changed.
    DWORD startError = 0;
    DWORD exitCode = 0;  // reported while it starts
};

// One service as it stood when machineServices read the settings. Changing this copy changes
// nothing on the machine; recordChange does that.
struct Service {
    std::string name;
    std::string display;
    DWORD state;
    std::vector<std::string> dependencies;
    Script script;
};

// Empty parts are dropped, so "a,,b" gives two names.
std::vector<std::string> splitNarrow(const std::wstring& text, wchar_t separator) {
    std::vector<std::string> out;
    std::wstringstream list(text);
    std::wstring item;
    while (std::getline(list, item, separator))
        if (!item.empty())
            out.push_back(wideToMultiByte(item));
    return out;
}

// Text without a leading number, or with one out of range, reads as 0, so a malformed setting
// never throws. Trailing characters are ignored: "12x" gives 12.
long long numberOf(const std::string& text) {
    try {
        return std::stoll(text);
    } catch (...) {
        return 0;
    }
}

// The setting is a list such as "stopMs=2000,stopHint=500". Items without '=' and unknown keys are
// skipped, keys not given keep their defaults, and the last of a repeated key counts.
Script scriptOf(const std::string& name) {
    Script script;
    for (const std::string& item :
         splitNarrow(machineSetting(L"Service." + multiByteToWide(name)), L',')) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = item.substr(0, eq);
        const long long value = numberOf(item.substr(eq + 1));
        const DWORD word = static_cast<DWORD>(value);
        if (key == "stopMs")
            script.stopMs = value;
        else if (key == "startMs")
            script.startMs = value;
        else if (key == "stopHint")
            script.stopHint = word;
        else if (key == "startHint")
            script.startHint = word;
        else if (key == "controlError")
            script.controlError = word;
        else if (key == "startError")
            script.startError = word;
        else if (key == "exitCode")
            script.exitCode = word;
    }
    return script;
}

// One entry of "ServiceStates": the service reaches the target state at the due tick and is
// pending until then.
struct Change {
    std::string name;
    DWORD target;
    long long due;
};

// "Spooler:1:12000" reads as Spooler going to state 1, SERVICE_STOPPED, at tick 12000. Missing
// numbers read as 0.
std::vector<Change> changes() {
    std::vector<Change> out;
    for (const auto& r : settingRecords(machineSetting(L"ServiceStates", L""), 3))
        out.push_back({wideToMultiByte(r[0]), static_cast<DWORD>(numberOf(wideToMultiByte(r[1]))),
                       numberOf(wideToMultiByte(r[2]))});
    return out;
}

// Rewrites the whole setting with the new change at its end. A stop of Spooler at tick 10000 that
// takes 2000 ms is written as "Spooler:1:12000;".
void recordChange(const std::string& name, DWORD target, long long afterMs) {
    std::vector<Change> list = changes();
    // Keeps one entry for each name. currentState takes the first match, so an older entry left in
    // place would hide the new one.
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Change& c) { return c.name == name; }),
        list.end());
    const long long now = static_cast<long long>(GetTickCount64());
    list.push_back({name, target, afterMs == kNever ? kNever : now + afterMs});
    std::wstring text;
    for (const Change& c : list)
        text += multiByteToWide(c.name) + L":" + std::to_wstring(c.target) + L":" +
                std::to_wstring(c.due) + L";";
    setMachineSetting(L"ServiceStates", text);
}

// The state now: a change is pending until it is due.
DWORD currentState(const std::string& name, DWORD initial) {
    const long long now = static_cast<long long>(GetTickCount64());
    for (const Change& c : changes()) {
        if (c.name != name)
            continue;
        // Nothing runs in the background; the state follows from the clock at each read. An entry
        // due at 12000 is pending at 11999 and done from 12000 on. kNever has to be ruled out
        // first, since any tick is greater than -1.
        if (c.due != kNever && now >= c.due)
            return c.target;
        // Any target other than stopped counts as a start.
        return c.target == SERVICE_STOPPED ? SERVICE_STOP_PENDING : SERVICE_START_PENDING;
    }
    return initial;
}

// Entries "Name|Display name|state|dependencies" ("," between the names it depends on).
std::vector<Service> machineServices() {
    // The spooler is there without any setting and runs unless "ServiceStates" says otherwise. It
    // stands first, so find returns it before a configured service of the same name.
    std::vector<Service> services = {{"Spooler", "Print Spooler", SERVICE_RUNNING, {}, {}}};
    std::wstringstream list(machineSetting(L"Services", L""));
    std::wstring item;
    while (std::getline(list, item, L';')) {
        std::wstringstream fields(item);
        std::wstring name, display, state, dependencies;
        std::getline(fields, name, L'|');
        std::getline(fields, display, L'|');
        std::getline(fields, state, L'|');
        std::getline(fields, dependencies, L'|');
        if (name.empty())
            continue;
        // An empty or unreadable state gives 0, which is no service state, and is taken as stopped
        // below. "Backup|Backup Agent|4|Spooler" is a running service that depends on the spooler.
        const DWORD number = static_cast<DWORD>(std::wcstoul(state.c_str(), nullptr, 10));
        services.push_back({wideToMultiByte(name),
                            wideToMultiByte(display),
                            number ? number : SERVICE_STOPPED,
                            splitNarrow(dependencies, L','),
                            {}});
    }
    // The state read so far is only the initial one; a recorded change overrides it. This pass
    // comes after the list is complete so that the built-in spooler is covered too.
    for (Service& s : services) {
        s.state = currentState(s.name, s.state);
        s.script = scriptOf(s.name);
    }
    return services;
}

// Names match without regard to case. The result points into the given vector and is valid only as
// long as that vector is neither changed nor destroyed.
const Service* find(const std::vector<Service>& services, const std::string& name) {
    for (const Service& s : services)
        if (equalsNoCase(multiByteToWide(s.name), multiByteToWide(name)))
            return &s;
    return nullptr;
}

// Looks at direct dependencies only; collectDependents follows the chain.
bool dependsOn(const Service& s, const std::string& name) {
    for (const std::string& d : s.dependencies)
        if (equalsNoCase(multiByteToWide(d), multiByteToWide(name)))
            return true;
    return false;
}

// The services that depend on one, directly or not, each after those that depend on it: the
// order in which they can be stopped. A dependency cycle of the setting is followed once.
void collectDependents(const std::vector<Service>& services, const std::string& name,
                       std::vector<const Service*>& out, std::vector<std::string>& visiting) {
    // A name already entered is not followed again, which ends the recursion when dependencies
    // form a cycle.
    if (std::find(visiting.begin(), visiting.end(), name) != visiting.end())
        return;
    visiting.push_back(name);
    for (const Service& s : services) {
        if (!dependsOn(s, name) || std::find(out.begin(), out.end(), &s) != out.end())
            continue;
        // Going deeper before adding the service itself gives the stop order. If C depends on B
        // and B on A, asking for A gives C, then B.
        collectDependents(services, s.name, out, visiting);
        // Checked again because in a cycle the recursion may already have added this service.
        if (std::find(out.begin(), out.end(), &s) == out.end())
            out.push_back(&s);
    }
}

// The pointers refer to elements of the given vector, so the caller must keep it unchanged while
// using them.
std::vector<const Service*> dependentsOf(const std::vector<Service>& services,
                                         const std::string& name) {
    std::vector<const Service*> out;
    std::vector<std::string> visiting;
    collectDependents(services, name, out, visiting);
    return out;
}

// What a manager handle refers to. It holds no list of services; each call reads the settings
// again.
class ManagerObject : public KernelObject {
  public:
    // The rights asked for at opening, which EnumServicesStatusA checks.
    DWORD access = 0;
};

// What a service handle refers to. It keeps the name alone, so changes made through other handles
// or by other processes show up at the next call.
class ServiceObject : public KernelObject {
  public:
    std::string name;
};

// Wait hint and checkpoint are filled in only for pending states, and the exit code only while
// starting; elsewhere they stay zero. A stop is announced as accepted only while the service runs.
SERVICE_STATUS statusOf(const Service& service) {
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = service.state;
    status.dwControlsAccepted = service.state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    if (service.state == SERVICE_STOP_PENDING) {
        status.dwWaitHint = service.script.stopHint;
        status.dwCheckPoint = 1;
    } else if (service.state == SERVICE_START_PENDING) {
        status.dwWaitHint = service.script.startHint;
        status.dwCheckPoint = 1;
        status.dwWin32ExitCode = service.script.exitCode;
    }
    return status;
}

// Pending states count as active, so a service that is still stopping is listed with the active
// ones. Both flags together match every state.
bool stateMatches(DWORD wanted, DWORD state) {
    const bool active = state != SERVICE_STOPPED;
    return ((wanted & SERVICE_ACTIVE) && active) || ((wanted & SERVICE_INACTIVE) && !active);
}

// Lets a BOOL function set the last error and return in one statement; functions that return a
// handle set the error themselves.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The service a handle names, read afresh; null (with the last error) when there is none.
bool serviceOf(SC_HANDLE handle, std::vector<Service>& services, const Service*& service) {
    auto s = lookupHandleAs<ServiceObject>(reinterpret_cast<HANDLE>(handle));
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The service found points into the caller's vector, so the caller must not refill that vector
    // while it still uses the pointer.
    services = machineServices();
    service = find(services, s->name);
    if (!service) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return false;
    }
    return true;
}

// Service records at the buffer's start, their names packed from its end.
BOOL packStatuses(const std::vector<const Service*>& listed, LPENUM_SERVICE_STATUSA services,
                  DWORD bufferSize, LPDWORD bytesNeeded, LPDWORD servicesReturned, size_t& next) {
    BYTE* base = reinterpret_cast<BYTE*>(services);
    // Both are offsets from the buffer's start. Records grow up from 0 and strings grow down from
    // bufferSize; the space between them is free.
    size_t recordsEnd = 0, stringsStart = bufferSize;
    DWORD returned = 0;
    for (; next < listed.size(); ++next) {
        const Service& s = *listed[next];
        // Both names with their terminators: "Spooler" and "Print Spooler" take 8 + 14 = 22 bytes.
        const size_t strings = s.name.size() + 1 + s.display.size() + 1;
        // Stops at the first service that does not fit whole, before writing any of it. With a
        // size of 0 it stops at once, so a null buffer is never touched.
        if (recordsEnd + sizeof(ENUM_SERVICE_STATUSA) + strings > stringsStart)
            break;
        stringsStart -= strings;
        char* name = reinterpret_cast<char*>(base + stringsStart);
        std::memcpy(name, s.name.c_str(), s.name.size() + 1);
        char* display = name + s.name.size() + 1;
        std::memcpy(display, s.display.c_str(), s.display.size() + 1);
        ENUM_SERVICE_STATUSA record;
        record.lpServiceName = name;
        record.lpDisplayName = display;
        record.ServiceStatus = statusOf(s);
        std::memcpy(base + recordsEnd, &record, sizeof record);
        recordsEnd += sizeof record;
        ++returned;
    }
    *servicesReturned = returned;
    // Counts only the services not written, from next on; it is 0 when everything fitted.
    size_t rest = 0;
    for (size_t i = next; i < listed.size(); ++i)
        rest +=
            sizeof(ENUM_SERVICE_STATUSA) + listed[i]->name.size() + listed[i]->display.size() + 2;
    *bytesNeeded = static_cast<DWORD>(rest);
    if (next < listed.size())
        return fail(ERROR_MORE_DATA);
    return TRUE;
}

}  // namespace

namespace platform {

// Reads the recorded change alone, without building the service list, and so must assume the same
// initial state as machineServices. A spooler that is still starting or stopping does not count as
// running.
bool spoolerRunning() {
    return currentState("Spooler", SERVICE_RUNNING) == SERVICE_RUNNING;
}

}  // namespace platform

extern "C" SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR, DWORD desiredAccess) {
    // A null or empty name means this machine; any other is refused.
    if (machineName && *machineName) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto manager = std::make_shared<ManagerObject>();
    manager->access = desiredAccess;
    return reinterpret_cast<SC_HANDLE>(makeHandle(manager));
}

extern "C" BOOL EnumServicesStatusA(SC_HANDLE manager, DWORD serviceType, DWORD serviceState,
                                    LPENUM_SERVICE_STATUSA services, DWORD bufferSize,
                                    LPDWORD bytesNeeded, LPDWORD servicesReturned,
                                    LPDWORD resumeHandle) {
    auto m = lookupHandleAs<ManagerObject>(reinterpret_cast<HANDLE>(manager));
    if (!m)
        return fail(ERROR_INVALID_HANDLE);
    if (!(m->access & SC_MANAGER_ENUMERATE_SERVICE))
        return fail(ERROR_ACCESS_DENIED);
    // A null buffer is allowed with size 0, which is how a caller asks for the size needed.
    if (!bytesNeeded || !servicesReturned || (!services && bufferSize > 0))
        return fail(ERROR_INVALID_PARAMETER);
    const std::vector<Service> all = machineServices();
    std::vector<const Service*> listed;
    // Each service is reported as a process of its own, so a request without that type lists none.
    if (serviceType & SERVICE_WIN32_OWN_PROCESS) {
        for (const Service& s : all)
            if (stateMatches(serviceState, s.state))
                listed.push_back(&s);
    }
    // The resume handle is an index into the filtered list, which is built anew on each call. An
    // index at or past the end returns no services and succeeds.
    size_t next = resumeHandle ? *resumeHandle : 0;
    const BOOL done =
        packStatuses(listed, services, bufferSize, bytesNeeded, servicesReturned, next);
    // Goes back to 0 after the last service, so that the next enumeration starts over.
    if (resumeHandle)
        *resumeHandle = done ? 0 : static_cast<DWORD>(next);
    return done;
}

extern "C" BOOL EnumDependentServicesA(SC_HANDLE service, DWORD serviceState,
                                       LPENUM_SERVICE_STATUSA services, DWORD bufferSize,
                                       LPDWORD bytesNeeded, LPDWORD servicesReturned) {
    std::vector<Service> all;
    const Service* s = nullptr;
    if (!serviceOf(service, all, s))
        return FALSE;
    if (!bytesNeeded || !servicesReturned || (!services && bufferSize > 0))
        return fail(ERROR_INVALID_PARAMETER);
    std::vector<const Service*> listed;
    // Filtering keeps the order of dependentsOf, so a caller can stop the services in the order
    // listed.
    for (const Service* d : dependentsOf(all, s->name))
        if (stateMatches(serviceState, d->state))
            listed.push_back(d);
    size_t next = 0;
    if (!packStatuses(listed, services, bufferSize, bytesNeeded, servicesReturned, next)) {
        // All or nothing: the size asked for is the whole list's.
        size_t none = 0;
        // The first pass counted only what was left over. If one of three services fitted, it
        // reported the size of two; this pass, with no buffer, reports all three.
        packStatuses(listed, nullptr, 0, bytesNeeded, servicesReturned, none);
        *servicesReturned = 0;
        return fail(ERROR_MORE_DATA);
    }
    return TRUE;
}

extern "C" SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR serviceName, DWORD) {
    if (!lookupHandleAs<ManagerObject>(reinterpret_cast<HANDLE>(manager))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!serviceName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::vector<Service> all = machineServices();
    if (const Service* s = find(all, serviceName)) {
        auto service = std::make_shared<ServiceObject>();
        // Keeps the name as the list spells it, not as the caller typed it: opening "spooler"
        // stores "Spooler". Recorded changes are compared with exact case.
        service->name = s->name;
        return reinterpret_cast<SC_HANDLE>(makeHandle(service));
    }
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
}

// A caller waiting for a stop or start can poll this, since each call works out the state from the
// clock again.
extern "C" BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS serviceStatus) {
    std::vector<Service> all;
    const Service* s = nullptr;
    if (!serviceOf(service, all, s))
        return FALSE;
    if (!serviceStatus)
        return fail(ERROR_INVALID_PARAMETER);
    *serviceStatus = statusOf(*s);
    return TRUE;
}

extern "C" BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS serviceStatus) {
    std::vector<Service> all;
    const Service* s = nullptr;
    if (!serviceOf(service, all, s))
        return FALSE;
    // Checked before anything is recorded, so a call refused here leaves the service as it was.
    if (!serviceStatus)
        return fail(ERROR_INVALID_PARAMETER);
    if (control == SERVICE_CONTROL_INTERROGATE) {
        *serviceStatus = statusOf(*s);
        return TRUE;
    }
    if (control != SERVICE_CONTROL_STOP)
        return fail(ERROR_INVALID_SERVICE_CONTROL);
    if (s->state == SERVICE_STOPPED)
        return fail(ERROR_SERVICE_NOT_ACTIVE);
    // Indirect dependents count too, and one with its stop still pending blocks the request until
    // it is due.
    for (const Service* d : dependentsOf(all, s->name))
        if (d->state != SERVICE_STOPPED)
            return fail(ERROR_DEPENDENT_SERVICES_RUNNING);
    // Name and script are copied because all is filled again below, after which s would point to
    // destroyed elements.
    const std::string name = s->name;
    const Script script = s->script;
    // These errors refuse the request outright, so they must return before the change is recorded.
    if (script.controlError && script.controlError != ERROR_BROKEN_PIPE)
        return fail(script.controlError);
    recordChange(name, SERVICE_STOPPED, script.stopMs);
    // A service that ends while it answers breaks the caller's pipe: it stops all the same.
    if (script.controlError)
        return fail(script.controlError);
    // Read again so that the status shows the new change: stop pending, or already stopped when
    // stopMs is 0.
    all = machineServices();
    *serviceStatus = statusOf(*find(all, name));
    return TRUE;
}

extern "C" BOOL StartServiceA(SC_HANDLE service, DWORD, LPCSTR*) {
    std::vector<Service> all;
    const Service* s = nullptr;
    if (!serviceOf(service, all, s))
        return FALSE;
    // A service that is starting or stopping is refused as well, not only a running one.
    if (s->state != SERVICE_STOPPED)
        return fail(ERROR_SERVICE_ALREADY_RUNNING);
    if (s->script.startError)
        return fail(s->script.startError);
    // What it depends on starts first, as the service control manager does.
    for (const std::string& dependency : s->dependencies) {
        const Service* d = find(all, dependency);
        // A name that is not in the list is passed over. The delay of 0 makes the dependency
        // running at once, whatever start time its own script gives.
        if (d && d->state == SERVICE_STOPPED)
            recordChange(d->name, SERVICE_RUNNING, 0);
    }
    // With a startMs above 0 the call returns while the service is still start pending.
    recordChange(s->name, SERVICE_RUNNING, s->script.startMs);
    return TRUE;
}

extern "C" BOOL QueryServiceConfigA(SC_HANDLE service, LPQUERY_SERVICE_CONFIGA config,
                                    DWORD bufferSize, LPDWORD bytesNeeded) {
    std::vector<Service> all;
    const Service* s = nullptr;
    if (!serviceOf(service, all, s))
        return FALSE;
    if (!bytesNeeded)
        return fail(ERROR_INVALID_PARAMETER);
    std::string dependencies;
    // Each name ends in a null and one more ends the list, so no dependencies give a single null.
    for (const std::string& d : s->dependencies)
        dependencies += d + '\0';
    dependencies += '\0';
    const std::string binary = "C:\\Windows\\System32\\" + s->name + ".exe";
    const std::string account = "LocalSystem";
    // The record, then binary path, load order group, dependencies, account and display name.
    const std::string texts =
        binary + '\0' + '\0' + dependencies + account + '\0' + s->display + '\0';
    *bytesNeeded = static_cast<DWORD>(sizeof(QUERY_SERVICE_CONFIGA) + texts.size());
    // The size is already set, so a first call with no buffer fails but tells the caller how much
    // to allocate.
    if (!config || bufferSize < *bytesNeeded)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    // The strings follow the record in the caller's own buffer, and the record's pointers are
    // valid as long as that buffer is.
    char* strings = reinterpret_cast<char*>(config + 1);
    std::memcpy(strings, texts.data(), texts.size());
    QUERY_SERVICE_CONFIGA record = {};
    record.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    record.dwStartType = SERVICE_AUTO_START;
    record.dwErrorControl = SERVICE_ERROR_NORMAL;
    record.lpBinaryPathName = strings;
    // These offsets must follow the order in which texts was joined. For the spooler without
    // dependencies the path has 31 characters, so the empty load order group is at 32, the
    // dependencies at 33, the account at 34 and the display name at 46.
    record.lpLoadOrderGroup = strings + binary.size() + 1;
    record.lpDependencies = record.lpLoadOrderGroup + 1;
    record.lpServiceStartName = record.lpDependencies + dependencies.size();
    record.lpDisplayName = record.lpServiceStartName + account.size() + 1;
    *config = record;
    return TRUE;
}

extern "C" BOOL CloseServiceHandle(SC_HANDLE object) {
    HANDLE handle = reinterpret_cast<HANDLE>(object);
    // Only manager and service handles are closed here; a handle of another kind is refused and
    // stays open.
    if (!lookupHandleAs<ManagerObject>(handle) && !lookupHandleAs<ServiceObject>(handle))
        return fail(ERROR_INVALID_HANDLE);
    return CloseHandle(handle);
}
