// A sub-screen shows a layout inside an area of another screen, its host: two "Static" child
// windows of the host's window (a viewport and, inside it, the content window that is the
// screen's own), with an optional frame edge, a title bar with a colour gradient and a title
// text, and a restore-defaults button above the area. Content taller than the area scrolls by
// moving the content window inside the viewport. One sub-screen serves its area for the host's
// whole life; showing another layout tears the current one down and builds the new one.
//
// The viewport and the content window pass the messages they do not answer on to the host's
// window, whose component tree hands them back through the SubScreenMsgInterceptor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "driver/ui/mono/gui/dll/Screen.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class CommandInvoker;
class ScrollBoxComponent;
namespace Json {
class Value;
}

class SubScreen : public Screen {
  public:
    enum Option : int32_t { FrameEdge = 1, TitleBar = 2, RestoreButton = 4 };
    struct Colour {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
    };
    using Bar = std::vector<Colour>;

    // Ties the scroll box to the vertical position of the content window.
    class ScrollCoordinator : public Coordinator {
      public:
        static std::shared_ptr<ScrollCoordinator> create(const std::wstring& name, HWND owner);

        void onModelUpdate() override {}
        // Moves the content to the scroll box's position.
        void execute() override;
        void onValueChanged() override {}
        std::wstring getTypeName() const override { return L"SubScreen::ScrollCoordinator"; }
        // Both keep the first value given.
        virtual void setGui(const std::shared_ptr<ScrollBoxComponent>& scrollBox);
        virtual void setTarget(const std::weak_ptr<SubScreen>& target);

      private:
        ScrollCoordinator(const std::wstring& name, HWND owner)
            : Coordinator(name, nullptr, owner, nullptr) {}

        std::shared_ptr<ScrollBoxComponent> scrollBox_;
        std::weak_ptr<SubScreen> target_;
    };

    // The area in description units; the host is kept weakly.
    SubScreen(const ScreenEnvironment& environment, const GeometryRecord& area,
              const std::weak_ptr<Screen>& host, std::shared_ptr<ControlIdPool> controlIds,
              int32_t options, bool buildsOwnComponents);
    ~SubScreen() override;

    bool handleOwnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT& result) override;
    // The host window owns the dialog.
    void openDialog(const std::wstring& dialogName) override;
    std::wstring findNameByWindow(HWND window) override;
    void build(HWND window) override;
    // ok, cancel and the drawing lock act on the host, so that they cover the whole page.
    void lockWindowUpdate(bool locking) override;
    std::wstring getTypeName() const override { return L"SubScreen"; }
    bool ok() override;
    void cancel() override;

    virtual void paintTitleBar(HDC dc);
    // Nothing when that layout is shown already.
    virtual void showScreen(const std::wstring& layoutName);
    virtual void createWindows();
    virtual void setScrollOffset(int32_t offset);
    // The window after which the sub-screen's windows come in the tab order.
    virtual void setZOrderAnchor(const std::shared_ptr<GuiComponent>& anchor);
    // The tab control whose body texture is the background; the host window without one.
    virtual void setBackgroundSource(const std::shared_ptr<GuiComponent>& source);
    virtual void ensureFocusVisible();
    virtual HWND getHostWindow();
    virtual void rebuild();
    virtual void layoutWindows();
    // The new window and its previous window procedure.
    virtual std::pair<HWND, WNDPROC> createSubclassedStatic(HWND parent, const RECT& pixels);
    virtual void loadTitleBarColours();
    virtual void paintTitleGradient(HDC dc);
    virtual void drawTitleText(HDC dc);

    // Left, top, width and height in pixels and in description units (the title bar excluded
    // once the windows exist).
    const GeometryRecord& pixelArea() const { return pixelArea_; }
    const GeometryRecord& unitArea() const { return unitArea_; }
    int32_t options() const { return options_; }
    int32_t contentHeight() const { return contentHeight_; }
    int32_t scrollOffset() const { return scrollOffset_; }
    HWND viewport() const { return viewport_; }
    const std::shared_ptr<ScrollBoxComponent>& scrollBox() const { return scrollBox_; }
    const std::shared_ptr<GuiComponent>& restoreButton() const { return restoreButton_; }
    const std::vector<Bar>& titleBars() const { return bars_; }
    Colour titleColour() const { return titleColour_; }

  protected:
    // A sub-screen of no area, host or windows, for doubles.
    SubScreen() = default;

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void eraseContent(HDC dc);
    void createFrameEdge();
    void createScrollBox();
    void chooseBackgroundBrush();
    void makeRestoreButton();
    void showRoot();
    void invalidateShown();
    void placeWindows(int32_t usableWidth);
    void orderWindows();
    void readBars(const Json::Value* document, const std::wstring& path);
    void releaseWindows();

    GeometryRecord pixelArea_;
    GeometryRecord unitArea_;
    int32_t titleHeight_ = 0;
    int32_t contentHeight_ = 0;
    std::weak_ptr<Screen> host_;
    HWND hostWindow_ = nullptr;
    HWND viewport_ = nullptr;
    WNDPROC contentProc_ = nullptr;
    WNDPROC viewportProc_ = nullptr;
    std::shared_ptr<GuiComponent> frameEdge_;
    std::shared_ptr<GuiComponent> restoreButton_;
    std::shared_ptr<CommandInvoker> restoreCommand_;
    std::shared_ptr<ScrollBoxComponent> scrollBox_;
    std::shared_ptr<ScrollCoordinator> scrollCoordinator_;
    std::shared_ptr<GuiComponent> backgroundSource_;
    std::shared_ptr<GuiComponent> zOrderAnchor_;
    HBRUSH backgroundBrush_ = nullptr;
    bool systemBrush_ = false;
    int32_t scrollOffset_ = 0;
    HWND lastFocus_ = nullptr;
    int32_t options_ = 0;
    int32_t dx_ = 0;
    int32_t dy_ = 0;
    bool displacementRecorded_ = false;
    std::vector<Bar> bars_;
    Colour titleColour_;
    std::wstring colourSetting_;
};
