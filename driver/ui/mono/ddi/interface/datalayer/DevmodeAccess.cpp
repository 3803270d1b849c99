/*
 * Opens copies of a DEVMODE's stream areas and looks keys up in them, area 0 first. Creation
 * succeeds only once area 0 has a view, so lookups use that one untested and test just the
 * optional second.
 */
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"

#include <algorithm>
#include <new>

#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"

DevmodeAccess* DevmodeAccess::create(const DrvDevmode_S* record) {
    // The stated sizes are checked before the stream areas are read: 220 + 4620 = 4840 is just
    // enough.
    if (!record ||
        size_t(record->dmPublic.dmSize) + record->dmPublic.dmDriverExtra < kDrvDevmodeSize)
        return nullptr;
    try {
        std::unique_ptr<DevmodeAccess> access(new DevmodeAccess(record));
        return access->open() ? access.release() : nullptr;
    } catch (const std::bad_alloc&) {
        // Caught apart so that running out of memory reaches the caller instead of becoming null
        // below.
        throw;  // "Bad Allocation : DevmodeAccess."
    } catch (...) {
        return nullptr;
    }
}

DevmodeAccess::DevmodeAccess(const DrvDevmode_S* record) : record_(record) {}

DevmodeAccess::~DevmodeAccess() = default;

bool DevmodeAccess::open() {
    area0_.assign(record_->stream0, record_->stream0 + sizeof record_->stream0);
    view0_.reset(StreamAccess::create(area0_));
    if (!view0_)
        return false;
    if (record_->stream1Flag == 0)
        return true;
    area1_.assign(record_->stream1, record_->stream1 + sizeof record_->stream1);
    // A flagged area of nothing but zeros counts as absent, not as a failed load.
    if (std::all_of(area1_.begin(), area1_.end(), [](BYTE b) { return b == 0; }))
        return true;
    view1_.reset(StreamAccess::create(area1_));
    return view1_ != nullptr;
}

std::wstring DevmodeAccess::getValue(const std::wstring& key) const {
    try {
        if (key.empty())
            return std::wstring();
        std::wstring value = view0_->getValue(key);
        // A key present in area 0 with an empty value also falls through to area 1.
        if (value.empty() && view1_)
            value = view1_->getValue(key);
        return value;
    } catch (...) {
        return std::wstring();
    }
}
