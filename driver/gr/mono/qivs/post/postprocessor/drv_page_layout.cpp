// The sheet layout: where each logical page of a sheet goes and at what scale. Single pages
// are scaled and aligned in the printable area, N-up pages share it in cells, poster tiles each
// show a part of one enlarged page. The readers move each page into its cell afterwards.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// Settings values.
constexpr BYTE kOff = 1;  // SCALETYPE, PAPERSCALEMODE, NUP, BOOKLET, PAGEPOSADJUST, PUNCH, FOLD
constexpr BYTE kPaperScale = 2;
constexpr BYTE kPaperDefScale = 3;
constexpr BYTE kSamePos = 3;
constexpr BYTE kPrnOffsetAuto = 1;
constexpr BYTE kBookletC = 2;
constexpr BYTE kNewPage = 1;
constexpr BYTE kShrink = 2;
constexpr BYTE kNatural = 3;
constexpr BYTE kReverse = 2;
constexpr BYTE kDouble = 22;
constexpr BYTE kSpeedP2 = 24;
constexpr BYTE kPatternNone = 1;
constexpr BYTE kFormSupport = 2;

// Alignment remaps, indexed by the alignment; values not listed map to themselves.
using AlignMap = BYTE[15];
// The maps follow the positions in alignOffsets. This one is a clockwise quarter turn: top left 7
// goes to top right 8, 8 to bottom right 10, 10 to bottom left 9 and 9 back to 7. Values 11 to 14
// are treated like 7 to 10.
constexpr AlignMap kTurnR = {0, 8, 4, 5, 3, 2, 6, 8, 10, 7, 9, 8, 10, 7, 9};
// The anticlockwise quarter turn; it undoes kTurnR for 2 to 5 and for 7 to 10.
constexpr AlignMap kTurnL = {0, 9, 5, 4, 2, 3, 6, 9, 7, 10, 8, 9, 7, 10, 8};
constexpr AlignMap kHalfTurn = {0, 10, 3, 2, 5, 4, 6, 10, 9, 8, 7, 10, 9, 8, 7};
// Exchanges left and right and keeps the height. Values 11 to 14 stay as they are here and in
// kMirrorDown, so they must be resolved beforehand if they are to be mirrored.
constexpr AlignMap kMirrorAcross = {0, 8, 3, 2, 4, 5, 6, 8, 7, 10, 9, 11, 12, 13, 14};
constexpr AlignMap kMirrorDown = {0, 9, 2, 3, 5, 4, 6, 9, 10, 7, 8, 11, 12, 13, 14};

// Values above 14 pass unchanged, which also keeps the index inside the map.
BYTE remap(const AlignMap& map, BYTE align) {
    return align <= 14 ? map[align] : align;
}

// The values the layout reads of one sheet.
struct Sheet {
    // readSheet fills this structure by position, so a member that is added or moved needs the
    // same change in the initializer there. The sizes are 64 bits wide so that products with
    // scales and resolutions do not overflow.
    DRIVERCTX* ctx;
    DEVSTATE* dev;
    const GLOBALQIJL* job;
    const QIJLDATA* page;
    PAGEQIJL* g;                     // geometry of the sheet's first logical page
    int64_t W, L, pw, pl;            // application page and its printable area
    int64_t DW, DL, ox, oy, PW, PL;  // destination paper, printable offsets and area
    // dx is filled from deviceResolutionV and dy from deviceResolutionH; keep this pairing in mind
    // wherever a layout picks one of them.
    int64_t dx, dy;                  // destination resolution
    bool vokSquare;
};

// On false the structure is left untouched, so a caller must return without reading it.
bool readSheet(DRIVERCTX* ctx, Sheet* s) {
    if (!ctx || !ctx->dev || !ctx->qijl || !ctx->job || !ctx->job->settings || !ctx->page ||
        !ctx->page->geometry)
        return false;
    PAGEQIJL* g = ctx->page->geometry;
    *s = Sheet{ctx,
               ctx->dev,
               ctx->qijl,
               ctx->job->settings,
               g,
               g->SRCPAPERWIDTHDOT,
               g->SRCPAPERLENGTHDOT,
               g->SRCPAPERPRNWIDTHDOT,
               g->SRCPAPERPRNLENGTHDOT,
               g->pageWidth,
               g->pageLength,
               g->xOffset,
               g->yOffset,
               g->printableWidth,
               g->printableLength,
               g->deviceResolutionV,
               g->deviceResolutionH,
               false};
    // Comparing four bytes includes the terminating zero, so the whole identifier must match and
    // not merely its beginning. Square paper does not reveal its orientation by its sides; the
    // layouts then use the orientation fields of the geometry.
    s->vokSquare = std::memcmp(ctx->qijl->MACHINEID, "VOK", 4) == 0 && s->DW == s->DL;
    return true;
}

