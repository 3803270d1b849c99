/*
 * Inflates one stored block, converts its UTF-8 text to wide characters and hands it to the value
 * source in a single call. Failures, exceptions included, come back as false.
 */
#include "driver/ui/mono/ddi/interface/datalayer/Deserialize.h"

#include <new>
#include <string>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/FeatureValueSource.h"

Deserialize* Deserialize::create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                                 FeatureValueSource* database) {
    // The lock is not tested, so it may be null.
    if (!module || !printer || !database)
        return nullptr;
    return new (std::nothrow) Deserialize(module, lock, printer, database);
}

bool Deserialize::apply(const std::vector<BYTE>& block) {
    try {
        if (block.size() <= 4)
            return false;
        std::vector<BYTE> text;
        if (!uncompressBlock(block.data(), block.size(), &text))
            return false;
        // A block that inflates to nothing is still a success; the database's values are then left
        // as they were.
        if (!text.empty())
            database_->setMultiItemCurrentValue(
                StringUtil::utf8ToWide(std::string(text.begin(), text.end())));
        return true;
    } catch (...) {
        return false;
    }
}
