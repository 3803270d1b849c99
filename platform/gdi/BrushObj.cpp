// BRUSHOBJ realisation through the driver's DrvRealizeBrush, XFORMOBJ, and the Eng* services
// without drawing: memory, code pages, last error and semaphores.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/export.h"
#include "platform/gdi/Device.h"
#include "platform/gdi/Engine.h"

namespace platform::gdi {

// Gives the engine's brush behind the driver's pointer, or null when the pointer is null or the
// tag differs. The cast needs the BRUSHOBJ to sit at the start of EngBrush.
EngBrush* brushOf(BRUSHOBJ* bo) {
    if (!bo)
        return nullptr;
    auto* b = reinterpret_cast<EngBrush*>(bo);
    return b->magic == 0x48535242 ? b : nullptr;
}

// Hatch rows, 8 x 8, most significant bit leftmost; the hatch lines are 0 bits, as the
// engine's hatch surfaces hand them to drivers (translation entry 0 is the hatch colour).
static const BYTE kHatch[6][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF},
    {0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7},
    {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE},
    {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F},
    {0xF7, 0xF7, 0xF7, 0xF7, 0x00, 0xF7, 0xF7, 0xF7},
    {0x7E, 0xBD, 0xDB, 0xE7, 0xE7, 0xDB, 0xBD, 0x7E},
};

// Makes an 8 x 8 surface from one row of kHatch; hatch must be 0 to 5. The pointer's deleter
// deletes the engine surface when the last owner lets go.
std::shared_ptr<EngSurface> hatchSurface(int hatch) {
    auto s = std::shared_ptr<EngSurface>(
        lookupSurface(createBitmapSurface(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr)),
        [](EngSurface* p) { EngDeleteSurface(p->so.hsurf); });
    // Rows are padded to 4 bytes, so row y starts at y * 4 and only its first byte holds pixels.
    for (int y = 0; y < 8; ++y)
        static_cast<BYTE*>(s->so.pvScan0)[y * 4] = kHatch[hatch][y];
    return s;
}

// Gives the device value of the brush at one pixel. A solid brush uses its ready value if it has
// one, otherwise its colour is halftoned for this position or looked up in the target's palette; a
// pattern is tiled from org.
uint32_t brushValue(EngBrush& b, const EngSurface& target, LONG x, LONG y, POINTL org) {
    if (b.solid) {
        if (b.bo.iSolidColor != 0xFFFFFFFF)
            return b.bo.iSolidColor;
        return b.halftone ? deviceValue(target, b.bgr, x, y) : target.palette.fromBgr(b.bgr);
    }
    if (!b.pattern)
        return deviceValue(target, b.bgr, x, y);
    const SURFOBJ& p = b.pattern->so;
    // The second remainder keeps the position inside the tile left of or above the origin: for -3
    // and a width of 8, -3 % 8 is -3, plus 8 is 5.
    LONG px = ((x - org.x) % p.sizlBitmap.cx + p.sizlBitmap.cx) % p.sizlBitmap.cx;
    LONG py = ((y - org.y) % p.sizlBitmap.cy + p.sizlBitmap.cy) % p.sizlBitmap.cy;
    uint32_t v = readPixel(&p, px, py);
    // In a hatch, bit 0 is the line and takes the brush colour, and bit 1 the background. Other
    // patterns, one-bit ones included, go through their own palette.
    if (b.pattern->so.iBitmapFormat == BMF_1BPP && b.hatch >= 0)
        return deviceValue(target, v ? b.background : b.bgr, x, y);
    uint32_t bgr = b.pattern->palette.toBgr(v);
    return deviceValue(target, bgr, x, y);
}

// Tells whether one value serves for all pixels, so a caller need not ask brushValue for each. It
// must agree with the solid branch there; value is left alone when the result is false.
bool brushConstant(const EngBrush& b, const EngSurface& target, uint32_t& value) {
    if (!b.solid || (b.bo.iSolidColor == 0xFFFFFFFF && b.halftone))
        return false;
    value = b.bo.iSolidColor != 0xFFFFFFFF ? b.bo.iSolidColor : target.palette.fromBgr(b.bgr);
    return true;
}

// Works as brushOf does, with the tag of a transform.
EngXform* xformOf(XFORMOBJ* xo) {
    if (!xo)
        return nullptr;
    auto* x = reinterpret_cast<EngXform*>(xo);
    return x->magic == 0x4D524658 ? x : nullptr;
}

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

