// A BMP image watermark as the watermark library reads it for a page: the colour check of the
// file, then its headers, palette and rows (plain or RLE) decoded, turned and placed on the page
// list, once or tiled. Byte 0 chooses the rotation (bits 0-1), the position (bits 2-4: the
// eight of the settings) and the algorithm (bits 5-6); byte 1 the size in percent (1 to 256);
// the rest is the file. The page is small, so that tiles stay few.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"
#include "fuzz/FuzzMachine.h"
#include "fuzz/PageListMachine.h"

namespace {

// Images of more than 4 million pixels are read as smaller ones are, only slower (the library
// takes rows up to 256 MB): they are passed over, so that a run does not time out on them.
bool tooLarge(const uint8_t* file, size_t size) {
    if (size < 26)
        return false;
    auto i32 = [&](size_t at) {
        return int64_t(int32_t(uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 |
                               uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24));
    };
    const int64_t width = i32(18), height = i32(22);
    return std::abs(width) * std::abs(height) > (int64_t(4) << 20);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    fuzz::preparePageLists();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || tooLarge(data + 2, size - 2))
        return 0;
    static const WORD kRotations[4] = {0, 90, 180, 270};
    const WORD rotation = kRotations[data[0] & 3];
    fuzz::writeMachineFile("wmk.bmp", data + 2, size - 2);
    fuzz::PageListMachine page(rotation);
    if (drv_dl_sheet_start(&page.dispatch, page.ctx) != 1)
        return 0;
    WMKINFO wmk{};
    wmk.WATERMARK = QIJL_ON;
    wmk.WMKKIND = WMKKIND_IMAGE;
    wmk.WMKPOSITION = static_cast<BYTE>(WMKPOSITION_CENTER + ((data[0] >> 2) & 7));
    wmk.WMKALG = static_cast<BYTE>(WMKALG_STAMP + ((data[0] >> 5) & 3));
    wmk.WMKIMAGESIZE = static_cast<WORD>(data[1] + 1);
    std::strcpy(wmk.WMKIMAGE, "C:\\wmk.bmp");
    WMKWORK work{};
    work.document_width = 480;
    work.document_height = 660;
    const bool across = rotation == 90 || rotation == 270;
    work.device_width = across ? 660 : 480;
    work.device_height = across ? 480 : 660;
    work.resolution = 600;
    work.rotation = rotation;
    work.image_cache = &page.dev->wmk_image;
    QWMK_CheckWaterMarkColor(page.ctx, &wmk);
    QWMK_AddImageWaterMark(page.ctx, page.dev, &wmk, page.ctx, &work);
    page.checkBlocks();
    return 0;
}
