// The value texts of table features and list cells: split, joined and split again.
#include <cstdint>

#include "common/foundation/TableText.h"
#include "fuzz/FuzzMachine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = fuzz::wideText(data, size);
    // Escaping a cell and reading it back gives the cell.
    if (unescapeListText(escapeListText(text)) != text)
        __builtin_trap();
    TableRows rows = splitTableText(text);
    // Rows written out read back as the same rows.
    if (splitTableText(joinTableText(rows)) != rows)
        __builtin_trap();
    splitListRow(text);
    return 0;
}
