// Engine surfaces and palettes: EngCreateBitmap, device surfaces, locking, palettes and the
// colour translation objects handed to drivers.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/core/export.h"
#include "platform/gdi/Engine.h"

namespace platform::gdi {

// Creates, looks up and deletes engine surfaces and palettes, reads and writes pixels, and
// translates colours between palettes. A handle is the object's own address, entered in a live set
// at registration, and lookups check it against that set instead of following it. Colours pass
// between palettes as 24-bit values with red in bits 16 to 23 and blue in the low byte: toBgr
// decodes to that form and fromBgr encodes from it. Deletion holds the engine lock while calling a
// lookup that takes it too, so the lock must be re-entrant for its holder.
EngineLock g_engineLock;

// The address of a thread-local differs between living threads, so it identifies the caller
// without a system call; the value of the char is never used.
const void* EngineLock::threadToken() {
    thread_local char token QIVS_INITIAL_EXEC_TLS;
    return &token;
}

// Marks the lock waited for and sleeps until a release finds that mark; the state is a futex
// word (the atomic holds just the int).
void EngineLock::waitForIt() {
    auto* word = reinterpret_cast<int*>(&state_);
    // The exchange both tries to take the lock and leaves the mark. A thread that wins here holds
    // it marked as waited for, even if nobody else sleeps, which costs at most a needless wake but
    // never loses one. If the word changed before the sleep, the futex call returns at once and
    // the loop tries again.
    while (state_.exchange(kWaitedFor, std::memory_order_acquire) != kFree)
        syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, kWaitedFor, nullptr, nullptr, 0);
}

