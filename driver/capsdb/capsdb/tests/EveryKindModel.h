// A model with one item of each kind the model stream stores: the round-trip tests and the
// fuzz seeds start from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/OrbisPoeItem.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/RangeItem.h"
#include "driver/capsdb/capsdb/StringItem.h"
#include "driver/capsdb/capsdb/TableItem.h"

namespace kindfixtures {

// Adds "duplex" (pick-one, options "on" and "+off"), "pin" (string), "copies" (range) and
// "pages" (table).
inline void addOneItemOfEachKind(CapsModel& model) {
    PoeItemList options;
    options.push_back(std::make_unique<PoeItem>(
        L"on", std::vector<int32_t>{1}, std::vector<int32_t>(), std::vector<std::wstring>(),
        AttributePairList(), DataValueList(), ConstraintList()));
    options.push_back(std::make_unique<OrbisPoeItem>(
        L"+off", std::vector<int32_t>(), std::vector<int32_t>(), std::vector<std::wstring>(),
        AttributePairList(), DataValueList(), ConstraintList()));
    model.addItem(new PickOneItem(L"duplex", L"feature", L"on", false, 1, DataInfoList(),
                                  ConstraintList(), std::move(options)));
    StringLimitList limits;
    limits.push_back(std::make_unique<StringLimit>(0, 8, L"numeric", false, ConstraintList()));
    model.addItem(new StringItem(L"pin", L"feature", L"1234", false, 2, DataInfoList(),
                                 ConstraintList(), std::move(limits)));
    model.addItem(new RangeItem(L"copies", L"feature", L"1", false, 3, DataInfoList(),
                                ConstraintList(), 1, 999, 1, 1));
    TableRowLimitList rowLimits;
    rowLimits.push_back(std::make_unique<TableRowLimit>(0, 5, false, ConstraintList()));
    model.addItem(new TableItem(L"pages", L"feature", L"1:a;", false, DataInfoList(),
                                ConstraintList(), {L"page", L"mode"}, std::move(rowLimits)));
}

}  // namespace kindfixtures
