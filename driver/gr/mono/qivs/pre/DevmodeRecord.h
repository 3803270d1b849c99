// The decoded record of a PDEV's DEVMODE and a reader of its feature values, kept with a copy
// of the bytes they were made from. A job's set-up reads the DEVMODE in several steps (the
// cache key, the seal, the paper, the device data, the job code) and a decode with its reader
// costs far more than a comparison of the bytes; bytes changed since (a validation in place)
// are decoded again.
#pragma once

#include <memory>
#include <vector>

#include <windows.h>

#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"

struct PDEV;

class DevmodeRecord {
  public:
    // The record of kDrvDevmodeSize bytes at devmode.
    const DrvDevmode_S& record(const BYTE* devmode);
    // The reader of that record; throws GrException when none can be made.
    const DevmodeAccess& access(const BYTE* devmode);

  private:
    bool holds(const BYTE* devmode) const;

    std::vector<BYTE> bytes_;  // what record_ was decoded from; empty before the first
    DrvDevmode_S record_{};
    std::unique_ptr<DevmodeAccess> access_;  // made at the first ask, from record_
};

// The PDEV's kept record, made at the first ask (released with the PDEV's objects).
DevmodeRecord& devmodeRecordOf(PDEV& pdev);
