#include "driver/capsdb/capsdb/ItemKinds.h"

#include "driver/capsdb/capsdb/StorageItem.h"

namespace {

struct KindEntry {
    const wchar_t* keyword;
    ItemKindReader reader;
};

// One line per kind.
const KindEntry kKinds[] = {
    {L"storage", &StorageItem::read},
};

}  // namespace

ItemKindReader findItemKindReader(const std::wstring& keyword) {
    for (const KindEntry& entry : kKinds) {
        if (keyword == entry.keyword) {
            return entry.reader;
        }
    }
    return nullptr;
}
