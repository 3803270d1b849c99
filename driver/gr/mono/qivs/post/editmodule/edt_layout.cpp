// N-up layout and page rotation. The tables below decide how a page is turned on an n-up,
// booklet or poster sheet so that its top ends up where the sheet's other pages have theirs.
#include "driver/gr/mono/qivs/post/editmodule/edt_layout.h"

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// Code 1, not 0, means off for NUP and BOOKLET, so a 0 in either field passes the tests below as
// switched on.
constexpr BYTE kNupOff = 1;
constexpr BYTE kBookletOff = 1;
constexpr BYTE kNupLayoutNewPage = 1;
constexpr BYTE kFirstRotatingMode = 3;  // from QIVSMODE 3 on the sheet follows the layout

// STAPLE, PUNCH, FOLD and BINDING codes that name an edge.
constexpr BYTE kStapleLeftTop = 3, kStapleRightTop = 4, kStapleLeftTopSlant = 5,
               kStapleRightTopSlant = 6, kStapleLeft2 = 7, kStapleRight2 = 8, kStapleTop2 = 9;
constexpr BYTE kPunchLeft = 2, kPunchRight = 3, kPunchTop = 4, kPunchLeftTop = 5;
constexpr BYTE kFoldZRight = 2, kFoldZLeft = 3, kFoldZBottom = 4;
constexpr BYTE kBindingLeft = 1, kBindingRight = 2, kBindingTop = 3;

// STAPLE, PUNCH and FOLD are OFF at code 1; 0 is never given.
constexpr BYTE kFinishingOff = 1;

// Treats 0 like OFF, so a zeroed record lets the edge search move on to the next finishing
// setting.
bool unset(BYTE value) {
    return value == 0 || value == kFinishingOff;
}

bool landscape(LONG orientation) {
    return orientation != EDT_PORTRAIT;
}

bool portrait(LONG orientation) {
    return orientation == EDT_PORTRAIT;
}

// Folds every value other than 1 into landscape, so two different landscape codes compare as equal
// in sameOrientation.
LONG normalised(LONG orientation) {
    return portrait(orientation) ? EDT_PORTRAIT : EDT_LANDSCAPE;
}

bool sameOrientation(LONG a, LONG b) {
    return normalised(a) == normalised(b);
}

// The two-up kinds, whose sheet lies across the page.
bool twoUp(LONG nup) {
    return nup == 2 || nup == 3 || nup == 22 || nup == 23 || nup == 24;
}

// Columns of the n-up rotation table.
enum NupColumn { kColumnNone, kColumn2, kColumn3, kColumnFirstOrders, kColumnLastOrders };

// Layouts that are turned alike share a column: 4, 5, 8, 9, 12 and 13 are the first two orders of
// 4, 9 and 16 pages per sheet, and 6, 7, 10, 11, 14 and 15 the last two. Any other value gets
// kColumnNone, which means no rotation.
NupColumn nupColumn(LONG nup) {
    switch (nup) {
        case 2:
        case 22:
        case 23:
            return kColumn2;
        case 3:
        case 24:
            return kColumn3;
        case 4:
        case 5:
        case 8:
        case 9:
        case 12:
        case 13:
            return kColumnFirstOrders;
        case 6:
        case 7:
        case 10:
        case 11:
        case 14:
        case 15:
            return kColumnLastOrders;
        default:
            return kColumnNone;
    }
}

LONG pick(bool condition, LONG yes, LONG no) {
    return condition ? yes : no;
}

// The page's orientation as the sheet sees it: the paper's feed below QIVSMODE 3.
LONG feedOrComputed(const GLOBALQIJL* g, const PAGEQIJL* page, LONG computed) {
    // The ranked mode is compared, not the raw QIVSMODE value. Below rank 3 the computed
    // orientation is dropped in favour of the page's own feed orientation.
    return qijl_mode_rank(g->QIVSMODE) < kFirstRotatingMode ? normalised(page->feedOrientation)
                                                            : computed;
}

// Whether the page lies across its sheet: a portrait page on a landscape sheet or the reverse.
bool across(LONG sheet, LONG page) {
    return landscape(sheet) ? portrait(page) : landscape(page);
}

