// Sub-screens in a host page: their windows and geometry, scrolling, focus, the title bar and
// switching layouts from a menu.
#include "driver/ui/mono/gui/dll/SubScreen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/ui/mono/gui/dll/controls/ScrollBoxComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/SubScreenCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"
#include "driver/ui/mono/gui/dll/tests/MemoryPicture.h"
#include "driver/ui/mono/gui/dll/tests/SubScreenTestSupport.h"

namespace {

// A sub-screen whose page validation the test decides.
class CheckedSubScreen : public SubScreen {
  public:
    using SubScreen::SubScreen;
    // Ignores its argument and answers the flag, so a test can make leaving the page fail without
    // any real entries.
    bool validate(bool) override { return valid; }
    bool handleOwnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT& result) override {
        // Only messages from WM_USER upwards are kept. Ordinary window traffic would otherwise
        // make the exact comparisons in the tests depend on the system.
        if (message >= WM_USER)
            seen.push_back(message);
        // The base class still gets every message, so recording changes nothing in how the
        // sub-screen behaves.
        return SubScreen::handleOwnMessage(window, message, wParam, lParam, result);
    }
    bool valid = true;
    std::vector<UINT> seen;
};

// Plays both sides of the menu: the coordinator writes the selection through setValue, and a test
// sets the same field to act as the user choosing an entry.
class MenuDouble : public ValueAccessor {
  public:
    void clearItems() override { entries.clear(); }
    void addItem(const std::wstring& value, bool) override { entries.push_back(value); }
    void setValue(const std::wstring& value) override { selected = value; }
    std::wstring getValue() override { return selected; }
    std::vector<std::wstring> entries;
    std::wstring selected;
};

// x, y, width and height.
using Box = std::array<LONG, 4>;

// Turns a window's screen rectangle into host coordinates. Both corners are mapped in one call,
// and the right and bottom edges then become width and height.
Box inHost(HWND control, HWND host) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, host, reinterpret_cast<LPPOINT>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

class SubScreens : public guitest::SubScreenHost {
  protected:
    // A sub-screen over the area, its windows created as the host's first activation does.
    std::shared_ptr<CheckedSubScreen> areaOf(const GeometryRecord& area, int32_t options) {
        auto sub =
            std::make_shared<CheckedSubScreen>(environment, area, host, pool, options, false);
        // Creates the windows and keeps the interceptor in the fixture, in order of creation, so
        // the first area of a test belongs to interceptors[0].
        intercept(sub);
        return sub;
    }
};

TEST_F(SubScreens, AreasButtonsAndScrollBoxesSitWhereTheOptionsPutThem) {
    // Worked from the area 0, 10, 400, 100. The content is one pixel in from either side: x 1,
    // width 398. A title bar takes 30 pixels off the top, so y becomes 40 and the height 70. The
    // scroll box is 20 wide and ends with the content: 379 + 20 = 1 + 398. The button's 22 pixels
    // start at 14 and end at 36, inside the title bar.
    struct Case {
        int32_t options;
        Box pixels;
        Box button;  // empty: no button
        Box scrollBox;
    } cases[] = {
        {SubScreen::FrameEdge, {1, 10, 398, 100}, {}, {379, 10, 20, 100}},
        {SubScreen::TitleBar | SubScreen::RestoreButton,
         {1, 40, 398, 70},
         {251, 14, 138, 22},
         {379, 40, 20, 70}},
    };
    for (const Case& c : cases) {
        auto sub = areaOf({0, 10, 400, 100, 0}, c.options);
        EXPECT_EQ(sub->getHostWindow(), hostWindow->window());
        const GeometryRecord& area = sub->pixelArea();
        EXPECT_EQ(Box({area.x, area.y, area.width, area.height}), c.pixels);
        EXPECT_EQ(inHost(sub->viewport(), hostWindow->window()), c.pixels);
        // The content window is a child of the viewport, not of the host, so it is clipped there
        // and can be scrolled by moving it.
        EXPECT_EQ(GetParent(sub->getWindow()), sub->viewport());
        ASSERT_NE(sub->scrollBox(), nullptr);
        EXPECT_EQ(inHost(sub->scrollBox()->getHandle(), hostWindow->window()), c.scrollBox);
        sub->showScreen(L"taller");
        // An empty Box has width 0, which marks the case without a button.
        if (c.button[2] == 0) {
            EXPECT_EQ(sub->restoreButton(), nullptr);
        } else {
            ASSERT_NE(sub->restoreButton(), nullptr);
            EXPECT_EQ(inHost(sub->restoreButton()->getHandle(), hostWindow->window()), c.button);
        }
    }
}

