#include "driver/capsdb/capsdb/RcfApplier.h"

bool RcfApplier::applyModifyItems(CapsModel*, const std::vector<BYTE>&) {
    return false;
}

bool RcfApplier::applyCustomer(CapsModel*, const std::vector<BYTE>&) {
    return false;
}

bool RcfApplier::applyDeviceSettings(CapsModel*, const std::vector<BYTE>&, const std::wstring&) {
    return false;
}

bool RcfApplier::applyUpdateWithBidi(CapsModel*, const std::vector<BYTE>&) {
    return false;
}

void RcfApplier::applyPopupDefaults() {}

void RcfApplier::applyPopupTypes(XmlDocument&, CapsModel*, bool* changed, bool) {
    if (changed) {
        *changed = false;
    }
}

void RcfApplier::applyPopupDisplay(XmlDocument&, CapsModel*) {}
