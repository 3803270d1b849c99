// What the pages of one property sheet share: the count of built pages and of the pages that
// reported the sheet's Apply, the caller's callback (1 once every built page applied and all
// are valid, 0 on Cancel), the save of the sheet's default document after a valid apply, and
// the mouse hook of the sheet's thread that sends wheel turns to the window under the cursor
// rather than to the focused control.
//
// The hook map (thread id to hook) is module-wide and kept under the caller's lock. A thread
// that has a hook already installs no second one, so that a second sheet on the thread leaves
// nothing behind that is never removed.
//
// Every operation runs on the sheet's thread and keeps what it raises to itself.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include <windows.h>

class Command;
class CriticalSectionLock;
class LocalStorage;
class MetaDataIF;
class Screen;

// The caller's notification: its context, the code (1 applied, 0 cancelled) and two values
// that carry nothing.
using PropertySheetCallback = void (*)(void* context, int32_t code, LPARAM value1, LPARAM value2);

class PropertySheetHost {
  public:
    PropertySheetHost(MetaDataIF* metaData, std::shared_ptr<LocalStorage> localStorage,
                      std::wstring scopeName, CriticalSectionLock* lock,
                      PropertySheetCallback callback, void* callbackContext);
    virtual ~PropertySheetHost();
    PropertySheetHost(const PropertySheetHost&) = delete;
    PropertySheetHost& operator=(const PropertySheetHost&) = delete;

    // "documentproperties" or "deviceproperties".
    const std::wstring& getScopeName() const { return scopeName; }
    // Counts the page (again, when it was registered before).
    void registerPage(const std::shared_ptr<Screen>& page);
    // A page's teardown.
    void lowerPageCount();
    // The apply completes at the report that makes as many as there are built pages.
    void onPageApplied();
    void onPageReset();
    // The first page window: remembers the sheet and installs the thread's wheel hook.
    void onPageInitDialog(HWND pageWindow);
    void onPageDestroy();
    // Pages without a window answer true.
    bool allPagesValid();
    // Run once, and released, when the apply completes or a page window goes.
    void setCloseCommand(const std::shared_ptr<Command>& command) { closeCommand = command; }

    HWND getSheetWindow() const { return sheetWindow; }
    int32_t getPageCount() const { return pageCount; }
    // The whole sheet was applied with valid pages and the callback was told.
    bool isApplied() const { return applied; }

    static LRESULT CALLBACK mouseWheelHook(int code, WPARAM wParam, LPARAM lParam);

  private:
    void completeApply();
    void runCloseCommand();

    MetaDataIF* metaData;
    std::shared_ptr<LocalStorage> localStorage;
    CriticalSectionLock* lock;
    int32_t pageCount = 0;
    int32_t appliedCount = 0;
    HWND sheetWindow = nullptr;
    std::set<std::shared_ptr<Screen>> pages;
    std::wstring scopeName;
    PropertySheetCallback callback;
    void* callbackContext;
    bool applied = false;
    std::shared_ptr<Command> closeCommand;
};
