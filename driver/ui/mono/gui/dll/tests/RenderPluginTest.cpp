#include "driver/ui/mono/gui/dll/picture/RenderPlugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/tests/MemoryPicture.h"
#include "driver/ui/mono/gui/dll/tests/RenderMachine.h"

namespace {

using guitest::RenderMachine;
namespace pt = platform::testing;
using Calls = std::vector<std::wstring>;

// A memory context with a bitmap of 60 x 40 the plug-in paints into.
class MemoryPicture : public guitest::MemoryPicture {
  public:
    MemoryPicture() : guitest::MemoryPicture(60, 40) {}
};

// Four pairs with both a name and a value, so all of them may be handed over; the tests use them
// as the input that paints.
const RenderPlugin::Values kA4{{L"documentsize", L"a4"},
                               {L"documentsize_x", L"210"},
                               {L"documentsize_y", L"297"},
                               {L"printsize", L"a4"}};

class RenderPlugins : public RenderMachine {};

TEST_F(RenderPlugins, TheRendererLoadsFromTheRepositoryAndReadsItsLists) {
    auto renderer = makeRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->getItemList(),
              (std::vector<std::wstring>{L"documentsize", L"orientation", L"duplex"}));
    EXPECT_EQ(renderer->getEraseTriggerList(),
              (std::vector<std::wstring>{L"documentsize", L"orientation"}));
    MemoryPicture picture;
    EXPECT_TRUE(renderer->paint(kA4, picture.dc()));
    // In ascending name order.
    EXPECT_EQ(pt::renderPluginItems(),
              L"documentsize=a4;documentsize_x=210;documentsize_y=297;printsize=a4");
    // The release is recorded when the renderer goes, so it has to be dropped before the calls are
    // taken.
    renderer.reset();
    EXPECT_EQ(takeCalls(), (Calls{L"QCI_CreateObject", L"QCI_PaintImage", L"QCI_ReleaseObject"}));
}

TEST_F(RenderPlugins, EmptyNamesAndValuesAreNotHandedOver) {
    auto renderer = makeRenderer();
    ASSERT_NE(renderer, nullptr);
    // Forgets the QCI_CreateObject from loading, so the empty list below speaks for the paint
    // attempts alone.
    takeCalls();
    MemoryPicture picture;
    // Each pair lacks one half, so nothing is left to hand over. That counts the same as an empty
    // map or a null device context: false, without a call into the plug-in.
    EXPECT_FALSE(renderer->paint({{L"documentsize", L""}, {L"", L"a4"}}, picture.dc()));
    EXPECT_FALSE(renderer->paint({}, picture.dc()));
    EXPECT_FALSE(renderer->paint(kA4, nullptr));
    EXPECT_TRUE(takeCalls().empty());

    // One empty value among good ones is left out by itself; the rest are handed over and painted.
    RenderPlugin::Values mixed = kA4;
    mixed[L"duplex"] = L"";
    EXPECT_TRUE(renderer->paint(mixed, picture.dc()));
    EXPECT_EQ(pt::renderPluginItems().find(L"duplex"), std::wstring::npos);
}

TEST_F(RenderPlugins, OnlyAnAnswerOfOneIsPainted) {
    auto renderer = makeRenderer();
    ASSERT_NE(renderer, nullptr);
    MemoryPicture picture;
    // The answer 2 shows that a nonzero value is not enough. The same renderer paints again once
    // the answer is 1, so a failed paint does not spoil it.
    for (int answer : {2, 0}) {
        pt::setRenderPluginAnswer(answer);
        EXPECT_FALSE(renderer->paint(kA4, picture.dc())) << answer;
    }
    pt::setRenderPluginAnswer(1);
    EXPECT_TRUE(renderer->paint(kA4, picture.dc()));
}