TEST_F(SubScreens, ContentTallerThanTheAreaScrollsInLinesOf25) {
    auto fits = areaOf({0, 0, 400, 100, 0}, 0);
    fits->showScreen(L"fits");
    // A bottom of exactly 100 still fits the area: nothing is added to the height, the scroll box
    // is hidden and the content has the full 398 pixels.
    EXPECT_EQ(fits->contentHeight(), 100);
    EXPECT_TRUE(fits->scrollBox()->isHidden());
    EXPECT_EQ(inHost(fits->getWindow(), fits->viewport()), Box({0, 0, 398, 100}));

    auto taller = areaOf({0, 0, 400, 100, 0}, 0);
    taller->showScreen(L"taller");
    // One pixel too many is enough to scroll. The layout reaches down to 101, and the content
    // height becomes 101 + 10 = 111.
    EXPECT_EQ(taller->contentHeight(), 111);
    EXPECT_TRUE(taller->scrollBox()->isEnabled());
    // The visible scroll box takes its 20 pixels from the content: 398 - 20 = 378.
    EXPECT_EQ(inHost(taller->getWindow(), taller->viewport()), Box({0, 0, 378, 111}));
    EXPECT_EQ(taller->scrollBox()->step(), 25);
    SCROLLINFO info{};
    // GetScrollInfo needs the structure's size filled in, and it returns only the fields that the
    // mask asks for.
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE;
    ASSERT_TRUE(GetScrollInfo(taller->scrollBox()->getHandle(), SB_CTL, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 111);

    // Moving the bar moves the content window up inside the viewport.
    taller->scrollBox()->setPosition(11);
    // The test moves the bar itself and then runs its coordinator, which carries the position over
    // to the sub-screen. Position 11 is as far as is needed: 111 - 100.
    taller->scrollBox()->coordinator()->execute();
    EXPECT_EQ(taller->scrollOffset(), -11);
    EXPECT_EQ(inHost(taller->getWindow(), taller->viewport())[1], -11);
}

TEST_F(SubScreens, TheWheelStaysWithTheScrollBoxAndOtherMessagesReachTheHost) {
    auto sub = areaOf({0, 0, 400, 100, 0}, 0);
    sub->showScreen(L"fits");
    // Forgets what the host received while the sub-screen was set up, so the next checks see only
    // the messages sent here.
    host->messages.clear();
    // The high word holds 120, one notch of the wheel. The message is answered with 0 and does not
    // get through to the host.
    EXPECT_EQ(SendMessageW(sub->getWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), 0);
    EXPECT_TRUE(host->messages.empty());
    SendMessageW(sub->getWindow(), WM_USER + 7, 0, 0);
    EXPECT_EQ(host->messages, std::vector<UINT>{WM_USER + 7});
    // A window that lost its sub-screen answers 0.
    sub.reset();
}

TEST_F(SubScreens, FocusBelowTheViewportScrollsItIntoView) {
    auto sub = areaOf({0, 0, 400, 100, 0}, 0);
    sub->showScreen(L"tall");
    // Makes a focusable button in the content window, so y counts from the top of the content and
    // not from the viewport.
    auto control = [&](int y) {
        return CreateWindowExW(0, L"Button", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, y, 50, 20,
                               sub->getWindow(), nullptr, nullptr, nullptr);
    };
    HWND inside = control(10);
    HWND below = control(200);
    // The focus is set first because ensureFocusVisible works on whichever control has it. This
    // one lies at 10 to 30, inside the 100 visible pixels, so nothing moves.
    SetFocus(inside);
    sub->ensureFocusVisible();
    EXPECT_EQ(sub->scrollOffset(), 0);
    SetFocus(below);
    sub->ensureFocusVisible();
    // The button at 200 to 220 is out of view. Position 175 puts its top at 200 - 175 = 25 in the
    // viewport, one scroll step below the upper edge. The bar counts up while the content offset
    // is the same number below zero.
    EXPECT_EQ(sub->scrollBox()->getIntValue(), 175);
    EXPECT_EQ(sub->scrollOffset(), -175);
}

TEST_F(SubScreens, TheMenuSwitchesLayoutsOnlyAwayFromAValidPage) {
    auto sub = areaOf({0, 0, 400, 100, 0}, 0);
    auto menu = std::make_shared<MenuDouble>();
    // The current name "missing" is not in the list, so the first update falls back to the first
    // entry, "a".
    auto switcher = SubScreenCoordinator::create(L"menu", nullptr, hostWindow->window(), sub,
                                                 {L"a", L"b"}, L"missing");
    ASSERT_NE(switcher, nullptr);
    switcher->setGui(menu);
    switcher->onModelUpdate();
    EXPECT_EQ(sub->getName(), L"a");
    EXPECT_EQ(menu->entries, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(menu->selected, L"a");
    // The built list grows by one per layout made, which shows a needless rebuild even when the
    // name stays the same.
    EXPECT_EQ(built.size(), 1u);

    switcher->execute();  // the shown entry
    EXPECT_EQ(built.size(), 1u);
    menu->selected = L"b";
    switcher->execute();
    EXPECT_EQ(sub->getName(), L"b");
    EXPECT_EQ(built.size(), 2u);

    // The page now refuses to be left. The sub-screen stays on "b", nothing is built, and the menu
    // is set back so that it does not show a layout that is not there.
    sub->valid = false;
    menu->selected = L"a";
    switcher->execute();
    EXPECT_EQ(sub->getName(), L"b");
    EXPECT_EQ(menu->selected, L"b");
    EXPECT_EQ(built.size(), 2u);
}

TEST_F(SubScreens, NoNamesAndNoCurrentNameBuildNothing) {
    auto sub = areaOf({0, 0, 400, 100, 0}, 0);
    auto switcher =
        SubScreenCoordinator::create(L"frame", nullptr, hostWindow->window(), sub, {}, L"");
    // No menu was set either, so the update also has to work without one.
    switcher->onModelUpdate();
    EXPECT_TRUE(built.empty());
    EXPECT_EQ(sub->getName(), L"");
}

TEST_F(SubScreens, TitleBarColoursComeFromTheNamedEntryCappedToBytes) {
    using Colour = SubScreen::Colour;
    // Compares the numbers of bars and of colours before indexing, so a result of another shape
    // counts as different instead of being read past its end.
    auto same = [](const std::vector<SubScreen::Bar>& bars,
                   const std::vector<std::vector<std::vector<int>>>& expected) {
        if (bars.size() != expected.size())
            return false;
        for (size_t i = 0; i < bars.size(); ++i) {
            if (bars[i].size() != expected[i].size())
                return false;
            for (size_t j = 0; j < bars[i].size(); ++j) {
                const Colour c = bars[i][j];
                if (std::vector<int>{c.red, c.green, c.blue} != expected[i][j])
                    return false;
            }
        }
        return true;
    };
    // The cases run in order on one sub-screen and build on each other. 300 is capped to 255. A
    // bar with one colour gets it twice, and an entry without a title keeps the previous one,
    // hence 1, 2, 255 again. An entry without bars brings the built-in bars and the built-in
    // title, even though it names a title. Bars with no usable colour leave none, but the title is
    // taken.
    struct Case {
        const char* entry;
        std::vector<std::vector<std::vector<int>>> bars;
        std::vector<int> title;
    } cases[] = {
        {R"({"title": [1, 2, 300], "bar": [[[300, 0, 5], [1, 2, 3]]]})",
         {{{255, 0, 5}, {1, 2, 3}}},
         {1, 2, 255}},
        {R"({"bar": [[[9, 8, 7]]]})", {{{9, 8, 7}, {9, 8, 7}}}, {1, 2, 255}},
        {R"({"title": [10, 20, 30]})",
         {{{224, 232, 248}, {208, 224, 240}, {192, 208, 232}},
          {{176, 200, 224}, {184, 208, 232}, {208, 232, 240}}},
         {47, 54, 153}},
        {R"({"title": [10, 20, 30], "bar": [[[1, 2]], []]})", {}, {10, 20, 30}},
    };
    auto sub = areaOf({0, 0, 400, 100, 0}, SubScreen::TitleBar);
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a new entry name, because colours already loaded are not read again while
        // the setting names the same entry.
        const std::string entry = "e" + std::to_string(n++);
        // The first document names the entry and the second holds it, so both are written before
        // loading.
        useDocument(L"gui/main", L"document_defaults",
                    ("{\"subscreen_titlebar_color\": \"" + entry + "\"}").c_str());
        useDocument(L"gui/config", L"titlebarcolor",
                    ("{\"" + entry + "\": " + c.entry + "}").c_str());
        sub->loadTitleBarColours();
        EXPECT_TRUE(same(sub->titleBars(), c.bars)) << c.entry;
        const Colour t = sub->titleColour();
        EXPECT_EQ((std::vector<int>{t.red, t.green, t.blue}), c.title) << c.entry;
    }
    // Bars without a usable colour are read again at the next paint.
    useDocument(L"gui/config", L"titlebarcolor", R"({"e3": {"bar": [[[4, 5, 6]]]}})");
    // The setting still names e3, but the last case left no bars, so this load does read the
    // document.
    sub->loadTitleBarColours();
    EXPECT_TRUE(same(sub->titleBars(), {{{4, 5, 6}, {4, 5, 6}}}));
    // Loaded bars stay while the setting keeps its value.
    useDocument(L"gui/config", L"titlebarcolor", R"({"e3": {"bar": [[[7, 7, 7]]]}})");
    sub->loadTitleBarColours();
    EXPECT_TRUE(same(sub->titleBars(), {{{4, 5, 6}, {4, 5, 6}}}));
}

}  // namespace

