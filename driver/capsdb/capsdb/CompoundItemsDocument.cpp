#include "driver/capsdb/capsdb/CompoundItems.h"

namespace CompoundItems {

// The document's generated items (collate and encryption flags, support flags) are not
// built yet: the model keeps the items its documents declare.
bool generateFromPsd(CapsModel&, const InnerPsdLoader&, const std::wstring&) {
    return true;
}

}  // namespace CompoundItems
