// The machine of the table tests: a settings model over a capability database that serves
// table and range items with their kind records, and a stand-in dialog to put the table's list
// view and buttons on.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"
#include "driver/ui/mono/gui/dll/tests/SubScreenTestSupport.h"

namespace guitest {

// Items of the kinds "table" and "range" carry their records, pick-one options their choices.
class TableCapsDB : public PickOneCapsDB {
  public:
    CDB_Item_S* getItem(const wchar_t* name) override {
        CDB_Item_S* item = PickOneCapsDB::getItem(name);
        if (item == nullptr)
            return nullptr;
        if (auto table = tables.find(name); table != tables.end())
            item->kindRecord = &table->second.record;
        if (auto range = ranges.find(name); range != ranges.end())
            item->kindRecord = &range->second;
        return item;
    }
    void addTable(const std::wstring& name, const std::wstring& columns, int32_t minRows,
                  int32_t maxRows, const std::wstring& value = L"") {
        featureNames.push_back(name);
        items[name] = FakeItem{L"table", value, L""};
        Table& table = tables[name];
        table.columns = columns;
        table.record.columns = &table.columns[0];
        table.record.minRows = minRows;
        table.record.maxRows = maxRows;
    }
    void addItem(const std::wstring& name, const std::wstring& kind,
                 const std::wstring& value = L"") {
        featureNames.push_back(name);
        items[name] = FakeItem{kind, value, L""};
    }
    void addRange(const std::wstring& name, int32_t decimals, const std::wstring& value = L"") {
        addItem(name, L"range", value);
        ranges[name] = CDB_Range_S{0, 0, 100000, 1, decimals};
    }
    std::wstring value(const std::wstring& name) { return items[name].current; }

  private:
    struct Table {
        std::wstring columns;
        CDB_Table_S record{};
    };
    std::map<std::wstring, Table> tables;
    std::map<std::wstring, CDB_Range_S> ranges;
};

class TableMachine : public ControlMachine {
  protected:
    void SetUp() override {
        ControlMachine::SetUp();
        metaData.caps = &caps;
    }
    void TearDown() override {
        held.clear();
        model.reset();
        ControlMachine::TearDown();
    }
    // The model over the items added so far.
    std::shared_ptr<Application> makeModel() {
        // The registry drops the model's cached records after each write.
        registry = std::make_shared<ApplicationRegistry>();
        model = Application::create(&metaData, nullptr, nullptr, registry);
        return model;
    }
    static GeometryRecord at(int32_t x, int32_t y, int32_t width, int32_t height) {
        GeometryRecord g;
        g.x = x;
        g.y = y;
        g.width = width;
        g.height = height;
        return g;
    }

    TableCapsDB caps;
    std::shared_ptr<ApplicationRegistry> registry;
    std::shared_ptr<Application> model;
    std::vector<std::shared_ptr<void>> held;
};

}  // namespace guitest
