/*
 * Inserts a part into the chain, with the old tail behind it.
 */
#include "driver/ui/mono/gui/dll/machineimage/OptionChainPart.h"

void OptionChainPart::insertNext(const std::shared_ptr<OptionChainPart>& part) {
    if (part && next_)
        part->next_ = next_;
    next_ = part;
}