// The sheet and the cell of the logical page being read; false when either is missing.
bool readLogicalPageCell(DRIVERCTX* ctx, Sheet* s, int32_t* cell) {
    if (!readSheet(ctx, s) || !ctx->logical_page || !ctx->logical_page->geometry)
        return false;
    *cell = ctx->logical_page->cell;
    return *cell >= 0 && *cell < DRIVERCTX_CELLS;
}

// A ratio in whole thousandths; a zero divisor gives 0.
int64_t thousandths(int64_t num, int64_t den) {
    // Cuts the remainder off, so for positive sizes a fitted page does not exceed its area: 4800
    // over 6800 gives 705, not 706.
    return den == 0 ? 0 : num * 1000 / den;
}

int32_t scaled(int64_t v, int64_t scale) {
    return static_cast<int32_t>(v * scale / 10000);
}

int32_t clampDots(int64_t v) {
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

bool isNupDouble(BYTE nup) {
    return nup >= kDouble && nup <= kSpeedP2;
}

bool isEven(const Sheet& s) {
    return s.ctx->page->sheet_no % 2 == 0;
}

// True on the even sheet numbers of a duplex job that keeps the same position on both sides; the
// alignment is mirrored there.
bool sameDuplexSide(const Sheet& s) {
    return s.job->PAGEPOSADJUST == kSamePos && s.page->DUPLEX == QIJL_ON && isEven(s);
}

// Offsets of a placed page inside free space fx x fy by the alignment.
void alignOffsets(BYTE align, int64_t fx, int64_t fy, int64_t* x, int64_t* y) {
    // The free space is negative when the page is larger than its area. Centring then lets it
    // overhang on both sides: -100 gives -50.
    const int64_t cx = fx / 2, cy = fy / 2;
    switch (align) {
        case 2:
            *x = 0, *y = cy;
            break;
        case 3:
            *x = fx, *y = cy;
            break;
        case 4:
            *x = cx, *y = 0;
            break;
        case 5:
            *x = cx, *y = fy;
            break;
        case 6:
            *x = cx, *y = cy;
            break;
        case 8:
            *x = fx, *y = 0;
            break;
        case 9:
            *x = 0, *y = fy;
            break;
        case 10:
            *x = fx, *y = fy;
            break;
        // Covers 1, 7 and any value without a case, including 11 to 14: top left.
        default:
            *x = 0, *y = 0;
            break;
    }
}

// The alignment of a single page after the binding rules.
BYTE bindingAlign(const Sheet& s, BYTE align) {
    const int e = drv_page_binding_edge(s.job, s.page);
    const bool across = s.L < s.W;
    const BYTE d = s.job->firstPageLayout;
    // Modes ranked above 2 decide by firstPageLayout and the page shape alone; the others below
    // also take feedOrientation into account.
    if (qijl_mode_rank(s.job->QIVSMODE) > 2) {
        if (d == 1 && across)
            align = remap(e == 3 || e == 2 ? kTurnL : kTurnR, align);
        else if (d == 2 && !across)
            align = remap(e == 1 ? kTurnR : kTurnL, align);
        if (sameDuplexSide(s)) {
            // A left or right binding mirrors across and any other one mirrors down, but a page
            // that was turned above has its axes exchanged. With e 1 and no turn, 7 becomes 8;
            // with a turn it becomes 9.
            const bool turned = (d == 1 && across) || (d == 2 && !across);
            align = remap(turned != (e == 1 || e == 2) ? kMirrorAcross : kMirrorDown, align);
        }
        return align;
    }
    const BYTE r = s.g->feedOrientation;
    // With layout 1 and a feed orientation other than 2 no quarter turn is needed; a landscape
    // page bound on the left, or unbound, is turned by half.
    if (d == 1 && r != 2) {
        if (across && (e == 0 || e == 1))
            align = remap(kHalfTurn, align);
    } else if (d == 1) {
        align = remap(across && (e == 3 || e == 2) ? kTurnL : kTurnR, align);
    } else if (r == 2) {
        if (!across && e == 1)
            align = remap(kHalfTurn, align);
    } else {
        align = remap(!across && e != 1 ? kTurnL : kTurnR, align);
    }
    if (sameDuplexSide(s)) {
        const bool side = e == 1 || e == 2;
        // When layout and feed orientation differ, the page lies across the feed, so the binding
        // edge selects the other mirror.
        const bool across2 = d == r ? side : !side;
        align = remap(across2 ? kMirrorAcross : kMirrorDown, align);
    }
    return align;
}

// The common end of every layout: device page, page list, form list, graphics states, path
// engine.
int openSheet(const Sheet& s, int64_t width, int64_t length, int64_t resolution) {
    // Each layout ends here once its cells are filled. The size goes into the device state first,
    // because the path engine and the clip rectangle below are set from it.
    DRIVERCTX* ctx = s.ctx;
    DEVSTATE* dev = s.dev;
    dev->page_width = clampDots(width);
    dev->page_height = clampDots(length);
    dev->resolution = static_cast<WORD>(resolution);
    if (!drv_dl_sheet_start(ctx->dispatch, ctx))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    const WMKINFO& w = s.page->WMKINFO;
    const bool patterned = w.WMKFONTPATTERN > kPatternNone || w.WMKBACKGROUND > kPatternNone;
    // The form list is opened only when the printer supports forms, the job asks for them and the
    // watermark has a pattern in its text or background. A failure here fails the whole sheet.
    if (ctx->options && ctx->options->form_support == kFormSupport &&
        s.job->JIMONCDCFORM == QIJL_ON && patterned && !drv_dl_form_start(ctx))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    drv_page_init_gstate(dev);
    const int flags =
        dev->windows_scanline_rule ? GE_DEVICE_EXCLUSIVE_FILL | GE_DEVICE_EXCLUSIVE_STROKE : 0;
    // Without a path engine this step is skipped, while the clip and the line attributes are still
    // set.
    if (dev->ge)
        ge_setdevice(dev->ge, 0, 0, dev->page_width, dev->page_height, flags);
    sc_clip_rect(dev, dev->page_width, dev->page_height);
    sc_init_line_attr(ctx, dev);
    return 1;
}

// Leaves the paper size and the geometry of the cell alone; the N-up and poster layouts set the
// paper size themselves, and the single page does not.
void setCell(LAYOUTCELL* c, int64_t w, int64_t l, int64_t x, int64_t y, int64_t xs, int64_t ys) {
    c->width = clampDots(w);
    c->length = clampDots(l);
    c->x = clampDots(x);
    c->y = clampDots(y);
    c->xscale = clampDots(xs);
    c->yscale = clampDots(ys);
}

// ---- single page ----

struct SinglePlacement {
    // Filled in the axes of the page and exchanged to those of the sheet when the page is rotated.
    int64_t across, down;  // extents
    int64_t xs, ys;        // scales
    int64_t pw, pl;        // placed sizes
    BYTE align;
    bool rotated;
};

// Works in the axes of the page: the caller passes the extents that will receive its width and its
// length. A scale of 10000 is one device dot for each source dot.
bool singleScale(const Sheet& s, SinglePlacement* p, int64_t alongWidth, int64_t alongLength) {
    BYTE type = s.page->SCALETYPE;
    // Without scaling the page must still be converted when the resolutions differ, so it takes
    // the paper-scale path, which includes their ratio.
    if (type == kOff && s.dy != s.g->SRCRESOLUTIONW)
        type = kPaperScale;
    p->xs = p->ys = 10000;
    if (type == kPaperScale) {
        if (s.g->SRCRESOLUTIONH == 0 || s.g->SRCRESOLUTIONW == 0)
            return false;
        p->ys = s.dx * s.page->PAPERSCALEH / s.g->SRCRESOLUTIONH;
        // From 600 to 1200 dots per inch with PAPERSCALEW at 10000 the scale is 20000.
        p->xs = s.dy * s.page->PAPERSCALEW / s.g->SRCRESOLUTIONW;
    } else if (type == kPaperDefScale) {
        if (s.pw <= 0 || s.pl <= 0)
            return false;
        // The smaller ratio serves both directions, so the page fits and keeps its proportions.
        // Ratios of 678 and 686 give a scale of 6780.
        const int64_t rx = thousandths(alongWidth, s.pw), ry = thousandths(alongLength, s.pl);
        // An exact fit in thousandths leaves nothing worth aligning, so the page goes to the top
        // left.
        if (rx == 1000 && ry == 1000)
            p->align = kOff;
        p->xs = p->ys = std::min(rx, ry) * 10;
    }
    p->pw = s.pw * p->xs / 10000;
    p->pl = s.pl * p->ys / 10000;
    return true;
}

}  // namespace

