// The base of every window component of the screens: a named component that wraps at most one
// child window of its screen's dialog, creates it on first activation, keeps it shown, enabled
// or hidden as its display state says while it is active, takes part in the routing of the
// dialog's messages and runs message actions on the messages of its own window.
//
// Window-touching operations swallow every failure and leave the component as it stood.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

class Command;
class ControlIdPool;
class Coordinator;
class GuiContainer;
class MetaDataIF;

// A rectangle of a layout in description units and the window style bits added to the control.
struct GeometryRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t style = 0;
};

// Whether a message of the component's window is one an action waits for.
using MessageMatcher = bool (*)(UINT message, WPARAM wParam, LPARAM lParam);

class GuiComponent {
  public:
    enum DisplayState : int32_t { Enabled = 0, Disabled = 1, Hidden = 2 };
    static constexpr uint16_t kNoId = 0xFFFF;

    GuiComponent(std::wstring name, const GeometryRecord& geometry, uint16_t id, HWND parentWindow,
                 std::weak_ptr<Coordinator> coordinator, std::shared_ptr<ControlIdPool> idPool,
                 MetaDataIF* metaData);
    virtual ~GuiComponent();
    GuiComponent(const GuiComponent&) = delete;
    GuiComponent& operator=(const GuiComponent&) = delete;

    // A message of the dialog window (not of the component's own window).
    virtual bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT& result);
    virtual void paint(HDC dc);
    virtual void onCommand(uint16_t code);
    // Parent client pixels; every edge of the window's rectangle counts as inside.
    virtual bool hitTest(int32_t x, int32_t y);
    virtual void show();
    virtual void invalidate(bool erase);
    virtual void moveBy(int32_t dx, int32_t dy);
    virtual void activate();
    virtual bool isActive();
    virtual void deactivate();
    virtual void setHidden();
    virtual void setEnabled();
    virtual void setDisabled(bool hide);
    virtual bool isEnabled();
    virtual bool isDisabled();
    virtual bool isHidden();
    virtual void restoreDefaults();
    virtual void setText(const std::wstring& text);
    virtual bool setFocus();
    virtual bool focusNext(const std::shared_ptr<GuiComponent>& child);
    virtual HWND createWindow() = 0;
    virtual RECT getRect();
    virtual void setStyle(uint32_t bits, bool replace);
    virtual void clearStyle(uint32_t bits);
    virtual std::wstring getName() const;
    virtual uint16_t getId();
    virtual HWND getHandle();
    virtual std::wstring getTypeName() const = 0;
    virtual std::shared_ptr<GuiComponent> findComponent(const std::wstring& typeName,
                                                        const std::wstring& name);
    virtual std::shared_ptr<Coordinator> findCoordinator(const std::wstring& typeName,
                                                         const std::wstring& name);
    virtual std::wstring findNameByWindow(HWND window);
    virtual void addMessageAction(MessageMatcher matcher, const std::shared_ptr<Command>& command);
    virtual void suppressMessage(UINT message);

    // Set by makeSharedChecked (again when the earlier reference has expired).
    void setSelf(const std::shared_ptr<GuiComponent>& self) {
        if (self_.expired())
            self_ = self;
    }
    std::shared_ptr<GuiComponent> self() const { return self_.lock(); }
    // The container sets itself when it adopts the component.
    void setParent(const std::weak_ptr<GuiContainer>& parent) { parent_ = parent; }
    std::shared_ptr<GuiContainer> parent() const { return parent_.lock(); }
    std::shared_ptr<Coordinator> coordinator() const { return coordinator_.lock(); }
    HWND parentWindow() const { return parentWindow_; }
    MetaDataIF* metaData() const { return metaData_; }
    const std::wstring& caption() const { return caption_; }
    int32_t displayState() const { return displayState_; }

    // The procedure every subclassed component window runs.
    static LRESULT CALLBACK componentWindowProc(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam);

  protected:
    // The window class, style and text of derived windows: the component's rectangle, parent
    // window and id.
    HWND createChildWindow(const wchar_t* windowClass, const std::wstring& text, uint32_t style,
                           uint32_t exStyle);
    // ShowWindow and EnableWindow for the state, then invalidate(true).
    void applyState(int32_t state);
    // Subclasses the window when message actions wait for its messages.
    void subclassForActions();
    // Takes the replacement in place of the window, which it answers for the caller to destroy;
    // the replacement is subclassed when message actions exist.
    HWND swapWindow(HWND replacement);
    // The style word the next window is created with; the current window keeps its own.
    void recordStyle(uint32_t style) { style_ = style; }
    // Where the window ended up when the control placed itself; the window is not moved.
    void shiftRecordedPosition(int32_t dx, int32_t dy) {
        x_ += dx;
        y_ += dy;
    }
    void setLabelText(bool label) { labelText_ = label; }
    void setCaption(const std::wstring& caption) { caption_ = caption; }
    const std::wstring& name() const { return name_; }
    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The height the control took for itself, in pixels.
    void setHeight(int32_t height) { height_ = height; }
    uint32_t style() const { return style_; }
    HWND window() const { return window_; }

  private:
    void changeState(int32_t state);
    void subclass();
    void restoreWindowProc();
    LRESULT runWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::weak_ptr<GuiComponent> self_;
    std::weak_ptr<GuiContainer> parent_;
    std::weak_ptr<Coordinator> coordinator_;
    HWND parentWindow_;
    HWND window_ = nullptr;
    int32_t x_;
    int32_t y_;
    int32_t width_;
    int32_t height_;
    uint32_t style_;
    uint16_t id_;
    std::wstring name_;
    std::wstring caption_;
    bool active_ = false;
    int32_t displayState_ = Enabled;
    std::shared_ptr<ControlIdPool> idPool_;
    MetaDataIF* metaData_;
    bool labelText_ = false;
    WNDPROC savedWindowProc_ = nullptr;
    std::map<MessageMatcher, std::vector<std::shared_ptr<Command>>> messageActions_;
    std::set<UINT> suppressedMessages_;
};
