/*
 * Copies an item's static description with a separate option list object, or null if the source
 * has none.
 */
#include "driver/capsdb/capsdb/ItemStaticInfo.h"

ItemStaticInfo::ItemStaticInfo(const ItemStaticInfo& other)
    : name(other.name),
      auxText(other.auxText),
      dataInfos(other.dataInfos),
      kind(other.kind),
      optionStaticInfos(other.optionStaticInfos
                            ? std::make_shared<OptionStaticInfoList>(*other.optionStaticInfos)
                            : nullptr) {}

ItemStaticInfo& ItemStaticInfo::operator=(const ItemStaticInfo& other) {
    if (this != &other) {
        // Copying first leaves this object unchanged if that throws; the move assignment does not
        // recurse.
        ItemStaticInfo copy(other);
        *this = std::move(copy);
    }
    return *this;
}
