// The driver data archive as the data layer's databases read it: a LocalStorage over the
// printer's folders with the archive and its installed extensions underneath, and the paths of
// the caches kept in the driver's common folder.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include "common/foundation/LocalStorage.h"

class CriticalSectionLock;
class PrinterHandle;

namespace DriverStorage {

// Throws what LocalStorage::create throws.
std::unique_ptr<LocalStorage> open(HMODULE module, CriticalSectionLock* lock,
                                   PrinterHandle* printer);
// <common application data>\VELMO\<driver>\_common\ followed by the relative path.
std::wstring commonCachePath(PrinterHandle* printer, const std::wstring& relativePath);
// A name that is safe as one component of a cache path: escaped for file names, and never
// "." or "..", so that archive-supplied names cannot leave the cache folder.
std::wstring safeComponent(const std::wstring& name);

}  // namespace DriverStorage
