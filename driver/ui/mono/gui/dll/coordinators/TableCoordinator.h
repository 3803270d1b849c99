// Binds a "table" feature to a list view and to the controls of its columns: Add and Modify
// build a row from the column features' current values, Delete and Delete All remove rows after
// asking; the rows are checked in a TableModel, sorted, written back as the feature's list text
// and shown, optionally through the "filter" function of a Lua script. Selecting a row copies
// its cells into the column features. The four buttons follow the entered key.
//
// The row operations let their failures pass to whoever ran them; everything else catches.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/coordinators/ValueCoordinator.h"

class GuiComponent;
class ListViewComponent;
class LocalStorage;
class LuaEnv;
class RangeEditBoxComponent;
class TableModel;

class TableCoordinator : public ValueCoordinator {
  public:
    enum SortMode : int32_t { NoSort = 0, Sort = 1, SortAsValue = 2, SortAsRange = 3 };

    // Reads the feature's columns and limits when it is a table, registers with the model and
    // runs the filter script at filterAddress, showing its failure in a "Lua Error" box. An
    // allocation failure passes on; any other failure answers empty.
    static std::shared_ptr<TableCoordinator> create(const std::wstring& name,
                                                    const std::shared_ptr<Application>& model,
                                                    HWND window, MetaDataIF* metaData,
                                                    int32_t sortMode,
                                                    const std::wstring& filterAddress,
                                                    const std::shared_ptr<LocalStorage>& storage);

    ~TableCoordinator() override;
    std::wstring getTypeName() const override { return L"TableCoordinator"; }
    void setupComponent() override;
    // A row became selected: its cells go to the column features. Never marks the page changed.
    int32_t checkInput() override;
    void showValue(const CDB_Item_S& item) override;
    void revertInput() override;
    virtual std::vector<std::wstring> getColumns() const { return columns_; }
    virtual void addRangeColumn(const std::wstring& name);
    // Keeps the first list view; the Delete key released on it runs onDelete.
    virtual void setListView(const std::shared_ptr<ListViewComponent>& listView);
    // Under "add", "modify", "delete" or "deleteall"; a name keeps its first button.
    virtual void setButton(const std::wstring& name, const std::shared_ptr<GuiComponent>& button);
    // Each answers whether the table changed.
    virtual bool onAdd();
    virtual bool onModify();
    virtual bool onDelete();
    virtual bool onDeleteAll();
    virtual void refreshListView();

  private:
    TableCoordinator(const std::wstring& name, std::shared_ptr<Application> model, HWND window,
                     MetaDataIF* metaData, int32_t sortMode)
        : ValueCoordinator(name, std::move(model), window, metaData), sortMode_(sortMode) {}

    void readTable();
    void loadFilter(const std::wstring& address, const std::shared_ptr<LocalStorage>& storage);
    std::wstring currentValueOf(const std::wstring& item) const;
    std::vector<std::wstring> enteredCells() const;
    bool firstColumnIsRange() const;
    // The table's key of the list's selected row; empty without a selection.
    std::wstring selectedKey() const;
    bool addRanges(std::vector<std::wstring> cells);
    // Sorts and writes the rows; false when the model refused the text.
    bool sortAndWrite();
    bool write();
    void showChange(const std::wstring& selected);
    void warn(const wchar_t* suffix) const;
    bool ask(const wchar_t* suffix) const;
    void select(const std::wstring& value);
    void reload();
    void sortRows();
    std::vector<std::wstring> filtered(std::vector<std::wstring> cells) const;
    void formatDecimals(std::vector<std::wstring>& cells) const;
    void updateButtons();
    void findKeyEditBox();
    void setButtonState(const std::wstring& name, int32_t state);

    std::weak_ptr<TableCoordinator> self_;
    std::shared_ptr<ListViewComponent> listView_;
    std::map<std::wstring, std::shared_ptr<GuiComponent>> buttons_;
    std::shared_ptr<RangeEditBoxComponent> keyEditBox_;
    std::vector<std::wstring> columns_;
    std::set<std::wstring> rangeColumnNames_;
    std::vector<int32_t> decimals_;
    std::shared_ptr<TableModel> tableModel_;
    std::shared_ptr<LuaEnv> filterScript_;
    int32_t sortMode_;
    std::wstring selection_;
};
