/*
 * Keeps one decoded DEVMODE per PDEV and decodes again when the bytes differ from the kept copy.
 * access() goes through record() first, so the reader matches the bytes given.
 */
#include "driver/gr/mono/qivs/pre/DevmodeRecord.h"

#include <cstring>

#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"

bool DevmodeRecord::holds(const BYTE* devmode) const {
    return bytes_.size() == kDrvDevmodeSize &&
           std::memcmp(bytes_.data(), devmode, kDrvDevmodeSize) == 0;
}

const DrvDevmode_S& DevmodeRecord::record(const BYTE* devmode) {
    if (!holds(devmode)) {
        // The reader was made from record_, so it goes before record_ is overwritten. References
        // handed out earlier to the reader end here.
        access_.reset();
        bytes_.clear();  // not kept should the decode throw
        DrvDevmode::decode(devmode, record_);
        bytes_.assign(devmode, devmode + kDrvDevmodeSize);
    }
    return record_;
}

const DevmodeAccess& DevmodeRecord::access(const BYTE* devmode) {
    record(devmode);
    if (!access_) {
        access_.reset(DevmodeAccess::create(&record_));
        if (!access_)
            throw GrException("Bad Allocation : DevmodeAccess.\n");
    }
    return *access_;
}

DevmodeRecord& devmodeRecordOf(PDEV& pdev) {
    if (!pdev.devmodeRecord)
        pdev.devmodeRecord = std::make_unique<DevmodeRecord>();
    return *pdev.devmodeRecord;
}
