/*
 * Opens the driver's data archive as a LocalStorage and builds cache paths in the common folder; a
 * name goes through safeComponent first when it is to be one component of the path given to
 * commonCachePath.
 */
#include "driver/ui/mono/ddi/interface/datalayer/DriverStorage.h"

#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StringUtil.h"

namespace DriverStorage {

std::unique_ptr<LocalStorage> open(HMODULE module, CriticalSectionLock* lock,
                                   PrinterHandle* printer) {
    // printer must not be null here, while commonCachePath accepts null and uses an empty driver
    // name.
    ExtensionInfo extensions(module, printer);
    return std::unique_ptr<LocalStorage>(LocalStorage::create(
        printer->getDriverName(), getPrinterDirectoryName(printer, lock),
        ModuleIni::getDataFilePath(module, DataFileKind::archive), extensions.getNames(), L"cfz"));
}

std::wstring commonCachePath(PrinterHandle* printer, const std::wstring& relativePath) {
    const std::wstring driverName = printer ? printer->getDriverName() : L"";
    return LocalStorage::makeFolderPath(driverName, L"_common", true) + relativePath;
}

std::wstring safeComponent(const std::wstring& name) {
    std::wstring escaped = StringUtil::escapeFileName(name);
    // Only dots remain to be feared: "." and ".." name the folder itself and its parent.
    if (escaped.empty() || escaped.find_first_not_of(L'.') != std::wstring::npos)
        return escaped;
    // Each dot becomes _2E, so ".." turns into "_2E_2E"; a name such as "..a" was already returned
    // above.
    std::wstring dots;
    for (size_t i = 0; i < escaped.size(); ++i)
        dots += L"_2E";
    return dots;
}

}  // namespace DriverStorage