void EngineLock::wakeOne() {
    syscall(SYS_futex, reinterpret_cast<int*>(&state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

namespace {

// Use the set only with the engine lock held. Being a function-local static, it is built on first
// use and so does not depend on the initialisation order of other files.
std::unordered_set<void*>& liveSurfaces() {
    static std::unordered_set<void*> s;
    return s;
}
std::unordered_set<void*>& livePalettes() {
    static std::unordered_set<void*> s;
    return s;
}
// One counter numbers both surfaces and translation objects, so an iUniq value is not shared
// between the two kinds until it wraps.
std::atomic<ULONG> g_uniq{1};

// Weighted squared distance, with green counting most. The largest result, black against white, is
// 255 * 255 * 100 = 6502500, which fits an int and stays below the starting value in nearest.
int distance2(uint32_t a, uint32_t b) {
    int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr * 30 + dg * dg * 59 + db * db * 11;
}

}  // namespace

uint32_t EngPalette::toBgr(ULONG value) const {
    switch (mode) {
        case PAL_INDEXED:
            // An index past the end of the palette reads as black instead of failing.
            return value < colors.size() ? colors[value] & 0xFFFFFF : 0;
        case PAL_RGB:
            return bgrFromColorRef(value);
        default:
            return value & 0xFFFFFF;
    }
}

ULONG EngPalette::nearest(uint32_t bgr) const {
    ULONG best = 0;
    int bestD = 0x7FFFFFFF;
    for (ULONG i = 0; i < colors.size(); ++i) {
        int d = distance2(colors[i] & 0xFFFFFF, bgr);
        // The strict comparison lets the lowest index win among equal or duplicate colours. An
        // empty palette yields 0, which is then not a valid index.
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

ULONG EngPalette::fromBgr(uint32_t bgr) const {
    switch (mode) {
        case PAL_INDEXED:
            return nearest(bgr);
        case PAL_RGB:
            return colorRefFromBgr(bgr);
        default:
            return bgr & 0xFFFFFF;
    }
}

EngPalette* lookupPalette(HPALETTE hpal) {
    std::lock_guard<EngineLock> lock(engineLock());
    // The set is searched by address alone, so an unknown or stale handle is never dereferenced.
    return livePalettes().count(hpal) ? reinterpret_cast<EngPalette*>(hpal) : nullptr;
}

HPALETTE registerPalette(std::unique_ptr<EngPalette> pal) {
    std::lock_guard<EngineLock> lock(engineLock());
    // Ownership passes from the unique_ptr to the live set; from here EngDeletePalette is what
    // frees the palette.
    EngPalette* p = pal.release();
    livePalettes().insert(p);
    return reinterpret_cast<HPALETTE>(p);
}

const EngPalette& monoPalette() {
    static const EngPalette p{0x4C415050, PAL_INDEXED, {0x000000, 0xFFFFFF}};
    return p;
}

const EngPalette& bgrPalette() {
    static const EngPalette p{0x4C415050, PAL_BGR, {}};
    return p;
}

// Keeps copies of both palettes, so the result stays usable after the originals are deleted. An
// indexed source is resolved entirely here into one destination value per entry; a direct-colour
// source has no table and is converted on each XLATEOBJ_iXlate call unless the modes match.
std::unique_ptr<EngXlate> makeXlate(const EngPalette& src, const EngPalette& dst, FLONG extra) {
    auto x = std::make_unique<EngXlate>();
    x->src = src;
    x->dst = dst;
    x->xo.iUniq = g_uniq++;
    x->xo.iSrcType = static_cast<USHORT>(src.mode);
    x->xo.iDstType = static_cast<USHORT>(dst.mode);
    if (src.indexed()) {
        for (ULONG c : src.colors)
            x->table.push_back(dst.fromBgr(c & 0xFFFFFF));
        x->xo.flXlate = XO_TABLE;
        // Trivial means each index maps to itself and the colours agree exactly. Black and white
        // onto the same pair gives the table {0, 1} and qualifies; if the destination repeats a
        // colour, nearest picks its first index, so the later one does not map to itself and the
        // table stays in use.
        bool identity = dst.indexed() && src.colors.size() <= dst.colors.size();
        for (size_t i = 0; identity && i < x->table.size(); ++i)
            identity = x->table[i] == i && (src.colors[i] & 0xFFFFFF) == (dst.colors[i] & 0xFFFFFF);
        if (identity)
            x->xo.flXlate = XO_TRIVIAL | XO_TABLE;
    } else if (src.mode == dst.mode) {
        x->xo.flXlate = XO_TRIVIAL;
    }
    if (dst.indexed() && dst.colors.size() == 2 && !src.indexed())
        x->xo.flXlate |= XO_TO_MONO;
    x->xo.flXlate |= extra;
    x->xo.cEntries = static_cast<ULONG>(x->table.size());
    // Points into the table held by the same object, so the table must not grow after this and the
    // pointer dies with the object.
    x->xo.pulXlate = x->table.empty() ? nullptr : x->table.data();
    return x;
}

// ---- surfaces ----

// Bumped whenever a surface goes, so that a thread's memory of its last lookup is forgotten.
static std::atomic<uint64_t> g_surfacesRemoved{0};

// The locked search of the live set serves lookups that the thread's remembered result cannot
// answer. That memory is valid only while g_surfacesRemoved is unchanged, so whatever removes a
// surface must bump the counter.
EngSurface* lookupSurface(HSURF h) {
    return rememberedLookup<HSURF, EngSurface>(h, g_surfacesRemoved, [](HSURF s) {
        std::lock_guard<EngineLock> lock(engineLock());
        return liveSurfaces().count(s) ? reinterpret_cast<EngSurface*>(s) : nullptr;
    });
}

EngSurface* surfaceOf(SURFOBJ* so) {
    if (!so)
        return nullptr;
    // The cast back needs the SURFOBJ to be at the start of EngSurface. The tag is read through
    // the pointer, so unlike lookupSurface this needs an argument that points to readable memory.
    auto* s = reinterpret_cast<EngSurface*>(so);
    return s->magic == 0x46525553 ? s : nullptr;
}

ULONG bitsPerPixel(ULONG format) {
    switch (format) {
        case BMF_1BPP:
            return 1;
        case BMF_4BPP:
            return 4;
        case BMF_8BPP:
            return 8;
        case BMF_16BPP:
            return 16;
        case BMF_24BPP:
            return 24;
        case BMF_32BPP:
            return 32;
        default:
            return 0;
    }
}

uint32_t valueMask(ULONG format) {
    ULONG bpp = bitsPerPixel(format);
    // 32 bpp shares the 24-bit mask because its fourth byte carries no colour here, and this also
    // avoids an undefined shift by 32. An unknown format has 0 bits and gives a mask of 0.
    return bpp >= 24 ? 0xFFFFFF : (1u << bpp) - 1;
}

static HSURF registerSurface(EngSurface* s) {
    std::lock_guard<EngineLock> lock(engineLock());
    liveSurfaces().insert(s);
    s->so.hsurf = reinterpret_cast<HSURF>(s);
    s->so.iUniq = g_uniq++;
    return s->so.hsurf;
}

static const EngPalette& defaultPaletteFor(ULONG format) {
    return format == BMF_1BPP ? monoPalette() : bgrPalette();
}

// Builds a surface over the caller's bits, or over zeroed memory of its own when bits is null. The
// caller's memory is neither copied nor owned, so it must outlive the surface.
HSURF createBitmapSurface(SIZEL size, LONG stride, ULONG format, FLONG flags, PVOID bits) {
    ULONG bpp = bitsPerPixel(format);
    if (!bpp || size.cx <= 0 || size.cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Rows are padded to whole 32-bit units: 10 pixels at 1 bpp give (10 + 31) / 32 * 4 = 4 bytes.
    // A positive stride from the caller replaces this and need only cover the pixels, here 2
    // bytes; zero or a negative one selects the padded size.
    uint64_t minStride = ((uint64_t(size.cx) * bpp + 31) / 32) * 4;
    uint64_t rowBytes = stride > 0 ? uint64_t(stride) : minStride;
    // The total is computed in 64 bits and capped at 0x7FFFFFFF so that cjBits and the signed
    // lDelta can hold their values.
    if (rowBytes < (uint64_t(size.cx) * bpp + 7) / 8 || rowBytes * size.cy > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* s = new (std::nothrow) EngSurface;
    if (!s) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BYTE* base = static_cast<BYTE*>(bits);
    if (!base) {
        try {
            s->ownBits.resize(rowBytes * size.cy);
        } catch (const std::bad_alloc&) {
            delete s;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // vector zero-fills; BMF_NOZEROINIT only allows leaving it, so zero is fine.
        base = s->ownBits.data();
    }
    s->so.sizlBitmap = size;
    s->so.cjBits = static_cast<ULONG>(rowBytes * size.cy);
    s->so.pvBits = base;
    s->so.iBitmapFormat = format;
    s->so.iType = STYPE_BITMAP;
    if (flags & BMF_TOPDOWN) {
        s->so.pvScan0 = base;
        s->so.lDelta = static_cast<LONG>(rowBytes);
        s->so.fjBitmap = BMF_TOPDOWN;
    } else {
        // Bottom-up: row 0 is the last in memory and lDelta steps backwards. With 3 rows of 4
        // bytes pvScan0 is base + 8 and row 2 lands on base, so pixel code needs no special case.
        s->so.pvScan0 = base + rowBytes * (size.cy - 1);
        s->so.lDelta = -static_cast<LONG>(rowBytes);
    }
    s->palette = defaultPaletteFor(format);
    return registerSurface(s);
}

// Makes a temporary surface that is not registered, so it has no handle and belongs to the
// unique_ptr. The bits remain the caller's and must outlive it.
std::unique_ptr<EngSurface> wrapBits(SIZEL size, ULONG format, PVOID scan0, LONG delta,
                                     const EngPalette& pal) {
    auto s = std::make_unique<EngSurface>();
    s->so.sizlBitmap = size;
    s->so.pvScan0 = scan0;
    s->so.lDelta = delta;
    // pvBits is the lowest address whatever the direction: with delta -4 and 3 rows it is scan0 -
    // 8.
    s->so.pvBits = delta >= 0 ? scan0 : static_cast<BYTE*>(scan0) + LONG_PTR(delta) * (size.cy - 1);
    s->so.cjBits = static_cast<ULONG>(std::abs(delta) * size.cy);
    s->so.iBitmapFormat = format;
    s->so.iType = STYPE_BITMAP;
    s->so.fjBitmap = delta >= 0 ? BMF_TOPDOWN : 0;
    s->palette = pal;
    return s;
}

// Returns the raw index up to 8 bpp and a 24-bit colour above that. Coordinates are not checked,
// so the caller must clip first.
uint32_t readPixel(const SURFOBJ* so, LONG x, LONG y) {
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + LONG_PTR(y) * so->lDelta;
    switch (so->iBitmapFormat) {
        case BMF_1BPP:
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case BMF_4BPP:
            return (x & 1) ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
        case BMF_8BPP:
            return row[x];
        case BMF_16BPP: {
            // 5-5-5 RGB.
            uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
            uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            // Scales 0..31 to 0..255, so 31 becomes 255 and 16 becomes 131. writePixel's shift by
            // 3 turns each of these back into the same level, so reading and rewriting a pixel
            // does not drift.
            return ((r * 255 / 31) << 16) | ((g * 255 / 31) << 8) | (b * 255 / 31);
        }
        case BMF_24BPP:
            return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
        case BMF_32BPP:
            return (row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16));
        default:
            return 0;
    }
}

// Takes values in the form readPixel returns, drops bits the format cannot hold, and likewise
// relies on clipped coordinates. Below 8 bpp it rewrites a byte shared with neighbouring pixels,
// so threads must not write adjacent pixels at the same time.
void writePixel(SURFOBJ* so, LONG x, LONG y, uint32_t v) {
    BYTE* row = static_cast<BYTE*>(so->pvScan0) + LONG_PTR(y) * so->lDelta;
    switch (so->iBitmapFormat) {
        case BMF_1BPP: {
            BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
            row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
            break;
        }
        case BMF_4BPP:
            row[x >> 1] = (x & 1) ? ((row[x >> 1] & 0xF0) | (v & 0xF))
                                  : static_cast<BYTE>((row[x >> 1] & 0x0F) | ((v & 0xF) << 4));
            break;
        case BMF_8BPP:
            row[x] = static_cast<BYTE>(v);
            break;
        case BMF_16BPP: {
            uint32_t r = ((v >> 16) & 0xFF) >> 3, g = ((v >> 8) & 0xFF) >> 3, b = (v & 0xFF) >> 3;
            uint32_t w = (r << 10) | (g << 5) | b;
            row[2 * x] = static_cast<BYTE>(w);
            row[2 * x + 1] = static_cast<BYTE>(w >> 8);
            break;
        }
        case BMF_24BPP:
            row[3 * x] = static_cast<BYTE>(v);
            row[3 * x + 1] = static_cast<BYTE>(v >> 8);
            row[3 * x + 2] = static_cast<BYTE>(v >> 16);
            break;
        case BMF_32BPP:
            row[4 * x] = static_cast<BYTE>(v);
            row[4 * x + 1] = static_cast<BYTE>(v >> 8);
            row[4 * x + 2] = static_cast<BYTE>(v >> 16);
            row[4 * x + 3] = 0;
            break;
        default:
            break;
    }
}

// Threshold of an ordered clustered-dot cell of n x n: cells are ranked by their distance from
// the cell's centre, so a gray grows as a round dot, as printer halftones do.
static int ditherThreshold(ULONG patternSize, LONG x, LONG y) {
    // The cell side is always even: pattern sizes 0 and 1 give 2, sizes 2 and 3 give 4.
    int n = 2 + int(patternSize / 2) * 2;
    static thread_local int cachedN = 0;
    static thread_local std::vector<int> rank;
    // The ranking is kept per thread and rebuilt only when the cell size changes, which avoids
    // both a sort per pixel and a lock.
    if (cachedN != n) {
        std::vector<std::pair<double, int>> cells;
        double c = (n - 1) / 2.0;
        for (int i = 0; i < n * n; ++i) {
            // The tiny term proportional to i settles ties between equally distant cells in a
            // fixed order.
            double dx = i % n - c, dy = i / n - c;
            cells.push_back({dx * dx + dy * dy + (i * 1e-6), i});
        }
        std::sort(cells.begin(), cells.end());
        rank.assign(n * n, 0);
        for (int r = 0; r < n * n; ++r)
            rank[cells[r].second] = r;
        cachedN = n;
    }
    // The double modulo keeps negative coordinates inside the cell: x = -1 with n = 4 gives 3. For
    // n = 2 the thresholds are 31, 95, 159 and 223, so a darkness of 128 inks two pixels of four.
    // None reaches 255, so full black always inks, and white, at darkness 0, never does.
    int i = int(((y % n) + n) % n) * n + int(((x % n) + n) % n);
    // Rank r inks when the darkness exceeds (r + 0.5) / n^2.
    return (2 * rank[i] + 1) * 255 / (2 * n * n);
}

// Turns a colour into the value to store at a pixel. The position matters only for halftoned
// two-colour 1 bpp surfaces; elsewhere the palette alone decides.
uint32_t deviceValue(const EngSurface& s, uint32_t bgr, LONG x, LONG y) {
    if (s.so.iBitmapFormat == BMF_1BPP && s.halftone && s.palette.colors.size() == 2) {
        uint32_t r = (bgr >> 16) & 0xFF, g = (bgr >> 8) & 0xFF, b = bgr & 0xFF;
        int dark = 255 - int((r * 30 + g * 59 + b * 11) / 100);
        bool ink = dark > ditherThreshold(s.htPatternSize, x, y);
        // Looked up by colour because a two-entry palette may list white first.
        ULONG black = s.palette.nearest(0), white = s.palette.nearest(0xFFFFFF);
        return ink ? black : white;
    }
    return s.palette.fromBgr(bgr) & valueMask(s.so.iBitmapFormat);
}

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

QIVS_PLATFORM_API HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl,
                                          PVOID pvBits) {
    return reinterpret_cast<HBITMAP>(createBitmapSurface(sizl, lWidth, iFormat, fl, pvBits));
}

// Records only size, format and the driver's own handle; no pixel memory is attached here.
QIVS_PLATFORM_API HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    if (sizl.cx <= 0 || sizl.cy <= 0 || !bitsPerPixel(iFormatCompat)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* s = new EngSurface;
    s->so.dhsurf = dhsurf;
    s->so.sizlBitmap = sizl;
    s->so.iBitmapFormat = iFormatCompat;
    s->so.iType = STYPE_DEVICE;
    s->palette = iFormatCompat == BMF_1BPP ? monoPalette() : bgrPalette();
    return registerSurface(s);
}

QIVS_PLATFORM_API BOOL EngDeleteSurface(HSURF hsurf) {
    std::lock_guard<EngineLock> lock(engineLock());
    EngSurface* s = lookupSurface(hsurf);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    liveSurfaces().erase(s);
    // Bumped before the memory is freed, so that other threads stop trusting a remembered pointer
    // to this surface.
    g_surfacesRemoved.fetch_add(1, std::memory_order_acq_rel);
    s->magic = 0;
    delete s;
    return TRUE;
}

// Returns the SURFOBJ inside the surface and keeps no lock count, so the pointer is valid only
// until EngDeleteSurface, whether or not EngUnlockSurface was called.
QIVS_PLATFORM_API SURFOBJ* EngLockSurface(HSURF hsurf) {
    EngSurface* s = lookupSurface(hsurf);
    return s ? &s->so : nullptr;
}

QIVS_PLATFORM_API void EngUnlockSurface(SURFOBJ*) {}

QIVS_PLATFORM_API BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    EngSurface* s = surfaceOf(pso);
    if (!s || !pso->pvScan0 || !prcl)
        return FALSE;
    // Clipping is what makes the unchecked writePixel calls stay within the bits. An empty result
    // writes nothing and still returns TRUE; iColor is stored as a device value, without
    // translation.
    RECTL r = intersectRect(*prcl, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            writePixel(pso, x, y, iColor);
    return TRUE;
}

QIVS_PLATFORM_API HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG,
                                            FLONG, FLONG) {
    auto p = std::make_unique<EngPalette>();
    p->mode = iMode;
    // Only indexed palettes keep a colour list, copied from the caller and holding 1 to 65536
    // entries.
    if (iMode == PAL_INDEXED) {
        if (cColors == 0 || !pulColors || cColors > 65536) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        p->colors.assign(pulColors, pulColors + cColors);
    } else if (iMode != PAL_BGR && iMode != PAL_RGB && iMode != PAL_BITFIELDS &&
               iMode != PAL_CMYK) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return registerPalette(std::move(p));
}

QIVS_PLATFORM_API BOOL EngDeletePalette(HPALETTE hpal) {
    std::lock_guard<EngineLock> lock(engineLock());
    EngPalette* p = lookupPalette(hpal);
    if (!p)
        return FALSE;
    livePalettes().erase(p);
    delete p;
    return TRUE;
}

// A null object or a trivial one returns the input untouched. With a table, an index beyond it
// gives 0xFFFFFFFF; otherwise the value goes through the 24-bit form, so red 0x0000FF from PAL_RGB
// becomes 0xFF0000 in PAL_BGR.
QIVS_PLATFORM_API ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    if (!pxlo || (pxlo->flXlate & XO_TRIVIAL))
        return iColor;
    auto* x = reinterpret_cast<EngXlate*>(pxlo);
    if (pxlo->flXlate & XO_TABLE)
        return iColor < x->table.size() ? x->table[iColor] : 0xFFFFFFFF;
    return x->dst.fromBgr(x->src.toBgr(iColor));
}

QIVS_PLATFORM_API ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
    if (!pxlo)
        return 0;
    auto* x = reinterpret_cast<EngXlate*>(pxlo);
    const EngPalette& p = iPal == XO_SRCPALETTE ? x->src : x->dst;
    if (!p.indexed())
        return 0;
    ULONG n = static_cast<ULONG>(p.colors.size());
    // A null buffer asks for the entry count; otherwise at most cPal entries are copied and the
    // number copied is returned. Non-indexed palettes report 0 either way.
    if (!pPal)
        return n;
    ULONG c = std::min(n, cPal);
    std::copy(p.colors.begin(), p.colors.begin() + c, pPal);
    return c;
}

// Hands out the object's own table, null when there is none; it must not be used after the object
// is gone.
QIVS_PLATFORM_API ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo) {
    return pxlo ? pxlo->pulXlate : nullptr;
}

}  // extern "C"