int drv_page_layout_normal(DRIVERCTX* ctx) {
    Sheet s;
    if (!readSheet(ctx, &s))
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // 1 is upright and 2 landscape. Equal sides say nothing, so the feed orientation decides.
    const BYTE o = s.DL < s.DW ? 2 : s.DL > s.DW ? 1 : s.g->feedOrientation;
    const BYTE pageOrientation = s.L < s.W ? 2 : 1;
    SinglePlacement p = {};
    p.align = s.page->PAPERSCALEMODE;
    int64_t resolution;
    bool widthAlongPW;
    // Square paper on this model is not rotated here; only the resolution and the choice of
    // extents follow the orientation fields.
    if (s.vokSquare) {
        const bool same = s.g->APLPAGELAYOUT == s.g->feedOrientation;
        resolution = same ? s.dx : s.dy;
        widthAlongPW = !same;
    } else {
        p.rotated = pageOrientation != o;
        // The rotation is kept both for the dispatch and, when it is 90, in the page geometry.
        ctx->dispatch->rotation = p.rotated ? 90 : 0;
        resolution = p.rotated ? s.dx : s.dy;
        widthAlongPW = !p.rotated;
        if (p.rotated)
            s.g->rotation = 90;
        s.dev->src_width = clampDots(s.pw);
        s.dev->src_height = clampDots(s.pl);
    }
    // The printable extents in the axes of the page. For a rotated page on an area of 4800 x 6800
    // its width runs along 6800 and its length along 4800.
    const int64_t alongWidth = widthAlongPW ? s.PW : s.PL;
    const int64_t alongLength = widthAlongPW ? s.PL : s.PW;
    if (!singleScale(s, &p, alongWidth, alongLength))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    p.across = alongWidth;
    p.down = alongLength;
    // The scales were found in the axes of the page, but the cell is described in those of the
    // sheet, so extents, scales and placed sizes must be exchanged together.
    if (p.rotated) {
        std::swap(p.across, p.down);
        std::swap(p.xs, p.ys);
        std::swap(p.pw, p.pl);
        // Turned here only when the binding rules are off, because bindingAlign applies its own
        // turns and the alignment would otherwise be turned twice.
        if (s.job->PAGEPOSADJUST == kOff && p.align >= 1 && p.align <= 14)
            p.align = remap(kTurnR, p.align);
    }
    if (s.job->PAGEPOSADJUST != kOff)
        p.align = bindingAlign(s, p.align);
    int64_t x, y;
    alignOffsets(p.align, p.across - p.pw, p.down - p.pl, &x, &y);
    int64_t width = s.PW, length = s.PL;
    // In this mode the page opened is the whole paper instead of the printable area, so the
    // position also gets the printable offset at the scale of the page.
    if (s.job->PRNOFFSET == kPrnOffsetAuto && s.job->PAGEPOSADJUST != kOff) {
        x += s.ox * p.xs / 10000;
        y += s.oy * p.ys / 10000;
        width = s.DW;
        length = s.DL;
    }
    ctx->cell_count = 1;
    setCell(&ctx->cells[0], p.across, p.down, x, y, p.xs, p.ys);
    return openSheet(s, width, length, resolution);
}

