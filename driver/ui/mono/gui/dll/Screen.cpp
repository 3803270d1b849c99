/*
 * Runs a screen from its window's messages. handleMessage passes each one to dispatch, which deals
 * with creation, painting, help and destruction itself and offers the rest to the derived screen
 * and then to the root component. buildParts makes the model, validator and help launcher, gives
 * the layout's container its built-in instances and takes the component bearing the screen's name
 * as the root. The busy flag keeps messages out while build or teardown runs, and teardown clears
 * what the build guard checks, so that a screen can be built again.
 */
#include "driver/ui/mono/gui/dll/Screen.h"

#include <new>

#include "common/foundation/DriverContext.h"
#include "common/script/LayoutRepository.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ApplicationCommands.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/HelpLauncher.h"
#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/Theme.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/PropertyPageWindow.h"

namespace {

constexpr UINT kSheetApply = 0x046E;      // PSM_APPLY
constexpr UINT kSheetUnchanged = 0x046D;  // PSM_UNCHANGED
// The caller's context asks for topmost dialogs and owned help windows.
constexpr DWORD kOwnedWindows = 0x80;

template <class Step>
void quietly(Step step) {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace

Screen::Screen() = default;

Screen::Screen(std::wstring name, const ScreenEnvironment& environment, std::wstring typeName,
               bool buildsOwnComponents)
    : printerHandle(environment.printerHandle),
      metaData(environment.metaData),
      lock(environment.lock),
      driverInfo(environment.driverInfo.lock()),
      name(std::move(name)),
      metaDataAdapter(environment.metaDataAdapter.lock()),
      applications(environment.applications.lock()),
      localStorage(environment.localStorage.lock()),
      shortcutModel(environment.shortcutModel.lock()),
      layouts(environment.layouts),
      typeName(std::move(typeName)),
      buildsOwnComponents(buildsOwnComponents) {}

Screen::~Screen() = default;

bool Screen::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT& result) {
    // Messages sent back in the middle of build or teardown would otherwise meet half-made or
    // half-released parts.
    if (busy)
        return false;
    bool handled = false;
    try {
        // Assigned only when dispatch returns, so a throw reports the message as unhandled even if
        // result was already written.
        handled = dispatch(window, message, wParam, lParam, result);
    } catch (...) {
    }
    return handled;
}

// The screen's own branches first, then the derived screen's and the components' handling;
// an exception leaves the message unhandled unless a handler had answered it before.
bool Screen::dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_DESTROY:
            setBusy(true);
            teardown();
            setBusy(false);
            result = 0;
            return true;
        case WM_PAINT:
            paintWindow(window);
            result = 0;
            return true;
        case WM_HELP:
            showControlHelp(reinterpret_cast<const HELPINFO*>(lParam));
            result = 1;
            return true;
        case WM_INITDIALOG:
            initDialog(window);
            result = 1;
            return true;
        default:
            break;
    }
    bool handled = handleOwnMessage(window, message, wParam, lParam, result);
    if (!handled && rootComponent)
        handled = rootComponent->handleMessage(window, message, wParam, lParam, result);
    // Runs after unhandled messages too. The four cases above return before it, so rectangles
    // queued during them wait for a later message.
    repaintAreas();
    return handled;
}

void Screen::initDialog(HWND window) {
    if (tabTexture)
        quietly([&] { Theme::enableDialogTabTexture(window); });
    setBusy(true);
    try {
        build(window);
        if (rootComponent && settingsModel) {
            rootComponent->show();
            settingsModel->notifyObservers();
        }
    } catch (...) {
        // Left set, the flag would make the screen ignore every further message.
        setBusy(false);
        throw;
    }
    setBusy(false);
}

// The update region is validated also without components, or the window would be asked to
// paint again and again.
void Screen::paintWindow(HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    try {
        if (rootComponent && dc)
            rootComponent->paint(dc);
    } catch (...) {
        EndPaint(window, &paint);
        throw;
    }
    EndPaint(window, &paint);
}

