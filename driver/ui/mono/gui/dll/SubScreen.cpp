/*
 * Shows a layout inside an area of a host screen, scrolling it when it is too tall. Two subclassed
 * Static windows do this: a viewport fixed on the host and a content window inside it, whose
 * negative y position is the scroll offset. createWindows() has to run first; showScreen() then
 * commits the old layout, tears it down, builds the new one and has layoutWindows() measure and
 * place it. Messages the windows do not treat themselves climb from content to viewport to host,
 * and OK, Cancel and update locking are also passed to the host.
 */
#include "driver/ui/mono/gui/dll/SubScreen.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/include/LangDB.h"
#include "common/script/ResourceResolver.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/Theme.h"
#include "driver/ui/mono/gui/dll/controls/PushButtonComponent.h"
#include "driver/ui/mono/gui/dll/controls/ScrollBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/StaticComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandInvoker.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"

namespace {

// These lengths are description units, whereas kLineStep and kContentMargin below are used as
// pixels.
constexpr int32_t kTitleUnits = 30;
constexpr int32_t kScrollBoxUnits = 20;
constexpr int32_t kLineStep = 25;
constexpr int32_t kContentMargin = 10;
constexpr uint32_t kTabStop = 0x10000;  // WS_TABSTOP
// kPlace moves and sizes without touching the z-order; kOrder changes the z-order alone.
constexpr UINT kPlace = SWP_NOZORDER | SWP_NOACTIVATE;
constexpr UINT kOrder = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

// Stands in when the configuration names no bars. Two bars of three colours give 2 + 2 = 4
// gradient bands in paintTitleGradient().
const std::vector<SubScreen::Bar>& defaultBars() {
    static const std::vector<SubScreen::Bar> bars = {
        {{224, 232, 248}, {208, 224, 240}, {192, 208, 232}},
        {{176, 200, 224}, {184, 208, 232}, {208, 232, 240}},
    };
    return bars;
}
constexpr SubScreen::Colour kDefaultTitle{47, 54, 153};

template <class Step>
void quietly(Step step) {
    try {
        step();
    } catch (...) {
    }
}

// The first three entries, each capped to a byte; false with fewer than three.
bool colourOf(const std::vector<int32_t>& entries, SubScreen::Colour& colour) {
    // On false `colour` keeps its former value, which readBars() relies on for the title.
    if (entries.size() < 3)
        return false;
    auto channel = [](int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); };
    colour = {channel(entries[0]), channel(entries[1]), channel(entries[2])};
    return true;
}

RECT screenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

bool isSetFocus(UINT message, WPARAM, LPARAM) {
    return message == WM_SETFOCUS;
}

}  // namespace

// ---- the scroll coordinator ----

std::shared_ptr<SubScreen::ScrollCoordinator> SubScreen::ScrollCoordinator::create(
    const std::wstring& name, HWND owner) {
    return makeSharedChecked(new ScrollCoordinator(name, owner));
}

// The bar's position is the negated window offset: position 50 puts the content window at y = -50.
// The target is held weakly, so a scroll after the sub-screen has gone does nothing.
void SubScreen::ScrollCoordinator::execute() {
    std::shared_ptr<SubScreen> target = target_.lock();
    if (target && scrollBox_)
        target->setScrollOffset(-scrollBox_->getIntValue());
}

void SubScreen::ScrollCoordinator::setGui(const std::shared_ptr<ScrollBoxComponent>& scrollBox) {
    // The first scroll box stays; later calls are ignored.
    if (!scrollBox_)
        scrollBox_ = scrollBox;
}

void SubScreen::ScrollCoordinator::setTarget(const std::weak_ptr<SubScreen>& target) {
    target_ = target;
}

// ---- construction and windows ----

SubScreen::SubScreen(const ScreenEnvironment& environment, const GeometryRecord& area,
                     const std::weak_ptr<Screen>& host, std::shared_ptr<ControlIdPool> ids,
                     int32_t options, bool ownComponents)
    : Screen(L"", environment, L"Screen::SubScreen", ownComponents),
      host_(host),
      options_(options) {
    controlIds = std::move(ids);
    // The area is kept twice, in pixels for the windows and in units for the components, and each
    // is inset by one of its own measure per side. The two are therefore not exact conversions: at
    // 2 pixels a unit, x 10 and width 100 become 21 and 198 in pixels, but 11 and 98 in units.
    pixelArea_ = {DialogUnits::scaleX(area.x) + 1, DialogUnits::scaleY(area.y),
                  DialogUnits::scaleX(area.width) - 2, DialogUnits::scaleY(area.height), 0};
    unitArea_ = {area.x + 1, area.y, area.width - 2, area.height, 0};
}