// The driver calls this while it realises a brush. The memory is zeroed and belongs to the brush,
// and another call may move it, so an earlier pointer must not be used afterwards. Sizes of 0 or
// above 16 MiB give null.
QIVS_PLATFORM_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    EngBrush* b = brushOf(pbo);
    if (!b || cj == 0 || cj > 0x1000000)
        return nullptr;
    try {
        b->realization.assign(cj, 0);
    } catch (const std::bad_alloc&) {
        // The exception must not travel out through the C interface into the driver.
        return nullptr;
    }
    return b->realization.data();
}

// Returns the driver's own form of a pattern brush, made on first use: DrvRealizeBrush is called
// with the pattern, is expected to get its memory from BRUSHOBJ_pvAllocRbrush, and the result is
// kept in pvRbrush for later calls.
QIVS_PLATFORM_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    EngBrush* b = brushOf(pbo);
    if (!b)
        return nullptr;
    if (pbo->pvRbrush)
        return pbo->pvRbrush;
    if (!b->pattern)
        return nullptr;
    EngSurface* t = surfaceOf(b->target);
    Device* dev = t ? t->device : nullptr;
    auto realize = dev ? dev->drv<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush) : nullptr;
    if (!realize)
        return nullptr;
    // A pattern that is not a hatch is passed as HS_DDI_MAX, one past the valid hatch numbers.
    ULONG hatch = b->hatch >= 0 ? static_cast<ULONG>(b->hatch) : HS_DDI_MAX;
    XLATEOBJ* xlo = b->patternXlate ? &b->patternXlate->xo : nullptr;
    // A driver that reports success without having allocated anything counts as failed, since
    // there would be no data to return.
    if (!realize(pbo, b->target, &b->pattern->so, nullptr, xlo, hatch) || b->realization.empty())
        return nullptr;
    pbo->pvRbrush = b->realization.data();
    return pbo->pvRbrush;
}

QIVS_PLATFORM_API ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
    EngBrush* b = brushOf(pbo);
    return b ? colorRefFromBgr(b->bgr) : 0xFFFFFFFF;
}

// Sorts the matrix into the simplest kind that describes it; pxform may be null when only the kind
// is wanted. A scale of 2 with an offset is still GX_SCALE, and any value off the diagonal makes
// it GX_GENERAL.
QIVS_PLATFORM_API ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    EngXform* x = xformOf(pxo);
    if (!x)
        return DDI_ERROR;
    if (pxform)
        *pxform = XFORML{FLOATL(x->m11), FLOATL(x->m12), FLOATL(x->m21),
                         FLOATL(x->m22), FLOATL(x->dx),  FLOATL(x->dy)};
    bool unit = x->m11 == 1 && x->m22 == 1 && x->m12 == 0 && x->m21 == 0;
    if (unit)
        return x->dx == 0 && x->dy == 0 ? GX_IDENTITY : GX_OFFSET;
    return x->m12 == 0 && x->m21 == 0 ? GX_SCALE : GX_GENERAL;
}

QIVS_PLATFORM_API ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo) {
    XFORML f;
    ULONG kind = XFORMOBJ_iGetXform(pxo, &f);
    // The matrix f is filled only when the call succeeded, so it is not read after DDI_ERROR.
    if (kind != DDI_ERROR && pxfo)
        *pxfo = FLOATOBJ_XFORM{f.eM11, f.eM12, f.eM21, f.eM22, f.eDx, f.eDy};
    return kind;
}

// Transforms cPoints points, forwards or, for XF_INV_LTOL, backwards. Each input point is read
// whole before its output is written, so both may be the same array.
QIVS_PLATFORM_API BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn,
                                            PVOID pvOut) {
    EngXform* x = xformOf(pxo);
    if (!x || !pvIn || !pvOut)
        return FALSE;
    double a = x->m11, b = x->m12, c = x->m21, d = x->m22, e = x->dx, f = x->dy;
    if (iMode == XF_INV_LTOL) {
        // A zero determinant has no inverse. With scales 2 and 4 and an x offset of 10, det is 8,
        // ia is 0.5 and ie is -5, so x = 20 goes back to 20 * 0.5 - 5 = 5.
        double det = a * d - b * c;
        if (det == 0)
            return FALSE;
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        double ie = -(e * ia + f * ic), iff = -(e * ib + f * id);
        a = ia, b = ib, c = ic, d = id, e = ie, f = iff;
    }
    auto* in = static_cast<POINTL*>(pvIn);
    auto* out = static_cast<POINTL*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) {
        double px = in[i].x, py = in[i].y;
        double qx = px * a + py * c + e, qy = px * b + py * d + f;
        // Fixed-point output has 4 fraction bits. Scaling before rounding keeps them: 1.5 becomes
        // 24, not 32.
        if (iMode == XF_LTOFX) {
            qx *= 16;
            qy *= 16;
        }
        out[i] = POINTL{LONG(std::lround(qx)), LONG(std::lround(qy))};
    }
    return TRUE;
}

