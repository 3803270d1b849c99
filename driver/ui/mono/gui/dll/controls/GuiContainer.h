// A group of components: the root of every screen and the groups, frames and labelled blocks of
// its layout. It passes the dialog's messages, painting, activation, display states, moves,
// searches and message actions on to its children in the order they were added (which is also
// the focus order), and a container with a frame (a label or a group box) shows that frame only
// while something inside it is visible.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class GuiContainer : public GuiComponent {
  public:
    enum Kind : int32_t { Plain = 0, Label = 1, GroupBox = 2 };

    // No window, id, rectangle, pool or metadata.
    static std::shared_ptr<GuiContainer> create(const std::wstring& name, HWND parentWindow);
    // A label (kind 1) or a group box (kind 2) with its id from the pool; empty without
    // metadata.
    static std::shared_ptr<GuiContainer> createGroupBox(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        const std::shared_ptr<ControlIdPool>& idPool, MetaDataIF* metaData, int32_t kind,
        const std::wstring& caption);

    GuiContainer(const std::wstring& name, const GeometryRecord& geometry, uint16_t id,
                 HWND parentWindow, std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData,
                 int32_t kind, const std::wstring& caption);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    void paint(HDC dc) override;
    void show() override;
    void moveBy(int32_t dx, int32_t dy) override;
    void activate() override;
    void deactivate() override;
    void setHidden() override;
    void setEnabled() override;
    void setDisabled(bool hide) override;
    void restoreDefaults() override;
    bool setFocus() override;
    bool focusNext(const std::shared_ptr<GuiComponent>& child) override;
    HWND createWindow() override;
    RECT getRect() override;
    std::wstring getTypeName() const override { return L"GuiContainer"; }
    std::shared_ptr<GuiComponent> findComponent(const std::wstring& typeName,
                                                const std::wstring& name) override;
    std::shared_ptr<Coordinator> findCoordinator(const std::wstring& typeName,
                                                 const std::wstring& name) override;
    std::wstring findNameByWindow(HWND window) override;
    void addMessageAction(MessageMatcher matcher, const std::shared_ptr<Command>& command) override;

    // invalidate(true) here and in every child container.
    virtual void invalidateContainers();
    virtual void addChild(const std::shared_ptr<GuiComponent>& child);
    virtual void onChildVisibility(const std::shared_ptr<GuiComponent>& child, bool visible);
    virtual void notifyParentVisibility(bool visible, bool force,
                                        const std::shared_ptr<GuiComponent>& child);

    const std::vector<std::shared_ptr<GuiComponent>>& children() const { return children_; }
    int32_t kind() const { return kind_; }
    bool isLeaf() const { return leaf_; }

  private:
    // Runs the step on every child in order; the first failure ends the loop.
    template <class Step>
    void forEachChild(Step step);

    std::vector<std::shared_ptr<GuiComponent>> children_;
    std::map<std::weak_ptr<GuiComponent>, bool, std::owner_less<std::weak_ptr<GuiComponent>>>
        childVisibility_;
    int32_t kind_;
    bool leaf_ = true;
};
