/*
 * Maps a kind keyword from the model stream to the static read function that makes such an item;
 * supporting another kind takes one more line in the table.
 */
#include "driver/capsdb/capsdb/ItemKinds.h"

#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/PickOneNoResetItem.h"
#include "driver/capsdb/capsdb/RangeItem.h"
#include "driver/capsdb/capsdb/StorageItem.h"
#include "driver/capsdb/capsdb/StringItem.h"
#include "driver/capsdb/capsdb/TableItem.h"

namespace {

struct KindEntry {
    const wchar_t* keyword;
    ItemKindReader reader;
};

// One line per kind.
const KindEntry kKinds[] = {
    {L"pickone", &PickOneItem::read}, {L"pickonenoreset", &PickOneNoResetItem::read},
    {L"string", &StringItem::read},   {L"range", &RangeItem::read},
    {L"table", &TableItem::read},     {L"storage", &StorageItem::read},
};

}  // namespace

ItemKindReader findItemKindReader(const std::wstring& keyword) {
    for (const KindEntry& entry : kKinds) {
        // Compares the whole keyword, so "pickone" does not catch "pickonenoreset" and the order
        // of the lines does not matter.
        if (keyword == entry.keyword) {
            return entry.reader;
        }
    }
    return nullptr;
}
