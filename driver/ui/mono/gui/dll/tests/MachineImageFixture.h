// What the printer-picture tests share: a 32-bit drawing surface, BMP images made from a pixel
// rule, and a printer-picture archive written from entry texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "driver/ui/mono/gui/dll/Bitmap.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace picturetest {

// 0x00RRGGBB of the pixel at (x, y), top-down.
using PixelRule = std::function<uint32_t(int32_t, int32_t)>;

inline std::vector<uint8_t> bmpBytes(int32_t width, int32_t height, const PixelRule& rule) {
    std::vector<uint8_t> rows;
    for (int32_t row = height - 1; row >= 0; --row)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t colour = rule(x, row);
            rows.insert(rows.end(),
                        {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 0});
        }
    std::vector<uint8_t> file;
    EXPECT_TRUE(Bitmap::encodeBmp(rows, width, height, 32, file));
    return file;
}

inline std::vector<uint8_t> solidBmp(int32_t width, int32_t height, uint32_t colour) {
    return bmpBytes(width, height, [colour](int32_t, int32_t) { return colour; });
}

inline std::string text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A memory context over a 32-bit surface, cleared to one colour.
class Canvas {
  public:
    Canvas(int32_t width, int32_t height, COLORREF background) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{
            sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        surface_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous_ = SelectObject(dc_, surface_);
        HBRUSH brush = CreateSolidBrush(background);
        RECT all{0, 0, width, height};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas() {
        SelectObject(dc_, previous_);
        DeleteObject(surface_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

  private:
    HDC dc_ = nullptr;
    HBITMAP surface_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// COLORREF of a 0x00RRGGBB pixel rule colour.
constexpr COLORREF ref(uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Writes the archive with a model information naming group "g1" for "QIVS 4536" and opens
// it, with a settings storage without archive whose user layer can take tray pictures.
inline void openPictures(testsupport::ZipBuilder& zip, std::shared_ptr<LocalStorage>& pictures,
                         std::shared_ptr<LocalStorage>& settings) {
    CreateDirectoryW(L"C:\\drivers", nullptr);
    zip.file("modelinfo.json", R"({"modelinfo":[{"modelname":["QIVS 4536"],"modelgroup":"g1"}]})");
    ASSERT_TRUE(zip.write(platform::hostPath(L"C:\\drivers\\picture.miz")));
    pictures.reset(
        LocalStorage::create(L"QIVS Test", L"p1", L"C:\\drivers\\picture.miz", {}, L"miz"));
    settings.reset(LocalStorage::create(L"QIVS Test", L"p1", L"C:\\none.cfz", {}, L"cfz"));
    ASSERT_NE(pictures, nullptr);
    ASSERT_NE(settings, nullptr);
}

// A stand-in machine with a printer-picture archive of the entries given and a settings
// storage whose user layer holds the tray pictures given.
class PictureArchive : public ::testing::Test {
  protected:
    // Group "g1" of model "QIVS 4536": an entry document under its file name and the image
    // its "bmp_name" names (the option's name, see entry).
    void addEntry(const std::string& file, const std::string& json,
                  const std::vector<uint8_t>& image, const std::string& option = "") {
        zip.file("g1/bmpinfo/" + file + ".json", json);
        if (!image.empty())
            zip.file("g1/bmpdata/" + (option.empty() ? file : option) + ".bmp", text(image));
    }

    void open() { openPictures(zip, pictures, settings); }

    void addTrayPicture(const std::wstring& file, const std::vector<uint8_t>& image) {
        ASSERT_TRUE(settings->writeFile(image, L"gui/img", file));
    }

    platform::testing::TempRoot root;
    testsupport::ZipBuilder zip;
    std::shared_ptr<LocalStorage> pictures;
    std::shared_ptr<LocalStorage> settings;
};

// An entry document: kind, name and the rest of its members.
inline std::string entry(const std::string& kind, const std::string& name,
                         const std::string& more = "") {
    return R"({"machine_type":")" + kind + R"(","option_name":")" + name + R"(","bmp_name":")" +
           name + R"(.bmp")" + (more.empty() ? "" : "," + more) + "}";
}

}  // namespace picturetest