void Screen::showControlHelp(const HELPINFO* info) {
    if (info == nullptr)
        return;
    HWND control = reinterpret_cast<HWND>(info->hItemHandle);
    std::wstring screenName = name;
    // The screen's own components are searched first, then the sub-screen's. The screen name
    // changes together with the search, so that the help gets the pair that belongs together; an
    // item found in neither is passed on empty.
    std::wstring itemName = rootComponent ? rootComponent->findNameByWindow(control) : L"";
    if (itemName.empty() && subScreen) {
        screenName = subScreen->getName();
        itemName = subScreen->findNameByWindow(control);
    }
    if (helpLauncher)
        helpLauncher->showItemHelp(screenName, itemName);
}

void Screen::openDialog(const std::wstring& dialogName) {
    quietly([&] {
        // Pending text reaches the shared model before the dialog opens over it. It is committed
        // even when the layouts are gone and nothing opens.
        commitSettings(true);
        if (!layouts.lock())
            return;
        openDialogByName(dialogName, environment(), window, settingsModel);
    });
}

ScreenEnvironment Screen::environment() const {
    ScreenEnvironment environment;
    environment.printerHandle = printerHandle;
    environment.metaData = metaData;
    environment.lock = lock;
    environment.driverInfo = driverInfo;
    environment.layouts = layouts;
    environment.metaDataAdapter = metaDataAdapter;
    environment.applications = applications;
    environment.localStorage = localStorage;
    environment.shortcutModel = shortcutModel;
    return environment;
}

void Screen::setSubScreen(const std::shared_ptr<Screen>& screen) {
    if (!subScreen)
        subScreen = screen;
}

void Screen::setPageRegistry(const std::shared_ptr<ApplicationRegistry>& registry) {
    if (!pageRegistry)
        pageRegistry = registry;
}

// Replaces the registry on each call, unlike the two setters above, and passes it to the
// sub-screen and to a model already built; a later build hands it to the new model.
void Screen::setApplicationRegistry(const std::shared_ptr<ApplicationRegistry>& registry) {
    quietly([&] {
        applications = registry;
        if (subScreen)
            subScreen->setApplicationRegistry(registry);
        if (settingsModel)
            settingsModel->setRegistry(registry);
    });
}

// Has to follow the build: without a root component this screen's model is not suspended, and a
// rebuild makes a new model.
void Screen::lockReadOnly() {
    quietly([&] {
        if (rootComponent) {
            rootComponent->setDisabled(false);
            if (settingsModel)
                settingsModel->setNotifySuspended(true);
        }
        if (subScreen)
            subScreen->lockReadOnly();
    });
}

// The flag serves a call that comes before there is a window, as initDialog then applies the
// texture; an existing window gets it at once.
void Screen::enableTabTexture() {
    tabTexture = true;
    if (window)
        quietly([&] { Theme::enableDialogTabTexture(window); });
}

bool Screen::usesTabTexture() {
    return tabTexture;
}

std::wstring Screen::findNameByWindow(HWND control) {
    return rootComponent ? rootComponent->findNameByWindow(control) : std::wstring();
}

std::wstring Screen::getName() const {
    return name;
}

HWND Screen::getWindow() const {
    return window;
}

// Has to run before build, which does nothing without an id pool. Teardown keeps both, so a
// rebuild goes on with the same registry and pool.
void Screen::provideOwnRegistryAndIds() {
    if (!pageRegistry)
        pageRegistry = std::make_shared<ApplicationRegistry>();
    if (!controlIds)
        controlIds = std::make_shared<ControlIdPool>(1000, 32767, 0xFFFF, 1000);
}

void Screen::build(HWND dialogWindow) {
    try {
        buildParts(dialogWindow);
    } catch (...) {
        // Drops the parts made so far, so that the guard in buildParts lets a later build through.
        teardown();
    }
}