// ---- N-up ----

namespace {

int cellsPerSide(BYTE nup) {
    if ((nup >= 4 && nup <= 7) || nup == 19)
        return 2;
    if ((nup >= 8 && nup <= 11) || nup == 20)
        return 3;
    if ((nup >= 12 && nup <= 15) || nup == 21)
        return 4;
    return 0;  // the 2-up family
}

// Indexed by the cells per side; gridCells is called with 2 to 4, so the first two slots are
// fillers. The values are start scales that drv_page_nup_fit replaces.
constexpr int32_t kGridScale[5] = {0, 0, 5000, 3333, 2500};

// Cells of an n x n grid: columns from the right, or rows from the top.
void gridCells(const Sheet& s, int n, bool columnsFromRight) {
    // For n 2 from the right, cells 0 and 1 fill the right column downwards and cells 2 and 3 the
    // left one. Otherwise cells 0 and 1 form the top row.
    const int64_t cw = s.PW / n, ch = s.PL / n;
    for (int k = 0; k < n * n; ++k) {
        const int col = columnsFromRight ? n - 1 - k / n : k % n;
        const int row = columnsFromRight ? k % n : k / n;
        LAYOUTCELL& c = s.ctx->cells[k];
        setCell(&c, cw, ch, col * cw, row * ch, kGridScale[n], kGridScale[n]);
        // A share of the whole paper, not of the printable area; the refit compares it with the
        // paper size of the logical page.
        c.paper_width = clampDots(s.DW / n);
        c.paper_length = clampDots(s.DL / n);
    }
    s.ctx->cell_count = n * n;
}

// Two cells over an area of aw x al: stacked, or side by side with the first on the right.
void twoUpCells(const Sheet& s, int64_t aw, int64_t al, bool stacked, bool firstRight) {
    // The second cell starts at half the area, so an odd dot is left over at the far edge. The
    // scale is a start value for the refit.
    LAYOUTCELL* c = s.ctx->cells;
    if (stacked) {
        setCell(&c[0], aw, al / 2, 0, 0, 7070, 7070);
        setCell(&c[1], aw, al / 2, 0, al / 2, 7070, 7070);
        for (int k = 0; k < 2; ++k)
            c[k].paper_width = clampDots(s.DW), c[k].paper_length = clampDots(s.DL / 2);
    } else {
        setCell(&c[0], aw / 2, al, firstRight ? aw / 2 : 0, 0, 7070, 7070);
        setCell(&c[1], aw / 2, al, firstRight ? 0 : aw / 2, 0, 7070, 7070);
        for (int k = 0; k < 2; ++k)
            c[k].paper_width = clampDots(s.DW / 2), c[k].paper_length = clampDots(s.DL);
    }
    s.ctx->cell_count = 2;
}

}  // namespace