LONG nupPageRotation(const GLOBALQIJL* g, const PAGEQIJL* page, LONG s, LONG f, LONG n) {
    const LONG c = page->APLPAGELAYOUT;
    if (g->NUPLAYOUT == kNupLayoutNewPage) {
        // With this layout setting the table isn't used, only whether page and sheet lie across
        // each other. On a portrait sheet with n = 4, a landscape page is turned 90 and a portrait
        // page 0; with n = 2 it is the other way round.
        if (across(s, c)) {
            return pick(n >= 4 && n <= 15, 90, 0);
        }
        return pick(n == 2 || n == 3, 90, 0);
    }
    return edt_iobj_get_nup_rotation(s, f, n, edt_iobj_get_binding_edge(g), c);
}

// Page 1 fixes the job's sheet rotation and orientation; a later page that turns the sheet
// turns the stored rotation with it.
void keepSheetRotation(GLOBALQIJL* g, const EDTPAGE* page, LONG rotation, LONG s, LONG f, LONG n) {
    // Page 1 must come through first, as later pages compare themselves with the orientation
    // stored here. Later pages on a sheet of the same orientation leave both fields alone.
    if (page->number == 1) {
        g->sheetRotation = rotation;
        g->sheetOrientation = static_cast<BYTE>(s);
    } else if (!sameOrientation(s, g->sheetOrientation)) {
        g->sheetRotation = edt_iobj_turn_sheet_rotation(g->sheetRotation, f, s, n);
        g->sheetOrientation = static_cast<BYTE>(s);
    }
}

LONG posterRotation(const GLOBALQIJL* g, const PAGEQIJL* page, LONG pieces) {
    const LONG c = page->APLPAGELAYOUT;
    // Two pieces lie across the page, so a portrait page gives a landscape sheet; other piece
    // counts keep the page's orientation.
    const LONG turned = pieces == 2 ? (portrait(c) ? EDT_LANDSCAPE : EDT_PORTRAIT) : c;
    const LONG o = feedOrComputed(g, page, turned);
    // For two pieces of a portrait page on a computed landscape sheet the result is 0; if a low
    // mode feeds the paper portrait instead, page and sheet agree and the result is 90. For 4, 9
    // or 16 pieces the two results are swapped.
    if (across(o, c)) {
        return pick(pieces == 4 || pieces == 9 || pieces == 16, 90, 0);
    }
    return pick(pieces == 2, 90, 0);
}

}  // namespace

// The order counts from 1 within its group: 9 gives 9 pages per sheet in order 2, and 14 gives 16
// in order 3. The repeating kinds keep one page per sheet, so 19 gives 1, 0 and a repeat of 4.
// Values with no entry, such as 1, give 1, 0 and 0.
void edt_iobj_get_nup_layout(LONG nup, LONG* pagesPerSheet, LONG* sheetOrder, LONG* repeatCount) {
    LONG perSheet = 1, order = 0, repeat = 0;
    if (nup == 2 || nup == 23) {
        perSheet = 2, order = 1;
    } else if (nup == 3 || nup == 24) {
        perSheet = 2, order = 2;
    } else if (nup >= 4 && nup <= 7) {
        perSheet = 4, order = nup - 3;
    } else if (nup >= 8 && nup <= 11) {
        perSheet = 9, order = nup - 7;
    } else if (nup >= 12 && nup <= 15) {
        perSheet = 16, order = nup - 11;
    } else if (nup == 18 || nup == 22) {
        repeat = 2;
    } else if (nup == 19) {
        repeat = 4;
    } else if (nup == 20) {
        repeat = 9;
    } else if (nup == 21) {
        repeat = 16;
    }
    *pagesPerSheet = perSheet;
    *sheetOrder = order;
    *repeatCount = repeat;
}