void Screen::buildParts(HWND dialogWindow) {
    // Any surviving part means that the screen is already built, and a second build would replace
    // parts in use. The refusal is silent.
    if (!layouts.lock() || settingsModel || rootComponent || inputValidator || !controlIds)
        return;
    settingsModel = Application::create(metaData, driverInfo, metaDataAdapter, applications);
    inputValidator = InputValidator::create(dialogWindow, metaData, settingsModel);
    // Set before the built-in items are made, because createContext copies the window into the
    // context.
    window = dialogWindow;
    helpLauncher = std::make_shared<HelpLauncher>(metaData, helpWindowsOwned() ? window : nullptr);
    const std::vector<DI::InstanceItem> items = makeBuiltinItems();
    if (buildsOwnComponents)
        populate(items);
    else
        buildLayout(items);
    // Comes after the components, so that a sub-screen set while they were built gets the registry
    // too.
    if (pageRegistry) {
        if (settingsModel)
            settingsModel->registerWith(pageRegistry);
        if (subScreen)
            subScreen->setPageRegistry(pageRegistry);
    }
    if (HDC dc = GetDC(window)) {
        SetBkMode(dc, TRANSPARENT);
        ReleaseDC(window, dc);
    }
}

bool Screen::helpWindowsOwned() const {
    DriverContext* context = metaData != nullptr ? metaData->getContext() : nullptr;
    return context != nullptr && context->has(kOwnedWindows);
}

// "screen", "context" and "application", in this order.
std::vector<DI::InstanceItem> Screen::makeBuiltinItems() {
    std::vector<DI::InstanceItem> items;
    // Yields null for a screen that no shared pointer owns, where shared_from_this would throw.
    items.push_back({L"screen", typeName, weak_from_this().lock()});
    items.push_back({L"context", L"ScreenContext", createContext()});
    auto target =
        makeSharedChecked(new (std::nothrow) ApplicationCommandTarget(createContext(), items));
    items.push_back({L"application", L"Application", target});
    return items;
}

void Screen::buildLayout(const std::vector<DI::InstanceItem>& items) {
    std::shared_ptr<LayoutRepository> repository = layouts.lock();
    std::shared_ptr<Layout> loaded = repository ? repository->load(name) : nullptr;
    // Held weakly: the local pointer keeps the layout alive through this method, and teardown has
    // to ask whether it still exists.
    layout = loaded;
    if (!loaded)
        return;
    if (const std::shared_ptr<DIContainer>& container = loaded->getContainer()) {
        for (const DI::InstanceItem& item : items)
            container->addInstance(item);
        container->startBuild();
    }
    // The cast is not checked, so the component named like the screen must be a GuiComponent.
    rootComponent = std::static_pointer_cast<GuiComponent>(loaded->getComponent(name));
}

// Releases what buildParts made and can run twice, as the second pass finds the pointers empty.
// The container is finished first, while this screen still holds the model and the components. The
// window, registry and id pool stay.
void Screen::teardown() {
    quietly([&] {
        if (std::shared_ptr<Layout> built = layout.lock()) {
            if (built->getContainer())
                built->getContainer()->finishBuild();
        }
        layout.reset();
        settingsModel.reset();
        rootComponent.reset();
        inputValidator.reset();
        if (subScreen) {
            subScreen->teardown();
            subScreen.reset();
        }
        helpLauncher.reset();
    });
}

void Screen::setBusy(bool state) {
    busy = state;
}

// Toggles instead of nesting: the first call finds 0, locks and sets 1; the second lowers it to 0
// and unlocks; a third locks again. Two lock requests in a row therefore end unlocked, so callers
// have to pair their calls.
void Screen::lockWindowUpdate(bool) {
    quietly([&] {
        if (updateLockCount == 0) {
            LockWindowUpdate(window);
            updateLockCount = 1;
        } else if (--updateLockCount == 0) {
            LockWindowUpdate(nullptr);
        }
    });
}