int drv_page_layout_nup(DRIVERCTX* ctx) {
    Sheet s;
    if (!readSheet(ctx, &s))
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    const BYTE nup = s.page->NUPPARAM.NUP;
    if (nup < 2 || nup > 24)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    BYTE e = s.DL < s.DW ? 2 : 1;
    BYTE f = s.L < s.W ? 2 : 1;
    if (s.vokSquare) {
        e = s.g->feedOrientation;
        f = s.g->APLPAGELAYOUT;
    }
    // A booklet replaces the orientation of the page by the opposite of the output orientation: 1
    // gives 2, and anything else gives 1.
    if (s.job->BOOKLET != kOff)
        f = s.g->outputOrientation == 1 ? 2 : 1;
    const int n = cellsPerSide(nup);
    const bool sameOrientation = e == f;
    // A grid keeps the shape of the sheet, while halving it exchanges the long and the short side.
    // So a grid takes dy when the orientations agree, and the 2-up family when they differ.
    const int64_t resolution = (n == 0) != sameOrientation ? s.dy : s.dx;
    const BYTE d = s.job->firstPageLayout;
    const bool isDouble = isNupDouble(nup);
    if (n != 0) {
        // Columns are filled from the right on a wide area with layout 1 and on a tall one with
        // layout 2.
        const bool crossed = (s.PL < s.PW && d == 1) || (s.PW < s.PL && d == 2);
        gridCells(s, n, crossed);
    } else {
        // DOUBLE and SPEED cells divide the whole paper, and the sheet must be opened at that same
        // size below.
        const int64_t aw = isDouble ? s.DW : s.PW, al = isDouble ? s.DL : s.PL;
        // An area with equal sides is stacked, unless it is the square paper of this model with a
        // landscape page.
        const bool stacked = al >= aw && !(s.vokSquare && f == 2);
        twoUpCells(s, aw, al, stacked, d == 2);
    }
    return openSheet(s, isDouble ? s.DW : s.PW, isDouble ? s.DL : s.PL, resolution);
}

int drv_page_layout_nup_alt(DRIVERCTX* ctx) {
    Sheet s;
    if (!readSheet(ctx, &s))
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    const BYTE nup = s.page->NUPPARAM.NUP;
    // The limit of 21 refuses DOUBLE and SPEED, which this layout does not place.
    if (nup < 2 || nup > 21)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    const BYTE e = s.vokSquare ? s.g->feedOrientation : s.DL < s.DW ? 2 : 1;
    const BYTE c = s.vokSquare ? s.g->APLPAGELAYOUT : s.L < s.W ? 2 : 1;
    const int n = cellsPerSide(nup);
    if (n != 0) {
        // Here the order follows from the two orientations instead of firstPageLayout: columns
        // from the right when they differ.
        gridCells(s, n, e != c);
    } else {
        const bool stacked = s.PL >= s.PW && !(s.vokSquare && c == 2);
        twoUpCells(s, s.PW, s.PL, stacked, c == 2);
    }
    return openSheet(s, s.PW, s.PL, s.dy);
}

// ---- poster ----

int drv_page_layout_poster(DRIVERCTX* ctx) {
    Sheet s;
    if (!readSheet(ctx, &s))
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    const LONG tiles = s.page->POSTERPRNTPARAM.POSTERPRINT;
    const int64_t t = s.page->POSTERPRNTPARAM.POSTERSTICKTAB;
    // The tiles on each side of a square poster; 0 stands for the two-sheet poster, and any other
    // count is refused.
    const int k = tiles == 4 ? 2 : tiles == 9 ? 3 : tiles == 16 ? 4 : 0;
    if (tiles != 2 && k == 0)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    const int64_t C = s.DW, D = s.DL;
    const bool across = s.L < s.W;
    const bool landscapeSheet = s.DL < s.DW;
    const bool same = across == landscapeSheet;
    int64_t aw, al;
    if (k != 0) {
        // Neighbouring tiles share a strip of t dots, which is counted once. Two tiles of 4800
        // with a strip of 200 cover 9400.
        aw = k * C - (k - 1) * t;
        al = k * D - (k - 1) * t;
    } else {
        // Two landscape sheets are joined one above the other, two upright ones side by side.
        aw = landscapeSheet ? C : 2 * C - t;
        al = landscapeSheet ? 2 * D - t : D;
    }
    // Joining two sheets along the long side changes the shape of the area, so the page is turned
    // when page and sheet agree; a square poster turns it when they differ.
    const bool rotated = k == 0 ? same : !same;
    const int64_t extAcross = rotated ? s.pl : s.pw, extDown = rotated ? s.pw : s.pl;
    if (extAcross <= 0 || extDown <= 0)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    // One scale for both directions, from the smaller ratio, so the enlarged page fits the joined
    // area. The check above keeps both divisors positive.
    const int64_t scale = std::min(thousandths(aw, extAcross), thousandths(al, extDown)) * 10;
    const int64_t placedW = extAcross * scale / 10000, placedL = extDown * scale / 10000;
    // Centres the enlarged page on the joined area, and not on a single tile.
    const int64_t cx = std::max<int64_t>(0, (aw - placedW) / 2);
    const int64_t cy = std::max<int64_t>(0, (al - placedL) / 2);
    const int count = k == 0 ? 2 : k * k;
    for (int n = 0; n < count; ++n) {
        int i, j;
        if (k == 0) {
            // Side by side: the left part first for a landscape page; stacked: from the top.
            i = landscapeSheet ? 0 : (across ? n : 1 - n);
            j = landscapeSheet ? n : 0;
        } else if (same) {
            i = n % k, j = n / k;
        } else {
            // Columns from the right, each filled downwards: for k 2, tile 0 is the top right and
            // tile 2 the top left.
            i = k - 1 - n / k, j = n % k;
        }
        LAYOUTCELL& c = ctx->cells[n];
        // Each tile has the extents of the whole poster and a position shifted back by its place,
        // so the sheet shows its own part. With C 4800, t 200 and cx 50, column 1 starts at -4550.
        setCell(&c, aw, al, cx - i * (C - t), cy - j * (D - t), scale, scale);
        c.paper_width = clampDots(C);
        c.paper_length = clampDots(D);
    }
    ctx->cell_count = count;
    return openSheet(s, s.DW, s.DL, same ? s.dx : s.dy);
}

