// A copy-guard pattern file as the watermark library reads it for a page: the entry search by
// pattern, resolution and colour, and each cell's numbers and Data text. Byte 0 chooses the
// device (bit 0: colour), the resolution (bits 1-2: 300, 600, 1200 or 2400 dpi), the fore
// pattern (bits 3-5 past 100) and the colour (bits 6-7: black, cyan, magenta, red); the rest is
// the file.
#include <cstdint>
#include <cstring>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"
#include "fuzz/FuzzMachine.h"

namespace {

void checkCell(const CGPATTR& cell) {
    if (cell.bitmap && cell.bitmap_size != (cell.bitmap_width + 7) / 8 * cell.bitmap_height)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    POSTLOG_SetFlags(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    fuzz::writeMachineFile("cg.json", data + 1, size - 1);
    static const int32_t kResolutions[4] = {300, 600, 1200, 2400};
    static const BYTE kColours[4][3] = {{0, 0, 0}, {0, 255, 255}, {255, 0, 255}, {255, 0, 0}};
    DEVSTATE dev{};
    DRIVERCTX ctx{};
    dev.heap = ctx.heap = HeapCreate(0, 0, 16u << 20);
    ctx.dev = &dev;
    WMKINFO wmk{};
    wmk.WMKFONTPATTERN = static_cast<BYTE>(100 + ((choice >> 3) & 7));
    wmk.WMKBACKGROUND = 100;
    wmk.WMKMASKPATTERN = 1;
    wmk.WMKFONTCOLORRED = kColours[choice >> 6][0];
    wmk.WMKFONTCOLORGREEN = kColours[choice >> 6][1];
    wmk.WMKFONTCOLORBLUE = kColours[choice >> 6][2];
    WMKWORK work{};
    work.resolution = kResolutions[(choice >> 1) & 3];
    work.device_width = work.device_height = 1000;
    work.color_device = choice & 1;
    work.pattern_file = "C:\\cg.json";
    const WCHAR text[] = {'S', 'A', 'M', 'P', 'L', 'E', 0};
    std::memcpy(work.text, text, sizeof text);
    CGPINFO info{};
    QJIM_CreateCopyGuardPatternBitmap(&ctx, &dev, &wmk, &work, nullptr, &info);
    checkCell(info.fore);
    checkCell(info.back);
    QJIM_FreePatternBitmaps(&dev, &info);
    HeapDestroy(dev.heap);
    return 0;
}