namespace {

// The title bar painted into a picture of the host's size.
class TitlePicture : public guitest::MemoryPicture {
  public:
    TitlePicture() : MemoryPicture(420, 120) {}
    std::vector<int> at(int x, int y) const {
        // A COLORREF keeps red in its lowest byte, so the macros take it apart into the red,
        // green, blue order used for the expected values.
        const COLORREF c = GetPixel(dc(), x, y);
        return {GetRValue(c), GetGValue(c), GetBValue(c)};
    }
};

bool near(const std::vector<int>& a, const std::vector<int>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        // Allows 4 per channel, because a sampled row may lie a little way into a gradient, as row
        // 8 does in a band that starts at 7.
        if (std::abs(a[i] - b[i]) > 4)
            return false;
    }
    return a.size() == b.size();
}

TEST_F(SubScreens, TheDefaultTitleBarPaintsFourBandsAndAOneColourBarOneFlatBand) {
    auto sub = areaOf({0, 0, 400, 100, 0}, SubScreen::TitleBar);
    {
        TitlePicture picture;
        // Painted without loading colours first and with no entry named in the settings, so the
        // built-in bars are used.
        sub->paintTitleBar(picture.dc());
        // 30 pixels above the content, four segments from 0 to 7, 15 and 22.
        EXPECT_TRUE(near(picture.at(10, 0), {224, 232, 248}));
        EXPECT_TRUE(near(picture.at(10, 8), {208, 224, 240}));
        // Rows 0 and 8 show the first two colours of the first bar; from row 15, the middle of the
        // 30 pixels, the second bar begins with its own first colour.
        EXPECT_TRUE(near(picture.at(10, 15), {176, 200, 224}));
        EXPECT_TRUE(near(picture.at(10, 23), {184, 208, 232}));
    }
    // The setting now names another entry, so the same sub-screen reads its colours again at the
    // next paint.
    useDocument(L"gui/main", L"document_defaults", R"({"subscreen_titlebar_color": "flat"})");
    useDocument(L"gui/config", L"titlebarcolor", R"({"flat": {"bar": [[[10, 120, 200]]]}})");
    TitlePicture picture;
    sub->paintTitleBar(picture.dc());
    // The first, a middle and the last row of the bar. With one colour at both ends there is no
    // gradient, so the match has to be exact.
    for (int y : {0, 14, 29})
        EXPECT_EQ(picture.at(200, y), (std::vector<int>{10, 120, 200})) << y;
}

}  // namespace