// The first setting in use decides, and the search reaches the next one only while the current one
// is unset. Corner staples and the left-top punch count as their side edge, not as the top.
LONG edt_iobj_get_binding_edge(const GLOBALQIJL* g) {
    switch (g->STAPLE) {
        case kStapleLeftTop:
        case kStapleLeftTopSlant:
        case kStapleLeft2:
            return EDT_EDGE_LEFT;
        case kStapleRightTop:
        case kStapleRightTopSlant:
        case kStapleRight2:
            return EDT_EDGE_RIGHT;
        case kStapleTop2:
            return EDT_EDGE_TOP;
        default:
            // A staple code that is set but names no edge ends the search: with STAPLE 2 the
            // result is EDT_EDGE_NONE even if BINDING says left.
            if (!unset(g->STAPLE)) {
                return EDT_EDGE_NONE;
            }
    }
    switch (g->PUNCH) {
        case kPunchLeft:
        case kPunchLeftTop:
            return EDT_EDGE_LEFT;
        case kPunchRight:
            return EDT_EDGE_RIGHT;
        case kPunchTop:
            return EDT_EDGE_TOP;
        default:
            if (!unset(g->PUNCH)) {
                return EDT_EDGE_NONE;
            }
    }
    switch (g->FOLD) {
        // Fold codes give the opposite edge: a right Z fold is bound left, a left one right and a
        // bottom one at the top.
        case kFoldZRight:
            return EDT_EDGE_LEFT;
        case kFoldZLeft:
            return EDT_EDGE_RIGHT;
        case kFoldZBottom:
            return EDT_EDGE_TOP;
        default:
            if (!unset(g->FOLD)) {
                return EDT_EDGE_NONE;
            }
    }
    switch (g->BINDING) {
        case kBindingLeft:
            return EDT_EDGE_LEFT;
        case kBindingRight:
            return EDT_EDGE_RIGHT;
        case kBindingTop:
            return EDT_EDGE_TOP;
        default:
            return EDT_EDGE_NONE;
    }
}

// With nup 2 a portrait layout gives a landscape sheet; with nup 4 it stays portrait.
LONG edt_iobj_get_sheet_orientation(LONG layout, LONG nup) {
    if (twoUp(nup)) {
        return portrait(layout) ? EDT_LANDSCAPE : EDT_PORTRAIT;
    }
    return normalised(layout);
}

// The table splits into four blocks by sheet orientation s and first page orientation f, then by
// column. The edge e matters only for kColumn2 with a landscape first page. For example, a
// landscape sheet with a portrait first page and nup 2 turns a portrait page 0 and a landscape
// page 270.
LONG edt_iobj_get_nup_rotation(LONG s, LONG f, LONG nup, LONG e, LONG c) {
    const NupColumn column = nupColumn(nup);
    const bool cP = portrait(c);
    // Used in the two blocks where the first page is landscape, so there it is true for landscape
    // pages and false for portrait ones.
    const bool same = sameOrientation(f, c);
    const bool left = e == EDT_EDGE_LEFT;
    if (landscape(s) && portrait(f)) {
        switch (column) {
            case kColumn2:
                return pick(cP, 0, 270);
            case kColumn3:
                return pick(cP, 0, 90);
            case kColumnFirstOrders:
                return pick(cP, 90, 0);
            case kColumnLastOrders:
                return pick(cP, 90, 180);
            default:
                return 0;
        }
    }
    if (landscape(s)) {
        switch (column) {
            case kColumn2:
                // With a landscape first page, a page of the other orientation turns by the bound
                // edge: 0 when bound left, 180 otherwise.
                return left ? pick(same, 90, 0) : pick(same, 90, 180);
            case kColumnFirstOrders:
                return pick(same, 0, 270);
            case kColumnLastOrders:
                return pick(same, 0, 90);
            default:
                return 0;
        }
    }
    if (portrait(f)) {
        switch (column) {
            case kColumn2:
                return pick(cP, 90, 0);
            case kColumn3:
                return pick(cP, 90, 180);
            case kColumnFirstOrders:
                return pick(cP, 0, 270);
            case kColumnLastOrders:
                return pick(cP, 0, 90);
            default:
                return 0;
        }
    }
    switch (column) {
        case kColumn2:
            return left ? pick(same, 0, 270) : pick(same, 0, 90);
        case kColumnFirstOrders:
            return pick(same, 90, 0);
        case kColumnLastOrders:
            return pick(same, 90, 180);
        default:
            return 0;
    }
}