void Screen::lockWindowUpdateOf(HWND window, bool locking) {
    Screen* screen = of(window);
    if (screen == nullptr)
        return;
    // The argument decides just this refresh, which comes before the drawing state changes; the
    // toggle below chooses between locking and unlocking by its count.
    if (!locking && screen->typeName != L"Screen::SubScreen" && screen->rootComponent) {
        if (auto container = std::dynamic_pointer_cast<GuiContainer>(screen->rootComponent))
            quietly([&] { container->invalidateContainers(); });
    }
    screen->lockWindowUpdate(locking);
}

void Screen::populate(const std::vector<DI::InstanceItem>&) {}

bool Screen::handleOwnMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

// A snapshot: one made before buildParts has set the model and validator carries null for them,
// and pointers replaced in the screen later do not reach it.
std::shared_ptr<ScreenContext> Screen::createContext() {
    std::shared_ptr<ScreenContext> context;
    try {
        context = std::make_shared<ScreenContext>();
    } catch (...) {
        return nullptr;
    }
    context->window = window;
    context->printerHandle = printerHandle;
    context->metaData = metaData;
    context->lock = lock;
    context->layouts = layouts;
    context->settingsModel = settingsModel;
    context->inputValidator = inputValidator;
    context->localStorage = localStorage;
    context->controlIds = controlIds;
    context->driverInfo = driverInfo;
    context->applications = applications;
    context->metaDataAdapter = metaDataAdapter;
    context->shortcutModel = shortcutModel;
    return context;
}

void Screen::repaintAreas() {
    quietly([&] {
        if (repaintWithoutErase.empty() && repaintWithErase.empty())
            return;
        // Emptied before anything is drawn, as UpdateWindow paints synchronously and rectangles
        // queued meanwhile must wait for the next round.
        auto lists = takeRepaintLists();
        for (const RECT& area : lists.first)
            InvalidateRect(window, &area, FALSE);
        // Windows keeps a single update region and erases all of it once one part asks for
        // erasing. Painting the first list now keeps its areas from being erased along with the
        // second.
        if (!lists.first.empty() && !lists.second.empty())
            UpdateWindow(window);
        for (const RECT& area : lists.second)
            InvalidateRect(window, &area, TRUE);
    });
}

bool Screen::ok() {
    return false;
}

void Screen::cancel() {}

void Screen::showHelp() {
    quietly([&] {
        if (helpLauncher)
            helpLauncher->showScreenHelp(name, subScreen ? subScreen->getName() : std::wstring());
    });
}

void Screen::restoreDefaults() {
    quietly([&] {
        if (subScreen)
            subScreen->restoreDefaults();
        if (settingsModel)
            settingsModel->restoreDefaults();
        if (rootComponent)
            rootComponent->restoreDefaults();
        notifyPageChanged(window);
    });
}

// The page is marked unchanged at once; the sheet applies its pages after the current message.
void Screen::applyNow() {
    quietly([&] {
        if (HWND page = findPropertyPageWindow(window))
            PostMessageW(GetParent(page), kSheetApply, 0, 0);
        if (HWND page = findPropertyPageWindow(window))
            SendMessageW(GetParent(page), kSheetUnchanged, reinterpret_cast<WPARAM>(page), 0);
    });
}

void Screen::refreshModel() {
    quietly([&] {
        if (settingsModel)
            settingsModel->refresh(true, true);
    });
}

void Screen::commitSettings(bool notify) {
    quietly([&] {
        // False keeps the sub-screen's commit from notifying; this screen's model does so
        // afterwards, if the caller asked for it.
        if (subScreen)
            subScreen->commitSettings(false);
        if (settingsModel)
            settingsModel->commitStrings(notify);
    });
}

// The sub-screen is asked first and a failure there ends the check, so one call does not show the
// messages of both. Without a validator, as before a build or after teardown, the screen itself
// counts as valid.
bool Screen::validate(bool showMessage) {
    if (subScreen && !subScreen->validate(showMessage))
        return false;
    return inputValidator ? inputValidator->validate(showMessage) : true;
}
