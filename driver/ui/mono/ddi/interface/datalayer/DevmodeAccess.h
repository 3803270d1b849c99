// A read-only view of the feature values in a DEVMODE's two stream areas: each area is
// copied, so nothing done through the view reaches the record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/DrvDevmode.h"

class StreamAccess;

class DevmodeAccess {
  public:
    // Null for a null record, one whose dmSize and dmDriverExtra state fewer than 4840
    // bytes, or one whose area 0 (or, when its flag is set, non-empty area 1) does not load.
    // Checksums and signature are not tested.
    static DevmodeAccess* create(const DrvDevmode_S* record);
    virtual ~DevmodeAccess();
    DevmodeAccess(const DevmodeAccess&) = delete;
    DevmodeAccess& operator=(const DevmodeAccess&) = delete;

    // The value in area 0, else the one in area 1; empty for an empty key or none.
    std::wstring getValue(const std::wstring& key) const;

  private:
    explicit DevmodeAccess(const DrvDevmode_S* record);
    bool open();

    const DrvDevmode_S* record_;
    std::vector<BYTE> area0_;
    std::unique_ptr<StreamAccess> view0_;
    std::vector<BYTE> area1_;
    std::unique_ptr<StreamAccess> view1_;
};
