// The option-tree page of a COMPROPSHEETUI.
#include "platform/compstui/CommonSheet.h"

namespace platform::compstui {

class OptionTreePage {};

void OptionTreeDeleter::operator()(OptionTreePage* page) const {
    delete page;
}

OptionTreePtr makeOptionTreePage(const COMPROPSHEETUI*, HPROPSHEETPAGE& handle) {
    handle = nullptr;
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

}  // namespace platform::compstui
