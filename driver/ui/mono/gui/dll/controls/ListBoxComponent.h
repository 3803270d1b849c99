// An open list of values: items show indented display texts in the order of adding and carry
// their value's id as item data; the horizontal scroll extent grows with the widest text until
// the list is cleared, unless it was fixed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/controls/ValueIdTable.h"
#include "driver/ui/mono/gui/dll/controls/WordingResolver.h"

class ListBoxComponent : public GuiComponent {
  public:
    static std::shared_ptr<ListBoxComponent> create(const std::wstring& name,
                                                    const GeometryRecord& geometry,
                                                    HWND parentWindow,
                                                    std::weak_ptr<Coordinator> coordinator,
                                                    const std::shared_ptr<ControlIdPool>& idPool,
                                                    MetaDataIF* metaData);

    void onCommand(uint16_t code) override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"ListBoxComponent"; }

    virtual void clearItems();
    virtual void addItemText(const std::wstring& value, const std::wstring& text);
    virtual void addItemKey(const std::wstring& value);
    // One item a part of the text between separators (a last empty part is dropped); values
    // are the prefix and the part's position.
    virtual void addItemsFromText(const std::wstring& prefix, const std::wstring& text,
                                  const std::wstring& separator);
    // An empty or unknown value selects the first item.
    virtual void selectValue(const std::wstring& value);
    virtual std::wstring getSelectedValue();
    virtual void selectNext();
    virtual void indent();
    virtual uint32_t outdent();
    virtual void setTabStops(const std::vector<int32_t>& stops);
    virtual void setHorizontalExtent(uint32_t width, bool fix);
    virtual void fitExtentTo(const std::wstring& text);
    virtual void resetExtent();

    uint32_t indentLevel() const { return indentLevel_; }
    uint32_t horizontalExtent() const { return horizontalExtent_; }

  private:
    ListBoxComponent(const std::wstring& name, const GeometryRecord& geometry, uint16_t id,
                     HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                     std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData);
    // The width the text needs in the list's font, tabs expanded at the stops.
    int32_t textExtent(const std::wstring& text);

    ValueIdTable ids_;
    WordingResolver wording_;
    uint32_t indentLevel_ = 0;
    uint32_t horizontalExtent_ = 0;
    bool fixedExtent_ = false;
    std::vector<int32_t> tabStops_;
};
