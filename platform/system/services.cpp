// The service control manager over the machine's list of services.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/handle.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/text/codepage.h"

namespace {

using namespace platform;

struct Service {
    std::string name;
    std::string display;
    DWORD state;
};

std::vector<Service> machineServices() {
    std::vector<Service> services = {{"Spooler", "Print Spooler", SERVICE_RUNNING}};
    std::wstringstream list(machineSetting(L"Services", L""));
    std::wstring item;
    while (std::getline(list, item, L';')) {
        std::wstringstream fields(item);
        std::wstring name, display, state;
        std::getline(fields, name, L'|');
        std::getline(fields, display, L'|');
        std::getline(fields, state, L'|');
        if (name.empty())
            continue;
        const DWORD number = static_cast<DWORD>(std::wcstoul(state.c_str(), nullptr, 10));
        services.push_back(
            {wideToMultiByte(name), wideToMultiByte(display), number ? number : SERVICE_STOPPED});
    }
    return services;
}

class ManagerObject : public KernelObject {
  public:
    DWORD access = 0;
};

class ServiceObject : public KernelObject {
  public:
    std::string name;
};

SERVICE_STATUS statusOf(const Service& service) {
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = service.state;
    status.dwControlsAccepted = service.state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    return status;
}

bool stateMatches(DWORD wanted, DWORD state) {
    const bool active = state != SERVICE_STOPPED;
    return ((wanted & SERVICE_ACTIVE) && active) || ((wanted & SERVICE_INACTIVE) && !active);
}

}  // namespace

extern "C" SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR, DWORD desiredAccess) {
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
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(m->access & SC_MANAGER_ENUMERATE_SERVICE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!bytesNeeded || !servicesReturned || (!services && bufferSize > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<Service> listed;
    if (serviceType & SERVICE_WIN32_OWN_PROCESS) {
        for (const Service& s : machineServices())
            if (stateMatches(serviceState, s.state))
                listed.push_back(s);
    }
    size_t next = resumeHandle ? *resumeHandle : 0;
    BYTE* base = reinterpret_cast<BYTE*>(services);
    size_t recordsEnd = 0, stringsStart = bufferSize;
    DWORD returned = 0;
    for (; next < listed.size(); ++next) {
        const Service& s = listed[next];
        const size_t strings = s.name.size() + 1 + s.display.size() + 1;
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
    if (next < listed.size()) {
        size_t rest = 0;
        for (size_t i = next; i < listed.size(); ++i)
            rest +=
                sizeof(ENUM_SERVICE_STATUSA) + listed[i].name.size() + listed[i].display.size() + 2;
        *bytesNeeded = static_cast<DWORD>(rest);
        if (resumeHandle)
            *resumeHandle = static_cast<DWORD>(next);
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    *bytesNeeded = 0;
    if (resumeHandle)
        *resumeHandle = 0;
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
    for (const Service& s : machineServices()) {
        if (equalsNoCase(multiByteToWide(s.name), multiByteToWide(serviceName))) {
            auto service = std::make_shared<ServiceObject>();
            service->name = s.name;
            return reinterpret_cast<SC_HANDLE>(makeHandle(service));
        }
    }
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
}

extern "C" BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS serviceStatus) {
    auto s = lookupHandleAs<ServiceObject>(reinterpret_cast<HANDLE>(service));
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!serviceStatus) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const Service& known : machineServices()) {
        if (known.name == s->name) {
            *serviceStatus = statusOf(known);
            return TRUE;
        }
    }
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
}

extern "C" BOOL CloseServiceHandle(SC_HANDLE object) {
    HANDLE handle = reinterpret_cast<HANDLE>(object);
    if (!lookupHandleAs<ManagerObject>(handle) && !lookupHandleAs<ServiceObject>(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(handle);
}