// The missing paint function is no obstacle to loading. The object is still created and released,
// and paint() returns false with no paint call recorded.
TEST_F(RenderPlugins, APluginWithoutPaintLoadsButNeverPaints) {
    auto renderer = makeRenderer(L"qcirender_nopaint.dll");
    ASSERT_NE(renderer, nullptr);
    MemoryPicture picture;
    EXPECT_FALSE(renderer->paint(kA4, picture.dc()));
    renderer.reset();
    EXPECT_EQ(takeCalls(), (Calls{L"QCI_CreateObject", L"QCI_ReleaseObject"}));
}

TEST_F(RenderPlugins, NoRendererForAMissingOrUnsafeModuleName) {
    // The empty name and nosuch.dll have no entry in the repository. The other three end in the
    // name of an entry that exists, so it is the parent folder, the subfolder or the drive prefix
    // that makes them fail.
    const wchar_t* names[] = {L"", L"nosuch.dll", L"..\\qcirender.dll", L"sub\\qcirender.dll",
                              L"C:qcirender.dll"};
    for (const wchar_t* name : names)
        EXPECT_EQ(makeRenderer(name), nullptr) << name;
    // Not even QCI_CreateObject was called for these names.
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(RenderPlugins, NoRendererWithoutTheRepository) {
    // These are the same settings install() wrote, so the deleted repository file is the only
    // difference from a machine that works.
    writeSettings("qivsipp.dll");
    DeleteFileW((services_test::kDriverFolder + L"plugins.dlz").c_str());
    EXPECT_EQ(makeRenderer(), nullptr);
}

TEST_F(RenderPlugins, AConfigurationWithoutEraseTriggersStillPaints) {
    driverData.set("gui/config/plain.json", R"({"itemlist": ["documentsize"]})");
    // set() changes only the data held by the test. The archive must be written again, and the
    // storage made anew over it, before a renderer can find the document.
    writeDriverData();
    auto renderer = makeRenderer(L"qcirender.dll", L"local:gui/config/plain");
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->getItemList(), std::vector<std::wstring>{L"documentsize"});
    EXPECT_TRUE(renderer->getEraseTriggerList().empty());
    MemoryPicture picture;
    EXPECT_TRUE(renderer->paint(kA4, picture.dc()));
    // A missing document gives empty lists and a working renderer too.
    auto unconfigured = makeRenderer(L"qcirender.dll", L"local:gui/config/none");
    ASSERT_NE(unconfigured, nullptr);
    EXPECT_TRUE(unconfigured->getItemList().empty());
}

TEST_F(RenderPlugins, TheBackgroundIsNearWhite) {
    auto renderer = makeRenderer();
    ASSERT_NE(renderer, nullptr);
    MemoryPicture picture;
    renderer->eraseBackground(picture.dc(), RECT{0, 0, 60, 40});
    EXPECT_EQ(GetPixel(picture.dc(), 0, 0), RGB(0xFE, 0xFE, 0xFE));
    // The right and bottom edges of a RECT are exclusive, so 59, 39 is the last pixel of the 60 x
    // 40 area.
    EXPECT_EQ(GetPixel(picture.dc(), 59, 39), RGB(0xFE, 0xFE, 0xFE));
    // The plug-in's paper outline is black at its border, white inside.
    ASSERT_TRUE(renderer->paint(kA4, picture.dc()));
    // The background is one step below white in each channel, which lets these two pixels tell
    // painted paper from erased background. The corner lies outside the paper and keeps its erased
    // colour.
    EXPECT_EQ(GetPixel(picture.dc(), 30, 20), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(GetPixel(picture.dc(), 0, 0), RGB(0xFE, 0xFE, 0xFE));
}

// The caller owns the copy and frees it with delete[]. The NUL stands at index size(): 0 for the
// empty text, 2 for "a4".
TEST(RenderPluginArrays, ACopyHoldsTheTextAndOneNul) {
    for (const std::wstring& text :
         {std::wstring(), std::wstring(L"a4"), std::wstring(L"\u00e9x")}) {
        wchar_t* copy = RenderPlugin::toWideCharArray(text);
        EXPECT_EQ(std::wstring(copy), text);
        EXPECT_EQ(copy[text.size()], L'\0');
        delete[] copy;
    }
}

}  // namespace
