/*
 * Serves driver and printer facts from one of two sources, fixed once in create and afterwards
 * recognised by which member pointers are set. The getPrinterData readers test registry_ first and
 * document_ second, then hand over to the matching registry or offline reader. Offline, a scope
 * and name are first turned into a dotted path into the JSON document. Exceptions in the name,
 * path and offline readers are swallowed, so their callers see an empty or unchanged result
 * instead.
 */
#include "common/foundation/DriverInfo.h"

#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/WinSpool.h"

namespace {

const wchar_t kDriverDataKey[] = L"PrinterDriverData";
const wchar_t kOfflineFile[] = L".\\DriverInfo.json";

}  // namespace

// The owned parts start null, so create can delete a half-built object at any point.
DriverInfo::DriverInfo(CriticalSectionLock* lock, HMODULE module, PrinterHandle* printerHandle)
    : lock_(lock),
      module_(module),
      printerHandle_(printerHandle),
      winSpool_(nullptr),
      registry_(nullptr),
      document_(nullptr),
      storage_(nullptr) {}

// Only the four parts built in create are deleted; the lock, module and printer handle belong to
// the caller.
DriverInfo::~DriverInfo() {
    delete winSpool_;
    delete registry_;
    delete document_;
    delete storage_;
}

DriverInfo* DriverInfo::create(CriticalSectionLock* lock, HMODULE module,
                               PrinterHandle* printerHandle) {
    DriverInfo* info = nullptr;
    try {
        info = new DriverInfo(lock, module, printerHandle);
        if (printerHandle) {
            info->winSpool_ = WinSpool::create(printerHandle, lock);
            info->registry_ = new RegistryAccess(printerHandle, lock, kDriverDataKey);
        } else {
            // If no document comes back, the object is still returned: names are then empty and
            // the getPrinterData readers report false.
            info->storage_ = new StorageFileAccess();
            info->document_ = JsonHelper::createFromFile(info->storage_, kOfflineFile);
        }
        return info;
    } catch (...) {
        delete info;  // releases each part built so far
        return nullptr;
    }
}

std::wstring DriverInfo::getDriverName() {
    try {
        if (winSpool_)
            return WinSpool::driverNameOf(printerHandle_);
        if (document_)
            return JsonPath::getString(document_->root, L".drivername");
    } catch (...) {
    }
    // Reached both when neither source exists and when a lookup threw, so an empty name does not
    // tell the two apart.
    return std::wstring();
}

std::wstring DriverInfo::getPrinterName() {
    try {
        if (winSpool_)
            return WinSpool::printerNameOf(printerHandle_);
        if (document_)
            return JsonPath::getString(document_->root, L".printername");
    } catch (...) {
    }
    return std::wstring();
}

std::wstring DriverInfo::getModuleIniPath(const std::wstring& key, const std::wstring& section) {
    try {
        // Needs only the module, so it works the same online and offline.
        return ModuleIni::getPath(module_, key.c_str(), section.c_str());
    } catch (...) {
        return std::wstring();
    }
}

bool DriverInfo::isRegistryWritable() {
    try {
        // Tested by a real write, which leaves the value behind in the printer's data.
        if (registry_)
            return registry_->setDword(L"Registry_Writable", 1, L"ui_scope");
        return document_ != nullptr;
    } catch (...) {
        return false;
    }
}

bool DriverInfo::getRegistryDword(const std::wstring& name, DWORD& out, const std::wstring& scope) {
    // Offline registry_ is null, so this answers false and leaves out untouched.
    return registry_ && registry_->getDword(name, out, scope);
}

bool DriverInfo::getRegistryString(const std::wstring& name, std::wstring& out,
                                   const std::wstring& scope) {
    return registry_ && registry_->getString(name, out, scope);
}

bool DriverInfo::getRegistryStringList(const std::wstring& name, std::vector<std::wstring>& out,
                                       const std::wstring& scope) {
    return registry_ && registry_->getStringList(name, out, scope);
}

void DriverInfo::getOfflineDword(const std::wstring& path, DWORD& out) {
    if (!document_)
        return;
    try {
        // If the lookup throws, the assignment never happens and out keeps the caller's value;
        // getPrinterDataDword relies on this after setting it to 0.
        out = static_cast<DWORD>(JsonPath::getInt(document_->root, path));
    } catch (...) {
    }
}

void DriverInfo::getOfflineString(const std::wstring& path, std::wstring& out) {
    if (!document_)
        return;
    try {
        out = JsonPath::getString(document_->root, path);
    } catch (...) {
    }
}

void DriverInfo::getOfflineStringList(const std::wstring& path, std::vector<std::wstring>& out) {
    if (!document_)
        return;
    try {
        out = JsonPath::getStringArray(document_->root, path);
    } catch (...) {
    }
}

std::wstring DriverInfo::makeOfflinePath(const std::wstring& name, const std::wstring& scope) {
    // Lookups depend on this exact spelling, since it is the first step of each path built here.
    std::wstring path = L"registory";
    std::wstring part;
    // The added backslash closes the last part, which would otherwise be lost. Scope
    // "ui_scope\sub" with name "X" gives "registory.ui_scope.sub.X"; an empty scope gives
    // "registory.X".
    for (wchar_t c : scope + L"\\") {
        if (c == L'\\') {
            // Leading, trailing or doubled backslashes produce empty parts, which are skipped so
            // that no ".." enters the path.
            if (!part.empty())
                path += L"." + part;
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    return path + L"." + name;
}

bool DriverInfo::getPrinterDataDword(const std::wstring& name, DWORD& out,
                                     const std::wstring& scope) {
    // Cleared before either source is asked, so a failed offline lookup yields 0 rather than a
    // stale value.
    out = 0;
    if (registry_)
        return getRegistryDword(name, out, scope);
    if (document_) {
        getOfflineDword(makeOfflinePath(name, scope), out);
        // True means that a document was there to ask, not that the value was found, so callers
        // cannot tell a missing value from a stored 0.
        return true;
    }
    return false;
}

bool DriverInfo::getPrinterDataString(const std::wstring& name, std::wstring& out,
                                      const std::wstring& scope) {
    // Emptied first because getOfflineString leaves out as it was when the lookup throws.
    out.clear();
    if (registry_)
        return getRegistryString(name, out, scope);
    if (document_) {
        getOfflineString(makeOfflinePath(name, scope), out);
        return true;
    }
    return false;
}

bool DriverInfo::getPrinterDataStringList(const std::wstring& name, std::vector<std::wstring>& out,
                                          const std::wstring& scope) {
    out.clear();
    if (registry_)
        return getRegistryStringList(name, out, scope);
    // Tried only without registry_: a value the registry lacks is never looked up in the document.
    if (document_) {
        getOfflineStringList(makeOfflinePath(name, scope), out);
        return true;
    }
    return false;
}
