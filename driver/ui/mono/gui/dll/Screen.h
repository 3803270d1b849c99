// A screen: one window of the property-sheet user interface whose content comes from the
// layout description of its name (a property page, a sub-dialog or an embedded sub-screen).
// On WM_INITDIALOG it builds its settings model, input validator, help launcher and component
// tree; it hands its window's messages to the components, repaints what they invalidated,
// answers help requests and carries OK, Cancel, restore defaults, apply now, validation and
// the commit of pending values.
//
// The window components find their screen through the GWLP_USERDATA of the window that hosts
// them: its type name and the two lists of rectangles it repaints after each message of its
// window (without erasing first, then with erasing).
//
// Every operation runs on the property sheet's thread. The operations that reach into the
// model, the components, the help, the sub-screen or the window system keep what they raise to
// themselves; findNameByWindow, getName and validate pass it on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "common/script/DIContainer.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"

class Application;
class ApplicationRegistry;
class ControlIdPool;
class CriticalSectionLock;
class DriverInfo;
class GuiComponent;
class HelpLauncher;
class InputValidator;
class Layout;
class LayoutRepository;
class LocalStorage;
class MetaDataAdapter;
class MetaDataIF;
class PrinterHandle;
class ShortcutModel;

class Screen : public std::enable_shared_from_this<Screen> {
  public:
    // The environment's services are taken (strongly, the layouts weakly); it is not kept.
    Screen(std::wstring name, const ScreenEnvironment& environment, std::wstring typeName,
           bool buildsOwnComponents);
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The result is 0 when the caller hands it in; false for every message while busy.
    virtual bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT& result);
    // Commits the pending values, then opens the dialog of that name.
    virtual void openDialog(const std::wstring& dialogName);
    // Both keep the first value given.
    virtual void setSubScreen(const std::shared_ptr<Screen>& screen);
    virtual void setPageRegistry(const std::shared_ptr<ApplicationRegistry>& registry);
    virtual void setApplicationRegistry(const std::shared_ptr<ApplicationRegistry>& registry);
    // Disables the components and suspends the model's notifications (the sub-screen's too).
    virtual void lockReadOnly();
    virtual void enableTabTexture();
    virtual bool usesTabTexture();
    virtual std::wstring findNameByWindow(HWND window);
    virtual std::wstring getName() const;
    virtual HWND getWindow() const;
    // Once between two teardowns, and only with a layout repository and a control-id pool.
    virtual void build(HWND window);
    virtual void teardown();
    virtual void setBusy(bool state);
    // Locks the window's drawing when it is unlocked, else unlocks it; the argument is not
    // read here.
    virtual void lockWindowUpdate(bool locking);
    // "PropertyPage", "SubDialog", "SubScreen", ...
    virtual std::wstring getTypeName() const = 0;
    // Builds the components of a screen that makes its own; nothing here.
    virtual void populate(const std::vector<DI::InstanceItem>& items);
    // The messages a kind of screen answers before its components; none here.
    virtual bool handleOwnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  LRESULT& result);
    // Empty when it cannot be made.
    virtual std::shared_ptr<ScreenContext> createContext();
    virtual void repaintAreas();
    // What OK and Cancel of a layout do; nothing here.
    virtual bool ok();
    virtual void cancel();
    virtual void showHelp();
    virtual void restoreDefaults();
    virtual void applyNow();
    virtual void refreshModel();
    virtual void commitSettings(bool notify);
    virtual bool validate(bool showMessage);

    // A rectangle in client coordinates of the screen's window.
    void queueRepaint(const RECT& rect, bool erase) {
        (erase ? repaintWithErase : repaintWithoutErase).push_back(rect);
    }
    // Both lists, leaving them empty.
    std::pair<std::vector<RECT>, std::vector<RECT>> takeRepaintLists() {
        return {std::move(repaintWithoutErase), std::move(repaintWithErase)};
    }

    // The screen stored in the window's GWLP_USERDATA, or null.
    static Screen* of(HWND window) {
        return window ? reinterpret_cast<Screen*>(GetWindowLongPtrW(window, GWLP_USERDATA))
                      : nullptr;
    }
    // The drawing lock of the window's screen; unlocking first refreshes the group containers
    // of a screen that is no sub-screen.
    static void lockWindowUpdateOf(HWND window, bool locking);

  protected:
    // A screen of no name and type over an empty environment.
    Screen();
    // The services this screen was given, for the screens it opens.
    ScreenEnvironment environment() const;
    // What a screen of its own window (a property page, a sub-dialog) builds with unless it
    // was given them: a registry of its own and control ids from 1000 to 32767.
    void provideOwnRegistryAndIds();

    PrinterHandle* printerHandle = nullptr;
    MetaDataIF* metaData = nullptr;
    CriticalSectionLock* lock = nullptr;
    std::shared_ptr<DriverInfo> driverInfo;
    HWND window = nullptr;
    std::wstring name;
    std::shared_ptr<InputValidator> inputValidator;
    std::shared_ptr<Application> settingsModel;
    std::shared_ptr<MetaDataAdapter> metaDataAdapter;
    std::shared_ptr<ApplicationRegistry> applications;
    std::shared_ptr<ApplicationRegistry> pageRegistry;
    std::shared_ptr<LocalStorage> localStorage;
    std::shared_ptr<ShortcutModel> shortcutModel;
    std::shared_ptr<GuiComponent> rootComponent;
    std::shared_ptr<ControlIdPool> controlIds;
    std::shared_ptr<Screen> subScreen;
    std::weak_ptr<LayoutRepository> layouts;
    std::weak_ptr<Layout> layout;
    std::shared_ptr<HelpLauncher> helpLauncher;
    std::wstring typeName;
    bool busy = false;
    bool tabTexture = false;
    bool buildsOwnComponents = false;
    uint16_t updateLockCount = 0;
    std::vector<RECT> repaintWithoutErase;
    std::vector<RECT> repaintWithErase;

  private:
    void buildParts(HWND window);
    std::vector<DI::InstanceItem> makeBuiltinItems();
    void buildLayout(const std::vector<DI::InstanceItem>& items);
    bool dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void initDialog(HWND window);
    void paintWindow(HWND window);
    void showControlHelp(const HELPINFO* info);
    bool helpWindowsOwned() const;
};
