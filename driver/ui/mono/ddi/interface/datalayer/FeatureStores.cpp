/*
 * Moves feature streams between byte blocks and two stores, the printer's registry data and the
 * personal-data store. The registry pair passes the block through the translator, encoding on
 * write and decoding on read, while the jobcode pair hands block and translator to a PersonalData
 * object made for that one call. Nothing is kept between calls, and exceptions end as false at
 * each function's edge.
 */
#include "driver/ui/mono/ddi/interface/datalayer/FeatureStores.h"

#include <memory>
#include <string>

#include "common/foundation/DataBuffer.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalData.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

namespace {

const wchar_t kDriverDataKey[] = L"PrinterDriverData";

// One personal-data object per step; its failure to be made ends the step.
std::unique_ptr<PersonalData> openPersonalData(HMODULE module, CriticalSectionLock* lock,
                                               Encrypt* translator, DriverContext* context,
                                               PrinterHandle* printer) {
    // The printer supplies the driver, directory and connection names, so without one there is no
    // store and the callers answer false.
    if (!printer)
        return nullptr;
    return std::unique_ptr<PersonalData>(
        PersonalData::create(module, lock, translator, context, printer->getDriverName(),
                             getPrinterDirectoryName(printer, lock), printer->getConnectionName()));
}

}  // namespace

namespace FeatureStores {

// The block is emptied before anything is read, so old content does not survive a missing value.
// True with an empty block means nothing was stored; false means an exception was caught.
bool readRegistryStream(PrinterHandle* printer, CriticalSectionLock* lock, Encrypt& translator,
                        std::vector<BYTE>& block) {
    try {
        block.clear();
        RegistryAccess access(printer, lock, kDriverDataKey);
        std::vector<BYTE> stored;
        if (!access.getBinary(kRegistryValue, stored, kRegistryScope))
            return true;
        block = translator.decode(DataBuffer(stored)).toVector();
        return true;
    } catch (...) {
        block.clear();
        return false;
    }
}

bool writeRegistryStream(PrinterHandle* printer, CriticalSectionLock* lock, Encrypt& translator,
                         const std::vector<BYTE>& block) {
    try {
        // An empty block is refused because readRegistryStream uses one to say that no value
        // exists.
        if (block.empty())
            return false;
        // Encoding comes before the registry is touched, so an exception there leaves the stored
        // value as it was.
        const std::vector<BYTE> encoded = translator.encode(DataBuffer(block)).toVector();
        RegistryAccess access(printer, lock, kDriverDataKey);
        return access.setBinary(kRegistryValue, encoded, kRegistryScope);
    } catch (...) {
        return false;
    }
}

bool readJobcodeStream(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                       DriverContext* context, PrinterHandle* printer, std::vector<BYTE>& block) {
    try {
        auto store = openPersonalData(module, lock, translator, context, printer);
        // A store that could not be made gives false before readJobCode is reached.
        return store && store->readJobCode(block, L"");
    } catch (...) {
        return false;
    }
}

bool writeJobcodeStream(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                        DriverContext* context, PrinterHandle* printer,
                        const std::vector<BYTE>& block) {
    try {
        if (block.empty())
            return false;
        auto store = openPersonalData(module, lock, translator, context, printer);
        // The store works on its own copy, so the caller's block stays unchanged whatever
        // writeJobCode does with it.
        std::vector<BYTE> document(block);
        return store && store->writeJobCode(document, L"");
    } catch (...) {
        return false;
    }
}

}  // namespace FeatureStores
