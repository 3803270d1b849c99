#include "driver/capsdb/capsdb/CompoundItems.h"

namespace CompoundItems {

// The printer's generated items (spool format, direct printing, port, preview) are not
// built yet: a loaded model is returned as read.
void generatePrinterItems(CapsModel&, const PrinterInfoAdapter&, DataAccessAdapter&,
                          const std::wstring&) {}

}  // namespace CompoundItems
