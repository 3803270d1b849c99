#include "driver/capsdb/capsdb/ActionData.h"

bool ActionData::load(const PrinterInfoAdapter&, CapsModel*, DataAccessAdapter&,
                      const std::wstring&) {
    return false;
}