// The layout goes first, while the windows its controls sit in still exist.
SubScreen::~SubScreen() {
    teardown();
    releaseWindows();
}

// Content comes before viewport because it is the viewport's child. Handles that died with the
// host are skipped by the IsWindow() test.
void SubScreen::releaseWindows() {
    quietly([&] {
        const std::pair<HWND, WNDPROC> windows[] = {{window, contentProc_},
                                                    {viewport_, viewportProc_}};
        for (const auto& [handle, previous] : windows) {
            if (handle == nullptr || !IsWindow(handle))
                continue;
            // Put back before DestroyWindow(), so the destruction messages go to the Static class
            // and no longer reach this object.
            if (previous != nullptr)
                SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
            DestroyWindow(handle);
        }
        window = nullptr;
        viewport_ = nullptr;
        // A brush from GetSysColorBrush() belongs to the system and must not be deleted.
        if (backgroundBrush_ != nullptr && !systemBrush_)
            DeleteObject(backgroundBrush_);
        backgroundBrush_ = nullptr;
    });
}

HWND SubScreen::getHostWindow() {
    return hostWindow_;
}

// To be called once, on an object already held by a shared_ptr: a second call would cut the title
// strip off again, and createScrollBox() uses shared_from_this().
void SubScreen::createWindows() {
    std::shared_ptr<Screen> host = host_.lock();
    hostWindow_ = host ? host->getWindow() : nullptr;
    // The strip is taken off the top before anything is placed. An area at y 10 with height 200
    // becomes y 40 and height 170 in units, and the frame and scroll box follow that reduced area.
    if (options_ & TitleBar) {
        titleHeight_ = DialogUnits::scaleY(kTitleUnits);
        pixelArea_.y += titleHeight_;
        pixelArea_.height -= titleHeight_;
        unitArea_.y += kTitleUnits;
        unitArea_.height -= kTitleUnits;
    }
    if (options_ & FrameEdge)
        createFrameEdge();
    std::tie(viewport_, viewportProc_) = createSubclassedStatic(
        hostWindow_, {pixelArea_.x, pixelArea_.y, pixelArea_.x + pixelArea_.width,
                      pixelArea_.y + pixelArea_.height});
    std::tie(window, contentProc_) =
        createSubclassedStatic(viewport_, {0, 0, pixelArea_.width, pixelArea_.height});
    createScrollBox();
    chooseBackgroundBrush();
}

void SubScreen::createFrameEdge() {
    // One unit larger on each side, so the frame surrounds the area instead of covering it.
    const GeometryRecord edge{unitArea_.x - 1, unitArea_.y - 1, unitArea_.width + 2,
                              unitArea_.height + 2, 0};
    frameEdge_ = StaticComponent::create(L"", edge, hostWindow_, controlIds, metaData,
                                         StaticComponent::BlackFrame, L"", false);
    if (frameEdge_)
        frameEdge_->show();
}

void SubScreen::createScrollBox() {
    scrollCoordinator_ = ScrollCoordinator::create(L"", hostWindow_);
    // Lies inside the area at its right edge; layoutWindows() narrows the windows by the same
    // width when the bar is needed.
    const GeometryRecord bar{unitArea_.x + unitArea_.width - kScrollBoxUnits, unitArea_.y,
                             kScrollBoxUnits, unitArea_.height, 1};
    scrollBox_ = ScrollBoxComponent::create(L"", bar, GeometryRecord{}, hostWindow_,
                                            scrollCoordinator_, controlIds, metaData);
    // Without a bar the sub-screen still works, unscrolled; the other methods test for null.
    if (!scrollBox_)
        return;
    scrollCoordinator_->setGui(scrollBox_);
    scrollCoordinator_->setTarget(std::static_pointer_cast<SubScreen>(shared_from_this()));
    scrollBox_->show();
    // Keeps the bar from being a Tab stop among the layout's controls.
    scrollBox_->clearStyle(kTabStop);
    scrollBox_->setPageWindow(viewport_);
}