// A portrait first page has entries for left and right binding, a landscape one for top binding
// only; other pairs give 0. For example, a landscape sheet with a portrait first page bound left
// turns a landscape page 270, and bound right 90.
LONG edt_iobj_get_booklet_rotation(LONG s, LONG f, LONG binding, LONG c) {
    const bool cP = portrait(c);
    const bool same = sameOrientation(f, c);
    if (portrait(f)) {
        const bool sheetL = landscape(s);
        switch (binding) {
            case kBindingLeft:
                return sheetL ? pick(cP, 0, 270) : pick(cP, 90, 0);
            case kBindingRight:
                return sheetL ? pick(cP, 0, 90) : pick(cP, 90, 180);
            default:
                return 0;
        }
    }
    if (binding != kBindingTop) {
        return 0;
    }
    return landscape(s) ? pick(same, 90, 180) : pick(same, 0, 90);
}

LONG edt_iobj_turn_sheet_rotation(LONG rotation, LONG f, LONG s, LONG nup) {
    // The step is how far the stored rotation moves when the sheet turns: 90 for two-up kinds, -90
    // for nup 4 to 15, and 0 otherwise.
    LONG step = 0;
    if (twoUp(nup)) {
        step = 90;
    } else if (nup >= 4 && nup <= 15) {
        step = -90;
    }
    // The sign flips when the new sheet orientation differs from the first page's, so turning away
    // and turning back cancel out. With nup 2 and f portrait, a stored 90 goes to 0 on a landscape
    // sheet and back to 90 on a portrait one.
    if (!sameOrientation(f, s)) {
        step = -step;
    }
    rotation += step;
    // One step from 0 to 270 can leave that range only at 360 or -90, so these two cases are
    // enough to wrap it: 270 + 90 gives 0, and 0 - 90 gives 270.
    if (rotation == 360) {
        return 0;
    }
    return rotation == -90 ? 270 : rotation;
}

void edt_iobj_set_page_rotation(EDITMODULE* em, EDTPAGE* page) {
    if (em == nullptr || em->global == nullptr || page == nullptr || page->settings == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    // A page not yet tied to a job part takes the settings of the current one.
    const EDTJOB* job = page->job != nullptr ? page->job : em->currJob;
    if (job == nullptr || job->settings == nullptr || em->firstJob == nullptr ||
        em->firstJob->settings == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    GLOBALQIJL* g = em->global;
    PAGEQIJL* settings = page->settings;
    const LONG f = g->firstPageLayout;
    const LONG c = settings->APLPAGELAYOUT;
    // The rotation uses the first part's NUP for the whole job, while the page's own part decides
    // below whether n-up applies at all.
    const LONG n = em->firstJob->settings->NUPPARAM.NUP;
    // Booklet comes before n-up, and its sheet rotation is stored from page 1 alone; later pages
    // set just their own rotation.
    if (g->BOOKLET != kBookletOff) {
        const LONG s = feedOrComputed(g, settings, edt_iobj_get_sheet_orientation(f, n));
        settings->rotation = edt_iobj_get_booklet_rotation(s, f, g->BINDING, c);
        if (page->number == 1) {
            g->sheetRotation = settings->rotation;
            g->sheetOrientation = static_cast<BYTE>(s);
        }
    } else if (job->settings->NUPPARAM.NUP != kNupOff) {
        // With the new-page layout the sheet follows each page's own layout; otherwise it follows
        // the job's first page throughout.
        const LONG layout = g->NUPLAYOUT == kNupLayoutNewPage ? c : f;
        const LONG s = feedOrComputed(g, settings, edt_iobj_get_sheet_orientation(layout, n));
        settings->rotation = nupPageRotation(g, settings, s, f, n);
        keepSheetRotation(g, page, settings->rotation, s, f, n);
    }
    // Poster runs last and replaces any booklet or n-up rotation of the page, but the sheet
    // rotation stored above is kept. When none of the three applies, settings->rotation is left as
    // it was.
    const LONG pieces = job->settings->POSTERPRNTPARAM.POSTERPRINT;
    if (pieces != 0) {
        settings->rotation = posterRotation(g, settings, pieces);
    }
}
