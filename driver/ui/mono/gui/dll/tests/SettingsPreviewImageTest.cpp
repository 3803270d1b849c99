/*
 * Renders previews of a settings set through a renderer library and checks the bitmap bytes, the
 * items handed to the renderer and the cases that give no picture. A preview is made from the
 * fixture's printer, storage and page model; buildItems completes the set's values, and render
 * turns a set into a 24-bit bitmap file in memory. The configuration must be written before the
 * preview that uses it is made.
 */
#include "driver/ui/mono/gui/dll/picture/SettingsPreviewImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/tests/ItemModel.h"
#include "driver/ui/mono/gui/dll/tests/RenderMachine.h"

namespace {

using Values = SettingsPreviewImage::Values;

// The header fields lie at odd offsets such as 2 and 10, so the bytes are copied instead of read
// through a pointer. The result is right on a little-endian machine, and four bytes must follow
// the offset.
uint32_t readLe32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, &bytes[at], sizeof v);
    return v;
}

class SettingsPreviews : public guitest::RenderMachine {
  protected:
    std::shared_ptr<SettingsPreviewImage> makePreview(
        int32_t size = 48, const std::wstring& config = guitest::kRendererConfig) {
        return SettingsPreviewImage::create(nullptr, &lock, module, printer.get(), model, storage,
                                            size, size, config, L"qcirender.dll");
    }

    std::shared_ptr<guitest::ItemModel> model = std::make_shared<guitest::ItemModel>();
};

TEST_F(SettingsPreviews, APictureOf48IsPaintedAt96AndShrunk) {
    auto preview = makePreview();
    ASSERT_NE(preview, nullptr);
    std::vector<uint8_t> picture;
    ASSERT_TRUE(preview->render({{L"documentsize", L"a4"}}, picture));
    EXPECT_EQ(platform::testing::renderPluginBitmapSize(), L"96x96");
    // The 54 bytes of headers are followed by 48 rows of 48 * 3 = 144 bytes, and 54 + 6912 = 6966.
    // A row of 144 is a multiple of four and needs no padding.
    ASSERT_EQ(picture.size(), 6966u);
    EXPECT_EQ(picture[0], 'B');
    EXPECT_EQ(picture[1], 'M');
    EXPECT_EQ(readLe32(picture, 2), 6966u);
    EXPECT_EQ(readLe32(picture, 10), 54u);
    EXPECT_EQ(readLe32(picture, 14), 40u);
    EXPECT_EQ(readLe32(picture, 18), 48u);
    EXPECT_EQ(readLe32(picture, 22), 48u);
    EXPECT_EQ(picture[28], 24);
    // The corner keeps the background; the paper's middle is white.
    EXPECT_EQ(picture[54], 0xFE);
    // Row 24, column 24: 54 + 3456 + 72 = 3582, the blue byte of a pixel at the centre.
    const size_t middle = 54 + 24 * 144 + 24 * 3;
    EXPECT_EQ(picture[middle], 0xFF);
}

TEST_F(SettingsPreviews, TheItemsAreCompletedFromThePaperAndThePage) {
    // The list also names "duplex", and two papers of which each set holds just one; names without
    // a value are missing from the expected items.
    driverData.set("gui/config/preview.json",
                   R"({"itemlist": ["documentsize", "printsize", "orientation", "duplex"]})");
    writeDriverData();
    // The page's orientation fills in where the set has none, as in the first and third case.
    model->set(L"orientation", L"landscape");
    auto preview = makePreview(48, L"local:gui/config/preview");
    ASSERT_NE(preview, nullptr);
    const struct {
        Values values;
        Values items;
    } cases[] = {
        {{{L"documentsize", L"a4"}},
         {{L"documentsize", L"a4"},
          {L"documentsize_x", L"210"},
          {L"documentsize_y", L"297"},
          {L"orientation", L"landscape"}}},
        // An unknown paper measures 0 by 0; the set's own value wins over the page's.
        {{{L"documentsize", L"letter"}, {L"orientation", L"portrait"}},
         {{L"documentsize", L"letter"},
          {L"documentsize_x", L"0"},
          {L"documentsize_y", L"0"},
          {L"orientation", L"portrait"}}},
        // Sizes the set holds itself are kept.
        {{{L"printsize", L"a4"}, {L"printsize_x", L"1"}},
         {{L"printsize", L"a4"},
          {L"printsize_x", L"1"},
          {L"printsize_y", L"297"},
          {L"orientation", L"landscape"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preview->buildItems(c.values), c.items);
}

TEST_F(SettingsPreviews, NoPictureWithoutItsParts) {
    // No renderer: no preview.
    EXPECT_EQ(SettingsPreviewImage::create(nullptr, &lock, module, printer.get(), model, storage,
                                           48, 48, guitest::kRendererConfig, L"nosuch.dll"),
              nullptr);
    // No image primitives, or no paper to paint: the picture stays as it was.
    auto preview = makePreview();
    ASSERT_NE(preview, nullptr);
    // A single odd byte shows whether a failed render touched the caller's picture.
    std::vector<uint8_t> picture{7};
    EXPECT_FALSE(preview->render({}, picture));
    // The same preview object sees the changed setting, so the library's name is not fixed when
    // the preview is made.
    writeSettings("qivsipp_nozero.dll");
    EXPECT_FALSE(preview->render({{L"documentsize", L"a4"}}, picture));
    EXPECT_EQ(picture, std::vector<uint8_t>{7});
    // The library is looked for again at the next picture.
    writeSettings("qivsipp.dll");
    EXPECT_TRUE(preview->render({{L"documentsize", L"a4"}}, picture));
}

TEST_F(SettingsPreviews, WithoutAModelOnlyTheSetsValuesAreHandedOn) {
    // Without a model there are no paper measures and no page values: neither the two sizes nor an
    // orientation is added.
    model.reset();
    auto preview = makePreview();
    ASSERT_NE(preview, nullptr);
    std::wstring width;
    std::wstring height;
    EXPECT_FALSE(preview->getPaperSize(L"documentsize", L"a4", width, height));
    EXPECT_EQ(preview->buildItems({{L"documentsize", L"a4"}}), (Values{{L"documentsize", L"a4"}}));
}

}  // namespace