void SubScreen::chooseBackgroundBrush() {
    if (tabTexture) {
        HWND source = backgroundSource_ ? backgroundSource_->getHandle() : hostWindow_;
        backgroundBrush_ = Theme::createTabBackgroundBrush(source, viewport_);
    }
    // Remembers who owns the brush for releaseWindows(). The plain button-face colour serves both
    // when no texture is wanted and when none could be made.
    systemBrush_ = backgroundBrush_ == nullptr;
    if (systemBrush_)
        backgroundBrush_ = GetSysColorBrush(COLOR_BTNFACE);
}

std::pair<HWND, WNDPROC> SubScreen::createSubclassedStatic(HWND parent, const RECT& pixels) {
    // WS_EX_CONTROLPARENT lets the dialog manager's Tab navigation descend into the controls
    // inside.
    HWND created = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_NOPARENTNOTIFY, L"Static", L"",
                                   WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, pixels.left,
                                   pixels.top, pixels.right - pixels.left,
                                   pixels.bottom - pixels.top, parent, nullptr, nullptr, nullptr);
    if (created == nullptr)
        return {nullptr, nullptr};
    // Sent before the subclassing: afterwards WM_SETFONT would be passed up to the host instead of
    // reaching the Static.
    SendMessageW(created, WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0), TRUE);
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(created, GWLP_WNDPROC));
    // The user data is set before the procedure, because windowProc() finds its screen through it.
    // The previous procedure is returned for the messages the Static must still get and for
    // restoring it later.
    SetWindowLongPtrW(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(created, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubScreen::windowProc));
    return {created, previous};
}

// ---- the windows' procedure ----

