// A list view of rows that stand for values: a report of named columns or a grid of icons.
// Rows keep the order of adding; the component keeps each row's value, its wording keys or
// texts and the value's id (the row's lParam). A newly selected row runs the coordinator;
// selections asked for are applied after the next message that is not a notification; info
// tips show every column; on systems before version 6 the selection is drawn grey itself; and
// commands may wait for the list's notification codes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/controls/ImageListCache.h"
#include "driver/ui/mono/gui/dll/controls/RowList.h"
#include "driver/ui/mono/gui/dll/controls/ValueIdTable.h"
#include "driver/ui/mono/gui/dll/controls/WordingResolver.h"

class LocalStorage;

// A report column: its key (the wording key of its title and the group of its cells) and its
// width (layout units, scaled at creation).
struct ListViewColumn {
    std::wstring name;
    int32_t width = 0;
};

class ListViewComponent : public GuiComponent {
  public:
    enum ViewFlag : uint32_t { ReportView = 1, IconView = 2, InfoTips = 4 };

    static std::shared_ptr<ListViewComponent> create(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
        MetaDataIF* metaData, std::shared_ptr<LocalStorage> storage, uint32_t viewFlags,
        const std::vector<ListViewColumn>& columns);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    // Explorer look, icon grid, column headers and the icon caches' device context.
    void show() override;
    // A list is never greyed: true enables it.
    void setDisabled(bool hide) override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"ListViewComponent"; }

    // Handled when it ran the coordinator.
    virtual bool onItemChanged(const NMLISTVIEW& change);
    virtual bool onGetInfoTip(NMLVGETINFOTIPW& tip);
    virtual LRESULT onCustomDraw(NMLVCUSTOMDRAW& draw);
    virtual void clearItems();
    // Cell i is the wording of key i in column i's group.
    virtual void addItemKeys(const std::wstring& value, const std::vector<std::wstring>& keys);
    // Keys: the value, then the value "_" column name; texts in the component's group.
    virtual void addItemKey(const std::wstring& value);
    virtual void addItemTexts(const std::wstring& value, const std::vector<std::wstring>& texts);
    virtual void removeItem(const std::wstring& value);
    virtual void removeLastItem();
    // Applied after the next message that is not WM_NOTIFY.
    virtual void selectValue(const std::wstring& value);
    virtual std::wstring getSelectedValue();
    virtual void setViewFlags(uint32_t set, uint32_t clear);
    virtual void updateItemKeys(const std::wstring& value, const std::vector<std::wstring>& keys);
    virtual void updateItemTexts(const std::wstring& value, const std::vector<std::wstring>& texts);
    virtual std::vector<std::wstring> getItemCells(const std::wstring& value);
    virtual int32_t getItemCount();
    // Sizes of 0 keep the image size, a grid of 0 keeps the grid; the grid is applied again.
    virtual void setIconLayout(int32_t imageWidth, int32_t imageHeight, int32_t columns,
                               int32_t rows);
    // False when a first-column text is empty, reserved or repeated.
    virtual bool validateItemTexts();
    virtual void setReservedTexts(const std::vector<std::wstring>& texts);
    virtual void addNotifyAction(int32_t code, const std::shared_ptr<Command>& command);

    uint32_t viewFlags() const { return viewFlags_; }
    bool classicSelection() const { return classicSelection_; }
    const std::vector<std::wstring>& columnTitles() const { return columnTitles_; }

  protected:
    ListViewComponent(const std::wstring& name, const GeometryRecord& geometry, uint16_t id,
                      HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                      std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData);

  private:
    void applyPendingSelection();
    void selectRow(int32_t row);
    // The lParam of a row; -1 when it cannot be read.
    LPARAM rowParam(int32_t row);
    std::wstring cellText(int32_t row, int32_t column, int32_t size);
    // Subitem texts of every row of the id.
    void writeRowTexts(int32_t id, const std::vector<std::wstring>& texts);
    std::vector<std::wstring> textsOfKeys(const std::vector<std::wstring>& keys);
    std::wstring buildInfoTip(int32_t row, int32_t size);
    void attachImageLists(int32_t large, int32_t small);
    void applyIconSpacing();
    void runNotifyActions(int32_t code);

    ValueIdTable ids_;
    WordingResolver wording_;
    ImageListCache largeIcons_;
    ImageListCache smallIcons_;
    std::vector<ListViewColumn> columns_;
    std::vector<std::wstring> columnTitles_;
    RowList rows_;
    uint32_t viewFlags_ = 0;
    int32_t rowCount_ = 0;
    std::wstring pendingSelection_;
    int32_t iconColumns_ = 0;
    int32_t iconRows_ = 0;
    std::vector<std::wstring> reservedTexts_;
    std::map<int32_t, std::vector<std::shared_ptr<Command>>> notifyActions_;
    bool classicSelection_ = false;
};
