// The printer pass: items whose values depend on the host printer and the machine, made anew
// for every load of a model and never serialised.
#include <memory>
#include <new>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/PaperSettingsList.h"

namespace CompoundItems {

namespace {

// A generator whose allocation fails adds nothing; the others still run.
template <typename Make>
void add(CapsModel& model, Make make) {
    try {
        if (auto item = make())
            model.addItem(item.release());
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

bool generatePrinterItems(CapsModel& model, const PrinterInfoAdapter&, DataAccessAdapter&,
                          const std::wstring&) {
    add(model, [&] { return PaperSettingsList::create(&model); });
    return true;
}

}  // namespace CompoundItems
