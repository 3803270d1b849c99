#include "driver/capsdb/capsdb/ManagementUpdater.h"

std::unique_ptr<ManagementUpdater> ManagementUpdater::create(const std::string& printerName,
                                                             int32_t* code) {
    (void)printerName;
    // No binding of the device-management library is built yet: it counts as one that
    // cannot be loaded.
    if (code)
        *code = 2;
    return nullptr;
}

BYTE ManagementUpdater::getSecurityPrint() {
    return readSecurityPrint();
}