LRESULT CALLBACK SubScreen::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // No exception may leave a window procedure, so a failure, or a window without a screen,
    // answers 0.
    try {
        auto* screen = dynamic_cast<SubScreen*>(Screen::of(window));
        if (screen == nullptr)
            throw std::runtime_error("obj is NULL.");
        // A message may tear the host down, and this screen with it.
        std::shared_ptr<Screen> keep = screen->weak_from_this().lock();
        return screen->handleWindowMessage(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

LRESULT SubScreen::handleWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool content = handle == window;
    WNDPROC previous = content ? contentProc_ : viewportProc_;
    switch (message) {
        case WM_PAINT: {
            // BeginPaint() and EndPaint() run for the viewport as well, though it draws nothing:
            // they validate the region, and without them WM_PAINT would keep coming.
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(handle, &paint);
            if (content && rootComponent && dc)
                quietly([&] { rootComponent->paint(dc); });
            EndPaint(handle, &paint);
            return 0;
        }
        // The viewport claims to be erased without drawing, which avoids flicker under the content
        // window.
        case WM_ERASEBKGND:
            if (content)
                eraseContent(reinterpret_cast<HDC>(wParam));
            return 1;
        // UI-state changes stay with the Static's own procedure. Sent to the host, an update would
        // be handed down again to its children, this window included.
        case WM_CHANGEUISTATE:
        case WM_UPDATEUISTATE:
        case WM_QUERYUISTATE:
        // The host must not see its children's destruction as its own.
        case WM_DESTROY:
        case WM_NCDESTROY:
            return previous ? CallWindowProcW(previous, handle, message, wParam, lParam) : 0;
        case WM_MOUSEWHEEL: {
            LRESULT result = 0;
            // With the bar missing or disabled the wheel is swallowed; it does not go on to the
            // host.
            if (scrollBox_ && scrollBox_->isEnabled())
                scrollBox_->handleMessage(scrollBox_->getHandle(), message, wParam, lParam, result);
            return result;
        }
        default:
            // The content window's messages pass through the viewport's procedure and from there
            // to the host, so control notifications arrive where the host handles its own.
            return SendMessageW(content ? viewport_ : hostWindow_, message, wParam, lParam);
    }
}

void SubScreen::eraseContent(HDC dc) {
    if (dc == nullptr)
        return;
    // Holds the pattern still against the viewport while the content moves. At offset -50 the
    // brush starts at content y 50, which is the viewport's top edge; the fill also starts there,
    // as what lies above is out of view.
    SetBrushOrgEx(dc, 0, -scrollOffset_, nullptr);
    const RECT area{0, -scrollOffset_, pixelArea_.width, contentHeight_ - scrollOffset_};
    FillRect(dc, &area, backgroundBrush_);
}

// ---- showing a layout ----

void SubScreen::showScreen(const std::wstring& layoutName) {
    // Naming the layout already shown does nothing: no commit and no rebuild.
    if (layoutName == name)
        return;
    name = layoutName;
    rebuild();
    if (scrollBox_)
        scrollBox_->invalidate(true);
}

// The commit has to come first, since teardown() takes away the layout whose pending values it
// writes. Updates stay locked on the host from start to end, so the change of layouts appears as
// one step.
void SubScreen::rebuild() {
    lockWindowUpdate(true);
    commitSettings(true);
    setBusy(true);
    teardown();
    setBusy(false);
    setBusy(true);
    build(window);
    if (restoreButton_)
        restoreButton_->show();
    if (rootComponent && settingsModel)
        showRoot();
    setBusy(false);
    // Runs after the busy state has been lifted, and guarded, so that a failing refresh still lets
    // the window be redrawn and unlocked.
    if (settingsModel)
        quietly([&] { settingsModel->refresh(true, true); });
    invalidateShown();
    lockWindowUpdate(false);
}

void SubScreen::showRoot() {
    quietly([&] {
        rootComponent->show();
        // Each time the root sees WM_SETFOCUS, ensureFocusVisible() gets the chance to scroll the
        // focused control into view.
        rootComponent->addMessageAction(
            isSetFocus, makeMemberCommand(std::static_pointer_cast<SubScreen>(shared_from_this()),
                                          &SubScreen::ensureFocusVisible));
        settingsModel->notifyObservers();
        // Last, because it measures the root's rectangle, which the observers' updates may have
        // changed.
        layoutWindows();
    });
}

void SubScreen::invalidateShown() {
    const RECT content{0, 0, pixelArea_.width, contentHeight_};
    InvalidateRect(window, &content, TRUE);
    // The title is painted on the host window, outside the viewport, so that strip must be
    // invalidated there.
    if (options_ & TitleBar) {
        const RECT title{pixelArea_.x - 1, pixelArea_.y - titleHeight_,
                         pixelArea_.x + pixelArea_.width + 2, pixelArea_.y};
        InvalidateRect(hostWindow_, &title, FALSE);
    }
}

void SubScreen::build(HWND contentWindow) {
    Screen::build(contentWindow);
    // The button is not part of the layout's component tree, so it is dropped and made anew with
    // each build, its command bound to the current settings model.
    restoreButton_.reset();
    restoreCommand_.reset();
    if (options_ & RestoreButton)
        quietly([&] { makeRestoreButton(); });
}

void SubScreen::makeRestoreButton() {
    restoreCommand_ = CommandInvoker::create(
        L"restoredefaults", settingsModel,
        makeMemberCommand(std::static_pointer_cast<SubScreen>(shared_from_this()),
                          &Screen::restoreDefaults));
    // Measured from the content's top right corner: the button ends 10 units before the right edge
    // (-148 + 138) and spans 26 to 4 units above the content, which centres it in the 30-unit
    // title strip.
    const GeometryRecord button{unitArea_.x + unitArea_.width - 148, unitArea_.y - 26, 138, 22, 0};
    restoreButton_ =
        PushButtonComponent::create(L"restoredefaults", button, hostWindow_, restoreCommand_,
                                    controlIds, metaData, GuiComponent::kNoId);
}

// ---- placing and scrolling ----

void SubScreen::layoutWindows() {
    if (!rootComponent)
        return;
    // Bar and content window both return to the top before measuring; placeWindows() depends on it
    // too.
    if (scrollBox_)
        scrollBox_->setPosition(0);
    setScrollOffset(0);
    const RECT used = rootComponent->getRect();
    int32_t usableWidth = pixelArea_.width;
    // With 300 pixels of area and a root ending at 420, the content becomes 430 high, the bar
    // covers 0 to 430 and the width shrinks by the bar's. A root that just fits gets no bar and
    // the full width.
    if (pixelArea_.height < used.bottom) {
        contentHeight_ = used.bottom + kContentMargin;
        usableWidth -= DialogUnits::scaleX(kScrollBoxUnits);
        if (scrollBox_) {
            scrollBox_->activate();
            scrollBox_->setEnabled();
            scrollBox_->setRange(0, contentHeight_, kLineStep, 0);
        }
    } else {
        contentHeight_ = pixelArea_.height;
        if (scrollBox_) {
            scrollBox_->setHidden();
            scrollBox_->deactivate();
        }
    }
    placeWindows(usableWidth);
    orderWindows();
    // Forgotten so that the next focus change is examined even if a new control has the same
    // handle as an old one.
    lastFocus_ = nullptr;
}

// The content window may land off its place the first time (a parent's border); that
// displacement is measured once and made up for from then on.
void SubScreen::placeWindows(int32_t usableWidth) {
    // Taken in screen coordinates before the move. The content has been scrolled to the top by
    // now, so a difference afterwards is displacement and not scrolling.
    const RECT before = screenRect(window);
    SetWindowPos(viewport_, nullptr, pixelArea_.x, pixelArea_.y, usableWidth, pixelArea_.height,
                 kPlace);
    SetWindowPos(window, nullptr, 0, 0, usableWidth, contentHeight_, kPlace | SWP_SHOWWINDOW);
    if (displacementRecorded_)
        return;
    const RECT after = screenRect(window);
    dx_ = after.left - before.left;
    dy_ = after.top - before.top;
    // A zero difference is not recorded, so the next layout measures again.
    if (dx_ == 0 && dy_ == 0)
        return;
    SetWindowPos(viewport_, nullptr, pixelArea_.x - dx_, pixelArea_.y - dy_, usableWidth + dx_,
                 pixelArea_.height + dy_, kPlace);
    SetWindowPos(window, nullptr, -dx_, -dy_, usableWidth + dx_, contentHeight_ + dy_,
                 kPlace | SWP_SHOWWINDOW);
    displacementRecorded_ = true;
}

// The z-order is also the tab order: anchor, restore button, viewport, scroll box, frame.
void SubScreen::orderWindows() {
    // SetWindowPos() puts a window directly behind the one named, so the button is placed behind
    // the anchor before the viewport goes behind the button. Without a button the viewport keeps
    // its place, even if there is an anchor.
    HWND anchor = zOrderAnchor_ ? zOrderAnchor_->getHandle() : nullptr;
    HWND button = restoreButton_ ? restoreButton_->getHandle() : nullptr;
    if (button && anchor)
        SetWindowPos(button, anchor, 0, 0, 0, 0, kOrder);
    if (button)
        SetWindowPos(viewport_, button, 0, 0, 0, 0, kOrder);
    if (scrollBox_ && scrollBox_->getHandle())
        SetWindowPos(scrollBox_->getHandle(), viewport_, 0, 0, 0, 0, kOrder);
    if (frameEdge_ && frameEdge_->getHandle())
        SetWindowPos(frameEdge_->getHandle(), viewport_, 0, 0, 0, 0, kOrder);
}

// Takes zero or a negative offset and moves only the content window, corrected by the recorded
// displacement. At -50 the visible part begins at content y 50, which is where the invalidated
// rectangle starts.
void SubScreen::setScrollOffset(int32_t offset) {
    quietly([&] {
        if (offset == scrollOffset_)
            return;
        scrollOffset_ = offset;
        SetWindowPos(window, nullptr, -dx_, offset - dy_, 0, 0,
                     SWP_NOSIZE | kPlace | SWP_SHOWWINDOW);
        const RECT shown{-dx_, -offset - dy_, pixelArea_.width, contentHeight_ - offset};
        InvalidateRect(window, &shown, FALSE);
    });
}

void SubScreen::ensureFocusVisible() {
    HWND focused = GetFocus();
    // A control is examined once per focus change, so the user can scroll away from it without
    // being pulled back.
    if (!scrollBox_ || focused == nullptr || focused == lastFocus_)
        return;
    HWND parent = GetParent(focused);
    // Accepts children of the content window and their direct children, such as the edit field
    // inside a combo box; focus anywhere else is ignored.
    if (parent != window && (parent == nullptr || GetParent(parent) != window))
        return;
    lastFocus_ = focused;
    RECT inViewport = screenRect(focused);
    MapWindowPoints(nullptr, viewport_, reinterpret_cast<LPPOINT>(&inViewport), 2);
    if (inViewport.top >= 0 && inViewport.bottom <= pixelArea_.height)
        return;
    RECT inContent = screenRect(focused);
    MapWindowPoints(nullptr, window, reinterpret_cast<LPPOINT>(&inContent), 2);
    // Leaves 25 pixels above the control: one at content y 400 asks for position 375. The offset
    // is then taken from the bar's own value rather than the request, so window and bar agree if
    // the bar limits it.
    scrollBox_->setPosition(inContent.top - kLineStep);
    setScrollOffset(-scrollBox_->getIntValue());
}

void SubScreen::setZOrderAnchor(const std::shared_ptr<GuiComponent>& anchor) {
    // Read at each orderWindows(), so a new anchor takes effect with the next layout.
    zOrderAnchor_ = anchor;
}

void SubScreen::setBackgroundSource(const std::shared_ptr<GuiComponent>& source) {
    // Only used while the brush is chosen in createWindows(), so it has to be set before that
    // call.
    backgroundSource_ = source;
}

// ---- the title bar ----

void SubScreen::paintTitleBar(HDC dc) {
    // The device context must use the host window's client coordinates, since the strip lies above
    // the viewport on the host.
    if (!(options_ & TitleBar))
        return;
    loadTitleBarColours();
    paintTitleGradient(dc);
    drawTitleText(dc);
}

void SubScreen::loadTitleBarColours() {
    if (!localStorage)
        return;
    const auto defaults = localStorage->getDefaultDocument();
    // The plain key wins; the "_uri" key is read only when that one is empty.
    std::wstring value =
        localStorage->getString(defaults.first, defaults.second, L".subscreen_titlebar_color");
    if (value.empty())
        value = localStorage->getString(defaults.first, defaults.second,
                                        L".subscreen_titlebar_color_uri");
    // Called on every paint, so the documents are read again only when the setting has changed or
    // no bars are loaded.
    if (value == colourSetting_ && !bars_.empty())
        return;
    colourSetting_ = value;
    bars_.clear();
    ResourceResolver resolver(localStorage);
    // A plain name such as "blue" is looked up as ".blue" in the colour document; a value the
    // resolver recognises as an address supplies folder, name and path itself.
    ResourceResolver::Document place{L"gui/config", L"titlebarcolor", L"." + value};
    if (resolver.isAddress(value))
        place = resolver.resolve(value);
    readBars(localStorage->getDocument(place.folder, place.name), place.path);
}

// Appends to bars_, so the caller empties it first. A missing document or one without bars gives
// the built-in bars and title colour.
void SubScreen::readBars(const Json::Value* document, const std::wstring& path) {
    const uint32_t barCount = document ? JsonPath::getSize(*document, path + L".bar") : 0;
    if (barCount == 0) {
        bars_ = defaultBars();
        titleColour_ = kDefaultTitle;
        return;
    }
    colourOf(JsonPath::getIntArray(*document, path + L".title"), titleColour_);
    for (uint32_t i = 0; i < barCount; ++i) {
        const auto index = static_cast<int32_t>(i);
        // The path's % marks are filled from the arguments in order, so bar 1, colour 2 is read at
        // ".bar[1][2]".
        const uint32_t colours = JsonPath::getSize(*document, path + L".bar[%]", {index});
        Bar bar;
        for (uint32_t j = 0; j < colours; ++j) {
            Colour colour;
            const JsonPath::Args at{index, static_cast<int32_t>(j)};
            if (colourOf(JsonPath::getIntArray(*document, path + L".bar[%][%]", at), colour))
                bar.push_back(colour);
        }
        // A band needs two ends, so a single colour is doubled and paints flat. Entries with fewer
        // than three numbers are skipped, and a bar left empty is dropped.
        if (bar.size() == 1)
            bar.push_back(bar.front());
        if (!bar.empty())
            bars_.push_back(bar);
    }
}

// Each pair of neighbouring colours in a bar makes one band, n colours giving n - 1. Colours are
// not blended from one bar to the next, which leaves a sharp edge between bars.
void SubScreen::paintTitleGradient(HDC dc) {
    int32_t segments = 0;
    for (const Bar& bar : bars_)
        segments += static_cast<int32_t>(bar.size()) - 1;
    if (segments <= 0)
        return;
    // GradientFill() takes 16-bit channels, so a byte is multiplied by 256: 255 becomes 65280.
    auto vertex = [](LONG x, LONG y, const Colour& c) {
        return TRIVERTEX{x,
                         y,
                         static_cast<COLOR16>(c.red * 256),
                         static_cast<COLOR16>(c.green * 256),
                         static_cast<COLOR16>(c.blue * 256),
                         0};
    };
    const LONG left = pixelArea_.x - 1;
    const LONG right = pixelArea_.x + pixelArea_.width + 1;
    int32_t k = 0;
    for (const Bar& bar : bars_) {
        for (size_t c = 0; c + 1 < bar.size(); ++c, ++k) {
            // Each edge is computed from the full height instead of adding up steps, so one band's
            // bottom equals the next one's top. A strip of 30 pixels in 4 bands has edges 30, 22,
            // 15, 7 and 0 above the content: no gap, and nothing lost to rounding.
            const LONG top = pixelArea_.y - titleHeight_ * (segments - k) / segments;
            const LONG bottom = pixelArea_.y - titleHeight_ * (segments - k - 1) / segments;
            TRIVERTEX band[2] = {vertex(left, top, bar[c]), vertex(right, bottom, bar[c + 1])};
            GRADIENT_RECT mesh{0, 1};
            GradientFill(dc, band, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
        }
    }
}

void SubScreen::drawTitleText(HDC dc) {
    // The context belongs to the caller, so font, text colour and background mode are put back at
    // the end.
    auto font = reinterpret_cast<HFONT>(SendMessageW(hostWindow_, WM_GETFONT, 0, 0));
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF previousColour =
        SetTextColor(dc, RGB(titleColour_.red, titleColour_.green, titleColour_.blue));
    LangDB* wordings = metaData ? metaData->getLangDB() : nullptr;
    const wchar_t* wording = wordings ? wordings->getText(name.c_str(), 0) : nullptr;
    // Without a wording the layout's own name is drawn.
    const std::wstring text = wording && *wording ? std::wstring(wording) : name;
    TextOutW(dc, pixelArea_.x + DialogUnits::scaleX(10), pixelArea_.y - DialogUnits::scaleX(22),
             text.c_str(), static_cast<int>(text.size()));
    if (previousFont)
        SelectObject(dc, previousFont);
    SetTextColor(dc, previousColour);
    SetBkMode(dc, previousMode);
}

// ---- what a sub-screen passes on to its host ----

bool SubScreen::handleOwnMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT& result) {
    bool handled = false;
    if (restoreButton_)
        handled = restoreButton_->handleMessage(handle, message, wParam, lParam, result);
    // Asked even when the button has already handled the message, so both components see every
    // message that comes here.
    if (scrollBox_ && scrollBox_->handleMessage(handle, message, wParam, lParam, result))
        handled = true;
    return handled;
}

void SubScreen::openDialog(const std::wstring& dialogName) {
    quietly([&] {
        // Pending values are committed before the dialog opens, so it does not start from outdated
        // settings. Whatever openDialogByName() throws ends here.
        commitSettings(true);
        if (!layouts.lock())
            return;
        openDialogByName(dialogName, environment(), hostWindow_, settingsModel);
    });
}

std::wstring SubScreen::findNameByWindow(HWND control) {
    std::wstring found = rootComponent ? rootComponent->findNameByWindow(control) : L"";
    // The restore button lies outside the root's tree and has to be asked separately.
    if (found.empty() && restoreButton_)
        found = restoreButton_->findNameByWindow(control);
    return found;
}

void SubScreen::lockWindowUpdate(bool locking) {
    if (std::shared_ptr<Screen> host = host_.lock())
        quietly([&] { host->lockWindowUpdate(locking); });
}

bool SubScreen::ok() {
    try {
        std::shared_ptr<Screen> host = host_.lock();
        // With the host gone nothing is left to object, so the answer is true; an exception counts
        // as a refusal.
        return host ? host->ok() : true;
    } catch (...) {
        return false;
    }
}

void SubScreen::cancel() {
    if (std::shared_ptr<Screen> host = host_.lock())
        quietly([&] { host->cancel(); });
}
