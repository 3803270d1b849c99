// A settings model double: items with the values and disabled marks a test sets, and the A4
// paper (210 x 297) as its only known paper.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/include/CdbRecords.h"
#include "driver/ui/mono/gui/dll/Application.h"

namespace guitest {

class ItemModel : public Application {
  public:
    ItemModel() : Application(nullptr, nullptr, nullptr) {}
    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        auto found = items_.find(name);
        return found == items_.end() ? nullptr : &found->second.record;
    }
    std::pair<int32_t, int32_t> getPaperSize(const std::wstring& paper, int32_t unit) override {
        paperAsked.emplace_back(paper, unit);
        return paper == L"a4" ? std::make_pair(210, 297) : std::make_pair(0, 0);
    }
    void set(const std::wstring& name, const std::wstring& value, bool disabled = false) {
        Item& item = items_[name];
        item.value = value;
        item.record.currentValue = &item.value[0];
        item.record.disabled = disabled ? 1 : 0;
    }

    std::vector<std::pair<std::wstring, int32_t>> paperAsked;

  private:
    struct Item {
        std::wstring value;
        CDB_Item_S record{};
    };
    std::map<std::wstring, Item> items_;
};

}  // namespace guitest