// ---- binding edge ----

int drv_page_binding_edge(const GLOBALQIJL* job, const QIJLDATA* page) {
    if (!job || !page)
        return 0;
    // On a duplex job BINDING alone decides; staple, punch and fold are not examined.
    if (page->DUPLEX == QIJL_ON) {
        switch (job->BINDING) {
            case 1:
                return 1;
            case 2:
                return 2;
            case 3:
                return 3;
            default:
                return 0;
        }
    }
    // Without duplex the first finishing that names an edge wins, in the order staple, punch,
    // fold.
    switch (job->STAPLE) {
        case 7:
            return 1;
        case 8:
            return 2;
        case 9:
            return 3;
        default:
            break;
    }
    switch (job->PUNCH) {
        case 2:
        case 5:
            return 1;
        case 3:
            return 2;
        case 4:
            return 3;
        default:
            break;
    }
    // A punch setting that is active but names no edge ends the search, so the fold cannot answer
    // for it.
    if (job->PUNCH != kOff && job->PUNCH != 0)
        return 0;
    switch (job->FOLD) {
        case 2:
            return 1;
        case 3:
            return 2;
        case 4:
            return 3;
        default:
            break;
    }
    // The remaining staple settings count only when no fold is set; for 3 and 5 the edge depends
    // on the layout of the first page.
    if (job->FOLD < 2) {
        if (job->STAPLE == 3 || job->STAPLE == 5)
            return job->firstPageLayout == 2 ? 2 : 1;
        if (job->STAPLE == 4 || job->STAPLE == 6)
            return 2;
    }
    return 0;
}

// ---- N-up refit ----

namespace {

// Whether the logical page lies along its cell (its width along the cell's width).
bool liesAlong(const Sheet& s, const LAYOUTCELL& c, const PAGEQIJL* q) {
    // Booklets and plain N-up keep this choice in different settings, and kNewPage counts as
    // natural for plain N-up alone.
    const bool natural = s.job->BOOKLET == kOff
                             ? s.job->NUPLAYOUT == kNewPage || s.job->NUPLAYOUT == kNatural
                             : s.job->BOOKLAYOUT == kNatural;
    const bool cellLandscape = c.paper_width > c.paper_length;
    if (natural) {
        const bool cellAcross = c.paper_length < c.paper_width;
        const bool pageAcross = q->SRCPAPERLENGTHDOT < q->SRCPAPERWIDTHDOT;
        return cellAcross == pageAcross;
    }
    // Without a natural layout the shape of the logical page is ignored: it lies along the cell
    // when firstPageLayout matches the shape of the cell.
    return s.job->firstPageLayout == (cellLandscape ? 2 : 1);
}

// The booklet creep of the cell: inner on the innermost sheet, growing to outer.
void bookletCreep(const Sheet& s, LAYOUTCELL* c, int32_t cell) {
    const LONG inner = s.page->CREEPINGINNERMOST, outer = s.page->CREEPINGOUTERMOST;
    if (s.job->BOOKLET != kBookletC || (inner == 0 && outer == 0))
        return;
    // Each booklet sheet has two sides, so a count of 10 means 5 sheets.
    const int64_t sheets = s.job->bookletSideCount / 2;
    const int64_t printed = s.ctx->printed_pages;
    // The place of the sheet counted from the innermost, which is 1. It rises with the printed
    // pages in reverse order and falls otherwise.
    const int64_t F = s.job->ORDERLY == kReverse ? printed + 1 : sheets - printed;
    // With 5 sheets, inner 0 and outer 40 the step is 10, and the third sheet moves by 20. One
    // sheet or none takes inner directly, which avoids a division by zero.
    const int64_t shift = sheets <= 1 ? inner : inner + ((outer - inner) / (sheets - 1)) * (F - 1);
    if (s.DL < s.DW) {
        // For layouts 1 and 2 of drv_page_layout_nup the left cell gets the negative shift, so a
        // positive creep moves the two pages apart.
        const bool negate = cell == (s.job->firstPageLayout != 1 ? 1 : 0);
        c->x = clampDots(c->x + (negate ? -shift : shift));
    } else {
        c->y = clampDots(c->y + (cell == 0 ? -shift : shift));
    }
}

}  // namespace

