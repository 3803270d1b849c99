// The background text pattern of a text watermark: the working record in the document's
// orientation, its fonts, the records ahead of the image, and the copy-guard driver that turns
// the text clip and the two cells into the page image.
#include <cstring>
#include <memory>
#include <new>

#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/watermark.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// Gate for both the text and the background selection: the "no pattern" value and two closed
// ranges pass. With anything else QJIM_AddCopyGuard stops with JIM_ERROR_SETTING before it
// allocates.
bool selectionDrawable(BYTE v) {
    return v == WMKPATTERN_NONE ||
           (v >= JIM_PATTERN_LOWER_NORMAL && v <= JIM_PATTERN_UPPER_PREVENTCOPY) ||
           (v >= JIM_PATTERN_NO01 && v <= JIM_PATTERN_NO10);
}

// The context, its fonts and the font they replaced, released in every case.
struct JimFonts {
    // Not owned. The record must outlive this object, because the destructor still reads it and
    // clears its pointers.
    WMKWORK* work;
    FTGDIFONT* kept = nullptr;
    ~JimFonts() {
        if (work->dc && (work->dc->font == work->font || work->dc->font == work->second_font))
            work->dc->font = kept;  // the context destroys only its own font
        // Runs after the context has its earlier font back, so neither font is destroyed twice.
        // Either pointer may be null here.
        delete work->font;
        delete work->second_font;
        delete work->dc;
        work->dc = nullptr;
        work->font = work->second_font = nullptr;
    }
};

FTGDIFONT* makeFont(const WMKINFO* w, const WMKWORK* work, int escapement) {
    const bool bold =
        w->WMKFONTSTYLE == WMKFONTSTYLE_BOLD || w->WMKFONTSTYLE == WMKFONTSTYLE_ITALICBOLD;
    const bool italic =
        w->WMKFONTSTYLE == WMKFONTSTYLE_ITALIC || w->WMKFONTSTYLE == WMKFONTSTYLE_ITALICBOLD;
    // Multiplied before dividing to keep precision: 48 points at 600 dots per inch is 28800 / 72 =
    // 400, passed on as -400.
    const int height = -(w->WMKFONTPOINT * work->resolution / 72);
    return QWMK_CreateFontWithFallback(height, escapement, bold ? 700 : 400, italic ? 1 : 0,
                                       work->face_name);
}

// Context, fonts and layout of a text; a missing font leaves the layout unmade.
void prepareText(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* w, WMKWORK* work, JimFonts* fonts,
                 WMKLAYOUT* layout, WMKBOX* box) {
    work->dc = FTGDI_CreateCompatibleDC(nullptr);
    if (!work->dc)
        return;
    work->font = makeFont(w, work, w->WMKANGLE * 10);
    // The font that was selected before is remembered, so that JimFonts can put it back before it
    // deletes this one.
    if (work->font)
        fonts->kept = static_cast<FTGDIFONT*>(FTGDI_SelectObject(work->dc, work->font));
    const bool turned = w->WMKTILEROTATE != WMKTILEROTATE_NONE;
    // The second font faces half a turn away from the first, in tenths of a degree: for 45 the
    // first gets 450 and this one (225 + 900) * 2 = 2250.
    if (turned)
        work->second_font = makeFont(w, work, (w->WMKANGLE * 5 + 900) * 2);
    if (work->font && (work->second_font || !turned))
        QWMK_GetPosition(ctx, dev, w, work, layout, box);
}

}  // namespace

int QJIM_FixJimData(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* w, const WMKWORK* source,
                    WMKWORK* target) {
    if (!ctx || !dev || !w || !source || !target)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    *target = *source;
    // Device and document sizes change places, so the pattern is laid out in the document's
    // orientation: a 4000 x 6000 document on a 6000 x 4000 device gives a target device of 4000 x
    // 6000.
    target->device_width = source->document_width;
    target->device_height = source->document_height;
    target->document_width = source->device_width;
    target->document_height = source->device_height;
    // The turn is set aside here and handed to the copy-guard driver later. With rotation at zero
    // the text itself is not turned a second time.
    target->pattern_rotation = source->rotation;
    target->rotation = 0;
    if (!QWMK_FixWmkData(ctx, dev, w, target))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    return 1;
}

int QJIM_AddCtrlPreCmd(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, const WMKWORK* work) {
    if (!ctx || !dev || !w || !work)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    if (!QWMK_AddSetRop(ctx, dev, WMK_ROP_AND) ||
        !QWMK_AddClipRect(ctx, dev, work->device_width, work->device_height))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    return 1;
}

int QJIM_AddCopyGuard(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work,
                      const WMKLAYOUT* layout, const WMKBOX* box) {
    if (!ctx || !dev || !w || !work || !layout || !box)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    if (!selectionDrawable(w->WMKFONTPATTERN) || !selectionDrawable(w->WMKBACKGROUND))
        return POSTLOG_ERRORCODE(JIM_ERROR_SETTING), 0;
    // Value-initialised because QJIM_FreePatternBitmaps runs on it even when creating the bitmaps
    // has failed.
    std::unique_ptr<CGPINFO> info(new (std::nothrow) CGPINFO{});
    if (!info)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    BYTE* clip = nullptr;
    // Empty text is not an error: clip stays null and the pattern is built without one.
    if (work->text[0] != 0) {
        clip = QJIM_CreateStringClip(ctx, dev, w, work, layout, box);
        if (!clip)
            return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    }
    // Stays 0 on both failure paths, which fall through to the release calls below instead of
    // returning early.
    int ok = 0;
    if (!QJIM_CreateCopyGuardPatternBitmap(ctx, dev, w, work, clip, info.get())) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    } else {
        info->pattern_rotation = work->pattern_rotation;
        const DWORD code = MakeCopyGuardPatternV2(ctx, dev, info.get());
        if (code != 0)
            POSTLOG_ERRORCODE(code);
        ok = code == 0;
    }
    QJIM_FreePatternBitmaps(dev, info.get());
    if (clip)
        HeapFree(dev->heap, 0, clip);
    return ok;
}

int QJIM_AddJimonForFreeType(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* w, WMKWORK* work) {
    if (!ctx || !dev || !w || !work)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    std::unique_ptr<WMKWORK> copy(new (std::nothrow) WMKWORK{});
    if (!copy)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    WMKLAYOUT layout = {};
    WMKBOX box = {};
    // Declared after copy, so it is destroyed first, while the record it points to still exists.
    JimFonts fonts{copy.get()};
    if (QJIM_FixJimData(ctx, dev, w, work, copy.get())) {
        box.pageWidth = work->document_width;
        box.pageHeight = work->document_height;
        // These records take the caller's record, not the copy, because the clip needs the real
        // device size. Fonts and layout are prepared only when there is text to clip.
        if (QJIM_AddCtrlPreCmd(ctx, dev, w, work) && copy->text[0] != 0)
            prepareText(ctx, dev, w, copy.get(), &fonts, &layout, &box);
    }
    if (!QJIM_AddCopyGuard(ctx, dev, w, copy.get(), &layout, &box))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    return 1;
}
