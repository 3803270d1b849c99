// The image watermark: the colour check of page start.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/watermark.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// The verdict of an image that could not be checked: counted as colour.
constexpr int16_t kUnchecked = -1;

}  // namespace

DWORD QWMK_CheckWaterMarkColor(DRIVERCTX* ctx, const WMKINFO* watermark) {
    if (!watermark)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), static_cast<DWORD>(kUnchecked);
    if (watermark->WMKKIND != WMKKIND_IMAGE) {
        const bool gray = watermark->WMKFONTCOLORRED == watermark->WMKFONTCOLORGREEN &&
                          watermark->WMKFONTCOLORGREEN == watermark->WMKFONTCOLORBLUE;
        return gray ? 0 : 1;
    }
    if (!ctx || !ctx->dev)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), static_cast<DWORD>(kUnchecked);
    WMKIMAGECACHE& cache = ctx->dev->wmk_image;
    if (strncmp(cache.path, watermark->WMKIMAGE, sizeof cache.path) == 0)
        return static_cast<DWORD>(static_cast<int32_t>(cache.color));
    cache.color = kUnchecked;
    std::memcpy(cache.path, watermark->WMKIMAGE, sizeof cache.path);
    cache.path[sizeof cache.path - 1] = '\0';
    return static_cast<DWORD>(static_cast<int32_t>(cache.color));
}
