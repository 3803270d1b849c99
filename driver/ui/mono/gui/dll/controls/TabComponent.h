// A tab strip whose tabs stand for values: picking a tab runs the coordinator, which reads the
// current tab's value.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/controls/WordingResolver.h"

class TabComponent : public GuiComponent {
  public:
    static std::shared_ptr<TabComponent> create(const std::wstring& name,
                                                const GeometryRecord& geometry, HWND parentWindow,
                                                std::weak_ptr<Coordinator> coordinator,
                                                const std::shared_ptr<ControlIdPool>& idPool,
                                                MetaDataIF* metaData);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"TabComponent"; }

    virtual void onSelectionChange();
    virtual void addItemText(const std::wstring& value, const std::wstring& text);
    virtual void addItemKey(const std::wstring& value);
    // An unknown value makes the first tab current; the coordinator does not run.
    virtual void selectValue(const std::wstring& value);
    virtual std::wstring getSelectedValue();
    // Every tab and its value go.
    virtual void clearItems();

    const std::map<int32_t, std::wstring>& valuesByIndex() const { return valuesByIndex_; }

  private:
    TabComponent(const std::wstring& name, const GeometryRecord& geometry, uint16_t id,
                 HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                 std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData);

    std::map<int32_t, std::wstring> valuesByIndex_;
    WordingResolver wording_;
};