namespace {

TEST_F(SubScreens, TheSamplePackageNamesItsStandardTitleBar) {
    const wchar_t archive[] = L"C:\\Drivers\\QIVS\\qivsdata.cfz";
    ASSERT_TRUE(testsupport::SampleDriverData().write(archive));
    // Takes the place of the empty storage from SetUp. The environment is pointed at it before the
    // sub-screen is made, since the sub-screen is built from that environment.
    storage.reset(LocalStorage::create(L"QIVS 4536 PCL", L"printer_0001", archive, {}, L"cfz"));
    ASSERT_NE(storage, nullptr);
    storage->setDefaultDocument(L"gui/main", L"deviceproperties_defaults");
    environment.localStorage = storage;
    auto sub = areaOf({0, 0, 400, 100, 0}, SubScreen::TitleBar);
    sub->loadTitleBarColours();
    ASSERT_EQ(sub->titleBars().size(), 2u);
    // The built-in bars have 232 at this place as well, so this value alone does not show where
    // the colours came from; the title's blue, 120 against the built-in 153, does.
    EXPECT_EQ(sub->titleBars()[1][2].green, 232);
    EXPECT_EQ(sub->titleColour().blue, 120);  // not the built-in title colour
}

}  // namespace

namespace {

TEST_F(SubScreens, TheHostsUnhandledMessagesReachTheSubScreenAndOkGoesToTheHost) {
    auto sub = areaOf({0, 0, 400, 100, 0}, 0);
    sub->showScreen(L"a");
    LRESULT result = 0;
    // The message goes in at the host's side, through the interceptor of the only area made here,
    // and comes out at the sub-screen.
    interceptors[0]->handleMessage(hostWindow->window(), WM_USER + 9, 0, 0, result);
    EXPECT_EQ(sub->seen, std::vector<UINT>{WM_USER + 9});
    // The host page answers OK with its own answer; without a host OK goes through.
    EXPECT_FALSE(sub->ok());
    // An empty weak pointer plays a host that is already gone.
    auto orphan = std::make_shared<CheckedSubScreen>(environment, GeometryRecord{0, 0, 10, 10, 0},
                                                     std::weak_ptr<Screen>(), pool, 0, false);
    EXPECT_TRUE(orphan->ok());
    // Neither call has a result to check; they only have to return without a host to turn to.
    orphan->cancel();
    orphan->lockWindowUpdate(true);
    EXPECT_EQ(orphan->getHostWindow(), nullptr);
}

}  // namespace