// Adds to the position that the layout gave the cell, so it may run once for each logical page; a
// second call would shift the page again. When the page or its cell is missing the cell stays as
// it is.
int drv_page_nup_fit(DRIVERCTX* ctx) {
    Sheet s;
    int32_t cell = 0;
    if (!readLogicalPageCell(ctx, &s, &cell))
        return 1;
    LAYOUTCELL& c = ctx->cells[cell];
    const PAGEQIJL* q = ctx->logical_page->geometry;
    const bool along = liesAlong(s, c, q);
    const int64_t a = along ? q->SRCPAPERWIDTHDOT : q->SRCPAPERLENGTHDOT;
    const int64_t b = along ? q->SRCPAPERLENGTHDOT : q->SRCPAPERWIDTHDOT;
    if (a <= 0 || b <= 0)
        return 1;
    const int64_t ra = thousandths(c.paper_width, a), rb = thousandths(c.paper_length, b);
    int64_t scale;
    if (isNupDouble(s.page->NUPPARAM.NUP)) {
        // DOUBLE and SPEED pages are reduced when necessary but not enlarged: the limit of 1000
        // holds the scale at 10000.
        scale = std::min<int64_t>(std::min(ra, rb), 1000) * 10;
        // Must be stored before the alignment call, which multiplies the printable offsets by it.
        c.xscale = c.yscale = clampDots(scale);
        drv_page_align_in_cell(ctx, c.paper_width, c.paper_length, scaled(a, scale),
                               scaled(b, scale), cell);
    } else {
        const int64_t srw = q->SRCRESOLUTIONW, srh = q->SRCRESOLUTIONH;
        int64_t pa = 0, pb = 0;
        if (s.dy != 0 && s.dx != 0 && srw != 0 && srh != 0) {
            // The same ratio in real size, with the resolutions taken out: a cell paper of 4960
            // dots at 1200 against a page of 2480 at 600 gives 1000. If a resolution is 0, both
            // values stay 0 and the printable cell is used.
            pa = thousandths(c.paper_width * srw, s.dy * a);
            pb = thousandths(c.paper_length * srh, s.dx * b);
        }
        const int64_t p = std::min(pa, pb);
        // When the cell paper has the real size of the page, or up to 0.9 percent more, the ratio
        // of the papers is used, so the smaller printable area does not shrink the page.
        scale = p >= 1000 && p <= 1009
                    ? std::min(ra, rb) * 10
                    : std::min(thousandths(c.width, a), thousandths(c.length, b)) * 10;
        const int64_t placedW =
            (along ? q->SRCPAPERPRNWIDTHDOT : q->SRCPAPERPRNLENGTHDOT) * scale / 10000;
        const int64_t placedL =
            (along ? q->SRCPAPERPRNLENGTHDOT : q->SRCPAPERPRNWIDTHDOT) * scale / 10000;
        // Only the printable part of the page is centred, so its size at the new scale is
        // subtracted from the cell.
        c.x = clampDots(c.x + (c.width - placedW) / 2);
        c.y = clampDots(c.y + (c.length - placedL) / 2);
        c.xscale = c.yscale = clampDots(scale);
    }
    // Runs last because it shifts the finished position.
    bookletCreep(s, &c, cell);
    return 1;
}

// ---- DOUBLE and SPEED cells ----

namespace {

// APART alignments resolved per cell: [value - 11][d != 1][cell].
constexpr BYTE kApart[4][2][2] = {
    {{7, 8}, {7, 9}}, {{8, 7}, {8, 10}}, {{9, 10}, {9, 7}}, {{10, 9}, {10, 8}}};
// Each entry is kTurnR applied to the entry of kApart in the same place, so 7 and 8 become 8 and
// 10. Change the two tables together.
constexpr BYTE kTurnedApart[4][2][2] = {
    {{8, 10}, {8, 7}}, {{10, 8}, {10, 9}}, {{7, 9}, {7, 8}}, {{9, 7}, {9, 10}}};

bool isApart(BYTE v) {
    return v >= 11 && v <= 14;
}

}  // namespace

void drv_page_turn_align(BYTE* out, BYTE orientation, int32_t cell, BYTE index) {
    if (!out)
        return;
    // Resolves 11 to 14 by cell instead of by kTurnR, since the two cells need different corners;
    // 0 and values above 14 come back unchanged.
    if (index >= 1 && index <= 10)
        *out = kTurnR[index];
    else if (isApart(index))
        *out = kTurnedApart[index - 11][orientation != 1][cell == 1];
    else
        *out = index;
}