QIVS_PLATFORM_API PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG) {
    // A size of 0 still allocates one byte, so null only means that memory ran out.
    void* p = std::malloc(cj ? cj : 1);
    if (p && (fl & FL_ZERO_MEMORY))
        std::memset(p, 0, cj);
    return p;
}

QIVS_PLATFORM_API void EngFreeMem(PVOID pv) {
    std::free(pv);
}

QIVS_PLATFORM_API PVOID EngAllocUserMem(SIZE_T cj, ULONG) {
    // Zeroed in every case, unlike EngAllocMem, which clears only on FL_ZERO_MEMORY.
    return std::calloc(1, cj ? cj : 1);
}

QIVS_PLATFORM_API void EngFreeUserMem(PVOID pv) {
    std::free(pv);
}

QIVS_PLATFORM_API void EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage) {
    if (OemCodePage)
        *OemCodePage = static_cast<USHORT>(GetOEMCP());
    if (AnsiCodePage)
        *AnsiCodePage = static_cast<USHORT>(GetACP());
}

// Converts the whole text first and then copies at most maxBytes of it. No NUL is added, written
// receives the bytes copied, and the result is 0 even when the text was cut.
QIVS_PLATFORM_API INT EngUnicodeToMultiByteN(LPSTR out, ULONG maxBytes, PULONG written, PWSTR text,
                                             ULONG textBytes) {
    // The byte count is of WCHARs, as the caller's sizeof(WCHAR) counts them.
    int chars = static_cast<int>(textBytes / sizeof(WCHAR));
    int n = chars ? WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr) : 0;
    std::string buf(static_cast<size_t>(n), '\0');
    if (n)
        WideCharToMultiByte(CP_ACP, 0, text, chars, buf.data(), n, nullptr, nullptr);
    ULONG count = std::min<ULONG>(maxBytes, static_cast<ULONG>(n));
    if (out && count)
        std::memcpy(out, buf.data(), count);
    if (written)
        *written = count;
    return 0;
}

QIVS_PLATFORM_API INT EngMultiByteToUnicodeN(LPWSTR out, ULONG maxBytes, PULONG written, PCHAR text,
                                             ULONG textBytes) {
    int n = textBytes
                ? MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(textBytes), nullptr, 0)
                : 0;
    std::wstring buf(static_cast<size_t>(n), L'\0');
    if (n)
        MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(textBytes), buf.data(), n);
    // maxBytes is in bytes but the copy is in characters, so a remainder too small for a whole
    // WCHAR stays unused; written is turned back into bytes.
    ULONG count = std::min<ULONG>(maxBytes / sizeof(WCHAR), static_cast<ULONG>(n));
    if (out)
        std::copy(buf.begin(), buf.begin() + count, out);
    if (written)
        *written = static_cast<ULONG>(count * sizeof(WCHAR));
    return 0;
}

QIVS_PLATFORM_API void EngSetLastError(ULONG iError) {
    SetLastError(iError);
}

QIVS_PLATFORM_API ULONG EngGetLastError() {
    return GetLastError();
}

QIVS_PLATFORM_API HSEMAPHORE EngCreateSemaphore() {
    // Recursive, so a thread may acquire it again while holding it; it must then release it as
    // many times, on that same thread.
    return new std::recursive_mutex;
}

QIVS_PLATFORM_API void EngAcquireSemaphore(HSEMAPHORE h) {
    static_cast<std::recursive_mutex*>(h)->lock();
}

QIVS_PLATFORM_API void EngReleaseSemaphore(HSEMAPHORE h) {
    static_cast<std::recursive_mutex*>(h)->unlock();
}

// No thread may hold the semaphore at this point, and the handle is dead afterwards.
QIVS_PLATFORM_API void EngDeleteSemaphore(HSEMAPHORE h) {
    delete static_cast<std::recursive_mutex*>(h);
}

}  // extern "C"
