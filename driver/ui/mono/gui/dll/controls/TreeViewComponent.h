// A read-only tree of texts whose nodes are addressed by paths ("/" and the names from the top).
// After children are added the tree scrolls back to the last top-level node.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <commctrl.h>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class TreeViewComponent : public GuiComponent {
  public:
    static std::shared_ptr<TreeViewComponent> create(const std::wstring& name,
                                                     const GeometryRecord& geometry,
                                                     HWND parentWindow,
                                                     std::weak_ptr<Coordinator> coordinator,
                                                     const std::shared_ptr<ControlIdPool>& idPool,
                                                     MetaDataIF* metaData);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    void show() override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"TreeViewComponent"; }

    virtual void clearItems();
    // An empty parent path adds a top-level node; an unknown one adds it at the top too.
    virtual void addNode(const std::wstring& parentPath, const std::wstring& name,
                         const std::wstring& text);

    HTREEITEM rootNode() const { return rootNode_; }

  private:
    using GuiComponent::GuiComponent;

    std::map<std::wstring, HTREEITEM> itemsByPath_;
    HTREEITEM rootNode_ = nullptr;
};