void drv_page_align_in_cell(DRIVERCTX* ctx, int32_t cell_w, int32_t cell_l, int32_t page_w,
                            int32_t page_l, int32_t cell) {
    Sheet s;
    if (!readSheet(ctx, &s) || cell < 0 || cell >= DRIVERCTX_CELLS)
        return;
    const BYTE d = s.job->firstPageLayout;
    const BYTE setting = s.page->PAPERSCALEMODE;
    // Any sheet rotation other than 0 counts as a turn.
    const bool turned = s.job->sheetRotation != 0;
    BYTE align = setting;
    if (turned)
        drv_page_turn_align(&align, d, cell, setting);
    else if (isApart(setting))
        align = kApart[setting - 11][d != 1][cell == 1];
    // By now 11 to 14 have been resolved to corners, so the mirrors, which leave those values
    // alone, do take effect.
    if (sameDuplexSide(s)) {
        const int e = drv_page_binding_edge(s.job, s.page);
        const bool kept =
            isApart(setting) && ((d == 1 && (e == 1 || e == 2)) || (d != 1 && e == 3));
        // A left or right binding mirrors across on an unturned sheet and down on a turned one;
        // other bindings do the reverse.
        if (!kept)
            align = remap(turned == (e == 1 || e == 2) ? kMirrorDown : kMirrorAcross, align);
    }
    LAYOUTCELL& c = ctx->cells[cell];
    const PAGEQIJL* q = ctx->logical_page ? ctx->logical_page->geometry : s.g;
    int64_t x, y;
    // The cast comes before the subtraction so that the difference is formed in 64 bits; it is
    // negative when the page is larger than the cell.
    alignOffsets(align, int64_t(cell_w) - page_w, int64_t(cell_l) - page_l, &x, &y);
    // Adds to the present position and uses the scale already in the cell, so the caller must
    // store the final scale first and call this once.
    c.x = clampDots(c.x + int64_t(q->SRCPRNXOFFSET) * c.xscale / 10000 + x);
    c.y = clampDots(c.y + int64_t(q->SRCPRNYOFFSET) * c.yscale / 10000 + y);
}

// ---- form pages in N-up cells ----

int32_t drv_page_nup_rotate(DRIVERCTX* ctx) {
    Sheet s;
    int32_t cell = 0;
    if (!readLogicalPageCell(ctx, &s, &cell))
        return 0;
    LAYOUTCELL& c = ctx->cells[cell];
    const PAGEQIJL* q = ctx->logical_page->geometry;
    // The page placed in the cell is the reference that the form has to match; the first page of
    // the sheet stands in when the cell has none.
    const PAGEQIJL* r = c.geometry ? c.geometry : s.g;
    int64_t qx = c.xscale, qy = c.yscale;
    if (q->SRCRESOLUTIONW != r->SRCRESOLUTIONW && q->SRCRESOLUTIONW != 0 &&
        q->SRCRESOLUTIONH != 0) {
        // Converts the cell scale so that a form at another resolution covers the same size: 5000
        // with a reference at 600 and a form at 1200 gives 2500. The scale in the cell itself does
        // not change.
        qx = int64_t(c.xscale) * r->SRCRESOLUTIONW / q->SRCRESOLUTIONW;
        qy = int64_t(c.yscale) * r->SRCRESOLUTIONH / q->SRCRESOLUTIONH;
    }
    // The difference in placed width, and below in length, between the reference and the form.
    // Equal pages give 0 and are not shifted.
    const int64_t dw = int64_t(c.xscale) * r->SRCPAPERPRNWIDTHDOT / 10000 -
                       int64_t(q->SRCPAPERPRNWIDTHDOT) * qx / 10000;
    const int64_t dl = int64_t(c.yscale) * r->SRCPAPERPRNLENGTHDOT / 10000 -
                       int64_t(q->SRCPAPERPRNLENGTHDOT) * qy / 10000;
    const BYTE nup = s.page->NUPPARAM.NUP;
    const bool shrink = (s.job->BOOKLET != kOff && s.job->BOOKLAYOUT == kShrink) ||
                        (nup != kOff && s.job->NUPLAYOUT == kShrink);
    const BYTE h = shrink ? s.job->firstPageLayout : r->APLPAGELAYOUT;
    const bool twoUp = nup == 2 || nup == 3 || nup == 18 || isNupDouble(nup);
    // Decides whether the two differences change axes. The 2-up family and the grids read h in
    // opposite ways, and nupTurnRule 1 reverses both.
    const bool turned =
        s.job->nupTurnRule == 1 ? (twoUp ? h == 1 : h == 2) : (twoUp ? h == 2 : h == 1);
    const int32_t rotation = idl_page_rotation(ctx, q);
    // A turn moves the corner from which the form is measured, so 90 corrects x, 270 corrects y
    // and 180 both. Any other rotation leaves the cell alone.
    switch (rotation) {
        case 90:
            c.x = clampDots(c.x + (turned ? dl : dw));
            break;
        case 180:
            c.x = clampDots(c.x + (turned ? dl : dw));
            c.y = clampDots(c.y + (turned ? dw : dl));
            break;
        case 270:
            c.y = clampDots(c.y + (turned ? dw : dl));
            break;
        default:
            break;
    }
    return rotation;
}
