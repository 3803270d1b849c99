// Orientations are 1 (portrait, short edge first) and 2 (landscape, long edge first). All
// arithmetic is integer, multiplying before dividing.
#include "driver/gr/mono/qivs/post/qijllib/qijlorient.h"

#include <cstring>
#include <initializer_list>

#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"

namespace {

// As the job's PAPER, 1 keeps the source page's geometry. As a page size, 24 has its layout worked
// out from the source dots.
constexpr BYTE kCustom = 24;
constexpr BYTE kSame = 1;

// Any value other than 1 comes back as 1, so the result is a valid orientation even for 0.
BYTE flip(BYTE orientation) {
    return orientation == 1 ? 2 : 1;
}

// The product is formed in 64 bits so that large dot counts do not overflow, and the quotient is
// cut toward zero: 5 dots from 600 to 400 give 2000 / 600 = 3. A zero source resolution returns
// the value unscaled instead of dividing.
LONG scale(LONG value, LONG to, LONG from) {
    return from ? static_cast<LONG>(static_cast<long long>(value) * to / from) : value;
}

// Paper sizes by their codes, for the paper-group table.
enum : BYTE { A0 = 36, A1 = 37, A2 = 32, A3 = 6, A4 = 11, B1 = 38, B2 = 39, B3 = 33, B4 = 7 };

// One way a roll can supply cut papers: first lists the papers taken in orientation 1, second
// those in orientation 2. Unused places are zero.
struct PaperGroup {
    BYTE roll;
    BYTE first[9];
    BYTE second[9];
};

// A roll code may have several rows, and a match in one of them is enough. Within each row the
// second group is a subset of the first, so a lookup has to ask for the second group before the
// first, or orientation 2 would never be found.
const PaperGroup kPaperGroups[] = {
    {A0, {A0, A1, A2, A3, A4, B1, B2, B3, B4}, {A1, A2, A3, A4, B2, B3, B4}},
    {A1, {A0, A1, A2, A3, A4, B1, B2, B3, B4}, {A1, A2, A3, A4, B2, B3, B4}},
    {A1, {A1, A2, A3, A4, B2, B3, B4}, {A2, A3, A4, B3, B4}},
    {A2, {A1, A2, A3, A4, B2, B3, B4}, {A2, A3, A4, B3, B4}},
    {A2, {A2, A3, A4, B3, B4}, {A3, A4, B4}},
    {A3, {A2, A3, A4, B3, B4}, {A3, A4, B4}},
    {A3, {A3, A4, B4}, {A4}},
    {A4, {A3, A4, B4}, {A4}},
    {A4, {A4}, {}},
    {B1, {A1, A2, A3, A4, B1, B2, B3, B4}, {A2, A3, A4, B2, B3, B4}},
    {B2, {A1, A2, A3, A4, B1, B2, B3, B4}, {A2, A3, A4, B2, B3, B4}},
    {B2, {A2, A3, A4, B2, B3, B4}, {A3, A4, B3, B4}},
    {B3, {A2, A3, A4, B2, B3, B4}, {A3, A4, B3, B4}},
    {B3, {A3, A4, B3, B4}, {A4, B4}},
    {B4, {A3, A4, B3, B4}, {A4, B4}},
    {B4, {A4, B4}, {}},
};

bool inGroup(const BYTE (&group)[9], BYTE paper) {
    for (BYTE p : group) {
        // Zero is padding in the table, so a paper code of 0 must not match it.
        if (p != 0 && p == paper)
            return true;
    }
    return false;
}

// Whether any row for the roll paper has the paper in its first (false) or second (true) group.
bool paperGroupHolds(BYTE roll, BYTE paper, bool second) {
    for (const PaperGroup& row : kPaperGroups) {
        if (row.roll == roll && inGroup(second ? row.second : row.first, paper))
            return true;
    }
    return false;
}

// The wildcards work on the wanted side only: 41 accepts media 1 and 2, 42 accepts every medium,
// and other codes need an exact match.
bool mediaMatches(BYTE media, BYTE wanted) {
    return media == wanted || (wanted == 41 && (media == 1 || media == 2)) || wanted == 42;
}

// The state of one page's decision.
struct Decision {
    BYTE a;  // layout
    BYTE b;  // feed
    BYTE d;  // output paper
    BYTE e;  // the given layout of a custom page
    BYTE t;  // target orientation of the geometry
    bool u;  // rotated
    // A "TAV" job with a page of equal sides; its sizes cannot show an orientation, so the page
    // layout stands in for them.
    bool squareTav;
};

// Page and parser are written through this while the steps run; the job record and data are
// read-only here. The first page may be null and must be checked before use.
struct Context {
    PJLPARSER* parser;
    PAGEQIJL& page;
    const GLOBALQIJL& g;
    const QIJLDATA& data;
    PJLJOBSELECTION& sel;
    const PAGEQIJL* first;
};

// The same cases in which startDecision takes the first page's output paper, narrowed to jobs
// whose PAPER is 1.
bool copiesFirstPage(const Context& c) {
    return c.sel.PAPER == kSame && c.first &&
           (c.g.BOOKLET != 1 || c.data.NUPPARAM.NUP == 23 || c.data.NUPPARAM.NUP == 24);
}

void geometryFromSource(Context& c) {
    // Widths and x offsets use the W resolutions, lengths and y offsets the H resolutions, so
    // unequal resolutions stay correct. The millimetre sizes are copied as they are.
    PAGEQIJL& p = c.page;
    p.pageWidth = scale(p.SRCPAPERWIDTHDOT, c.sel.DSTRESOLUTIONW, p.SRCRESOLUTIONW);
    p.xOffset = scale(p.SRCPRNXOFFSET, c.sel.DSTRESOLUTIONW, p.SRCRESOLUTIONW);
    p.printableWidth = scale(p.SRCPAPERPRNWIDTHDOT, c.sel.DSTRESOLUTIONW, p.SRCRESOLUTIONW);
    p.pageLength = scale(p.SRCPAPERLENGTHDOT, c.sel.DSTRESOLUTIONH, p.SRCRESOLUTIONH);
    p.yOffset = scale(p.SRCPRNYOFFSET, c.sel.DSTRESOLUTIONH, p.SRCRESOLUTIONH);
    p.printableLength = scale(p.SRCPAPERPRNLENGTHDOT, c.sel.DSTRESOLUTIONH, p.SRCRESOLUTIONH);
    p.width = p.SRCPAPERWIDTHMM;
    p.length = p.SRCPAPERLENGTHMM;
}

void geometryFromDestination(Context& c) {
    PAGEQIJL& p = c.page;
    const PJLJOBSELECTION& s = c.sel;
    p.pageWidth = scale(s.DSTPAPERWIDTHDOT, s.DSTRESOLUTIONW, s.DSTPAPERRESOLUTIONW);
    p.xOffset = scale(s.DSTPRNXOFFSET, s.DSTRESOLUTIONW, s.DSTPAPERRESOLUTIONW);
    p.printableWidth = scale(s.DSTPAPERPRNWIDTHDOT, s.DSTRESOLUTIONW, s.DSTPAPERRESOLUTIONW);
    p.pageLength = scale(s.DSTPAPERLENGTHDOT, s.DSTRESOLUTIONH, s.DSTPAPERRESOLUTIONH);
    p.yOffset = scale(s.DSTPRNYOFFSET, s.DSTRESOLUTIONH, s.DSTPAPERRESOLUTIONH);
    p.printableLength = scale(s.DSTPAPERPRNLENGTHDOT, s.DSTRESOLUTIONH, s.DSTPAPERRESOLUTIONH);
    p.width = s.DSTPAPERWIDTHMM;
    p.length = s.DSTPAPERLENGTHMM;
}

void copyFirstPageGeometry(Context& c) {
    PAGEQIJL& p = c.page;
    const PAGEQIJL& f = *c.first;
    p.pageWidth = f.pageWidth;
    p.pageLength = f.pageLength;
    p.xOffset = f.xOffset;
    p.yOffset = f.yOffset;
    p.printableWidth = f.printableWidth;
    p.printableLength = f.printableLength;
    p.deviceResolutionV = f.deviceResolutionV;
    p.deviceResolutionH = f.deviceResolutionH;
    p.BITSPERDOT = f.BITSPERDOT;
    p.BITSPERDOTV = f.BITSPERDOTV;
    p.width = f.width;
    p.length = f.length;
    p.outputPaperSize = f.outputPaperSize;
}

// Steps 1 to 4: layout, output paper and the geometry before any turn.
void startDecision(Context& c, Decision& x) {
    PAGEQIJL& p = c.page;
    x.a = p.APLPAGELAYOUT;
    x.b = c.parser->DEFAULTPAPERFEED;
    x.d = p.APLPAGESIZE;
    if (x.d == kCustom) {
        // The given layout is kept before the next line overwrites it in the page; customFeed
        // needs it later. A source with equal sides counts as 1.
        x.e = x.a;
        x.a = p.APLPAGELAYOUT = p.SRCPAPERLENGTHDOT < p.SRCPAPERWIDTHDOT ? 2 : 1;
    }
    p.BITSPERDOT = c.sel.BITSPERDOT;
    p.BITSPERDOTV = c.sel.BITSPERDOTV;
    p.DEPTHPERDOTS = c.sel.DEPTHPERDOTS;
    BYTE g = c.sel.PAPER;
    const BYTE nup = c.data.NUPPARAM.NUP;
    // Later pages follow the first page's layout, and here also its output paper. With BOOKLET 1
    // the paper is followed only for NUP 23 and 24.
    if (c.g.BOOKLET != 1 && c.first) {
        g = c.first->outputPaperSize;
        x.a = c.first->APLPAGELAYOUT;
    } else if (c.g.BOOKLET == 1 && nup != 1 && c.first) {
        x.a = c.first->APLPAGELAYOUT;
        if (nup == 23 || nup == 24)
            g = c.first->outputPaperSize;
    }
    // With paper code 1 the output paper stays the page's own size; otherwise the chosen paper
    // replaces it, which also decides whether decideFeed treats the page as custom.
    if (g == kSame) {
        geometryFromSource(c);
    } else {
        geometryFromDestination(c);
        x.d = g;
    }
    p.deviceResolutionV = c.sel.DSTRESOLUTIONH;
    p.deviceResolutionH = c.sel.DSTRESOLUTIONW;
    // This has to come last, because it replaces both the geometry and the device resolutions set
    // above.
    if (copiesFirstPage(c))
        copyFirstPageGeometry(c);
}

// Step 5: the orientation of the reference size.
void referenceOrientation(Context& c, Decision& x) {
    LONG w = c.page.pageWidth, l = c.page.pageLength;
    // The first page's source size is used because rotatePageGeometry leaves it alone, while the
    // copied page size may already be turned.
    if (copiesFirstPage(c)) {
        w = c.first->SRCPAPERWIDTHDOT;
        l = c.first->SRCPAPERLENGTHDOT;
    }
    // Equal sides give 1 here. Except for custom pages, decideFeed replaces this target later.
    x.t = l < w ? 2 : 1;
    x.squareTav =
        std::strcmp(c.g.SPECIALORDER, "TAV") == 0 && c.page.pageWidth == c.page.pageLength;
    if (x.squareTav) {
        x.t = c.page.APLPAGELAYOUT;
        // The default feed is changed in the parser itself and is not put back here, so it
        // outlasts this page.
        c.parser->DEFAULTPAPERFEED = 1;
        x.b = 1;
    }
}

// Step 6.
void flipLayout(const Context& c, Decision& x) {
    const BYTE nup = c.data.NUPPARAM.NUP;
    // From here on the layout is the flipped one: with BOOKLET other than 1, layout 1 becomes 2 on
    // every page. With BOOKLET 1 only the listed NUP values or POSTERPRINT 2 flip it.
    if (c.g.BOOKLET != 1)
        x.a = flip(x.a);
    else if (nup == 2 || nup == 3 || nup == 18 || nup == 22 || nup == 23 || nup == 24 ||
             c.data.POSTERPRNTPARAM.POSTERPRINT == 2)
        x.a = flip(x.a);
}

bool staplePunchOrFold(const GLOBALQIJL& g) {
    // Both 0 and 1 count as no finishing.
    return g.STAPLE > 1 || g.PUNCH > 1 || g.FOLD > 1;
}

BYTE rememberedOrientation(const PJLPARSER* parser, BYTE paper) {
    // The result 0 means nothing is remembered, which is unambiguous because setPaperOriInfo
    // stores only 1 and 2.
    for (const PJLPAPERORIENT& pair : parser->paperOrientMemo) {
        if (pair.paperSize == paper)
            return pair.orientation;
    }
    return 0;
}

BYTE chkForcePaperOri(const Context& c, const Decision& x) {
    // A result of 0 means nothing is forced, and trayFeed then searches the trays. FORCEFEED
    // itself may be that 0.
    const BYTE forced = c.parser->FORCEFEED;
    if (c.g.FORMJOB == 1)
        return forced;
    if (!staplePunchOrFold(c.g))
        return 0;
    if (!c.first)
        return forced;
    // An orientation already used for this paper wins over comparing sizes, so that finished
    // sheets of one paper keep facing the same way.
    if (BYTE remembered = rememberedOrientation(c.parser, x.d))
        return remembered;
    // The edge that matches the first page's width decides. If the first page is 4960 wide and
    // this one is 7016 by 4960, the length matches and the layout is flipped. The page has not
    // been turned yet at this point.
    if (c.first->pageWidth == c.page.pageWidth)
        return x.a;
    if (c.first->pageWidth == c.page.pageLength)
        return flip(x.a);
    return forced;
}

bool entryFits(const TRAYENTRY& entry, BYTE paper, BYTE orientation, BYTE media) {
    return entry.lockStatus != 1 && entry.paperSize == paper && entry.orientation == orientation &&
           mediaMatches(entry.mediaType, media);
}

BYTE getRollTrayOri(const Context& c, BYTE paper) {
    // Returns 1 or 2 for the way an unlocked roll with a matching medium supplies the paper, or 0
    // when none does. A roll set to exactly this paper comes first and uses its own orientation,
    // with anything but 2 read as 1.
    const TRAYENTRY* rolls = c.sel.trays + kQijlRollFirst;
    const BYTE media = c.sel.MEDIATYPE;
    for (int i = 0; i < 4; ++i) {
        if (rolls[i].lockStatus != 1 && mediaMatches(rolls[i].mediaType, media) &&
            rolls[i].paperSize == paper)
            return rolls[i].orientation == 2 ? 2 : 1;
    }
    // The second group is tried on all four rolls before the first group on any. A4 on an A3 roll
    // gives 2, while B3, found only in the first group, gives 1.
    for (bool second : {true, false}) {
        for (int i = 0; i < 4; ++i) {
            if (rolls[i].lockStatus != 1 && mediaMatches(rolls[i].mediaType, media) &&
                paperGroupHolds(rolls[i].paperSize, paper, second))
                return second ? 2 : 1;
        }
    }
    return 0;
}

// Whether some unlocked source holds the paper in the orientation with a matching medium.
bool traySearch(const Context& c, BYTE paper, BYTE orientation) {
    const BYTE media = c.sel.MEDIATYPE;
    // The loop stops before the manual entry, so the automatic choice does not count paper there.
    // The multi tray is asked last.
    for (int i = kQijlTrayFirst; i < kQijlManualEntry; ++i) {
        if (entryFits(c.sel.trays[i], paper, orientation, media))
            return true;
    }
    // The rolls report one orientation for a paper, so they can satisfy only one of the two
    // searches in automaticTray.
    if (getRollTrayOri(c, paper) == orientation)
        return true;
    return entryFits(c.sel.trays[kQijlMultiEntry], paper, orientation, media);
}

BYTE automaticTray(const Context& c, const Decision& x) {
    // The default feed wins when the paper is loaded both ways, and is also the answer when it is
    // found neither way.
    const BYTE firstChoice = x.b;
    if (traySearch(c, x.d, firstChoice))
        return firstChoice;
    if (traySearch(c, x.d, flip(firstChoice)))
        return flip(firstChoice);
    return firstChoice;
}

const PAPERFFEDSTAT* feedNodeFor(const PJLPARSER* parser, BYTE paper) {
    // With duplicate nodes for a paper, the first in the list counts.
    for (const PAPERFFEDSTAT* node = parser->paperFeedList; node; node = node->next) {
        if (node->paperSize == paper)
            return node;
    }
    return nullptr;
}

// The feed orientation of the job's tray (step 7, by TRAY). Tray codes without a tray-table
// entry (NONE, BYPASS, ENVFEED, INSERTER, INSERTER2) keep the default feed.
BYTE trayFeed(const Context& c, const Decision& x, bool* roll) {
    const BYTE tray = c.sel.TRAY;
    *roll = false;
    const TRAYENTRY* trays = c.sel.trays;
    // An orientation of 0 in the table means it is not known, and the tray's own default is used.
    if (tray == 12)
        return trays[kQijlMultiEntry].orientation ? trays[kQijlMultiEntry].orientation
                                                  : c.parser->DEFAULTMULTITRAYFEED;
    if (tray == 13)
        return trays[kQijlManualEntry].orientation ? trays[kQijlManualEntry].orientation
                                                   : c.parser->DEFAULTMANUALTRAYFEED;
    if ((tray >= 1 && tray <= 10) || tray == 14 || tray == 15) {
        const TRAYENTRY& entry = trays[PJL_TrayEntryOfCode(tray)];
        // For a square "TAV" page, a tray without a paper size keeps feed 1 even if it reports an
        // orientation.
        if (x.squareTav && entry.paperSize == 0)
            return x.b;
        return entry.orientation ? entry.orientation : x.b;
    }
    if (tray >= 20 && tray <= 23) {
        *roll = true;
        const TRAYENTRY& entry = trays[PJL_TrayEntryOfCode(tray)];
        // Second group before first, as in getRollTrayOri. If neither holds the paper, the roll's
        // own orientation is returned.
        if (paperGroupHolds(entry.paperSize, x.d, true))
            return 2;
        if (paperGroupHolds(entry.paperSize, x.d, false))
            return 1;
        return entry.orientation;
    }
    if (tray == 11) {
        // Finishing and form rules come before the tray search.
        const BYTE forced = chkForcePaperOri(c, x);
        return forced ? forced : automaticTray(c, x);
    }
    return x.b;
}

BYTE modeTarget(const Context& c, const Decision& x) {
    // Above rank 2 the geometry is turned to the layout, otherwise to the feed. This must be read
    // after the feed is settled.
    return qijl_mode_rank(c.g.QIVSMODE) > 2 ? x.a : x.b;
}

void rotatePageGeometry(Context& c, const Decision& x) {
    PAGEQIJL& p = c.page;
    // The geometry is turned only if it does not face the target yet, so a first page's geometry
    // that was copied already turned is not turned again.
    const BYTE current = x.squareTav ? p.APLPAGELAYOUT : (p.pageWidth < p.pageLength ? 1 : 2);
    if (current == x.t)
        return;
    // Old values are kept because the assignments below overwrite them while they are still
    // needed.
    const LONG oldX = p.xOffset, oldY = p.yOffset, oldLength = p.pageLength;
    const LONG oldPrintableLength = p.printableLength;
    p.pageLength = p.pageWidth;
    p.pageWidth = oldLength;
    // A quarter turn makes the margin past the printable length the new x offset. A 5000 by 7000
    // page with offsets 120 and 200 and a printable area of 4760 by 6700 becomes 7000 by 5000,
    // with offsets 7000 - 200 - 6700 = 100 and 120.
    p.xOffset = oldLength - oldY - oldPrintableLength;
    p.yOffset = oldX;
    p.printableLength = p.printableWidth;
    p.printableWidth = oldPrintableLength;
    const LONG mm = p.width;
    p.width = p.length;
    p.length = mm;
    // The resolutions belong to the edges and must change places with them.
    const LONG resolution = p.deviceResolutionV;
    p.deviceResolutionV = p.deviceResolutionH;
    p.deviceResolutionH = resolution;
}

// Step 7 for a custom page; true when the geometry was turned already.
void customFeed(Context& c, Decision& x) {
    x.b = x.a;
    x.u = false;
    // The feed follows the layout and no rotation is made; the target stays the reference
    // orientation.
    if (c.g.ROTATIONENABLE == 2)
        return;
    // On its own paper the page goes back to the layout it was given; on another paper, the
    // orientation of the reference size is used. Given layout 1 that was flipped to 2 yields feed
    // 1 and a rotation.
    if (c.sel.PAPER == kSame) {
        x.t = x.e;
        x.u = x.e != x.a;
    } else {
        x.u = x.t != x.a;
    }
    x.b = x.t;
    // A square page needs no rotation in these modes, so the feed returns to the layout.
    if (qijl_mode_rank(c.g.QIVSMODE) >= 3 && c.page.pageWidth == c.page.pageLength) {
        x.b = x.a;
        x.u = false;
    }
}

void decideFeed(Context& c, Decision& x) {
    if (x.d == kCustom) {
        customFeed(c, x);
        return;
    }
    // The order of these cases is a priority: custom paper, rotation disabled, the paper's entry
    // in the feed list, then the job's tray. A feed list entry therefore overrides both the tray
    // and the forced orientation.
    if (c.g.ROTATIONENABLE == 2) {
        x.b = x.a;
        x.u = false;
        x.t = modeTarget(c, x);
        return;
    }
    if (const PAPERFFEDSTAT* node = feedNodeFor(c.parser, x.d)) {
        x.b = node->feed;
        x.u = x.a != x.b;
        x.t = modeTarget(c, x);
        return;
    }
    bool roll = false;
    x.b = trayFeed(c, x, &roll);
    x.u = x.a != x.b;
    x.t = modeTarget(c, x);
}

void setPaperOriInfo(PJLPARSER* parser, const GLOBALQIJL& g, BYTE feed, BYTE paper) {
    if (!staplePunchOrFold(g) || paper == kSame || paper == kCustom || (feed != 1 && feed != 2))
        return;
    // The first orientation stored for a paper is kept. When no free pair is left, the new one is
    // simply not remembered.
    if (rememberedOrientation(parser, paper))
        return;
    for (PJLPAPERORIENT& pair : parser->paperOrientMemo) {
        if (pair.paperSize == 0) {
            pair.paperSize = paper;
            pair.orientation = feed;
            return;
        }
    }
}

BYTE mixedDirection(PJLPARSER* parser, BYTE rule, BYTE layout) {
    // Rule 1 gives the opposite of the layout and rule 2 the layout itself; 3 is passed through.
    // An unknown rule is logged and gives 0.
    if (rule == 1)
        return layout == 1 ? 2 : 1;
    if (rule == 2)
        return layout == 1 ? 1 : 2;
    if (rule == 3)
        return 3;
    PjlDebugPrint(parser, PJL_LOG_WARNING, "Invalid MIXEDDIRROTATION Value (%d)", rule);
    return 0;
}

void pageOrigin(Context& c, const Decision& x) {
    PAGEQIJL& p = c.page;
    if (c.data.POSTERPRNTPARAM.POSTERPRINT != 0) {
        p.PAGEORIGINX = 0;
        p.PAGEORIGINY = 0;
        return;
    }
    LONG ox = p.xOffset, oy = p.yOffset;
    const BYTE nup = c.data.NUPPARAM.NUP;
    // Dropping the offsets leaves the margin shift below in force. NUP 22 to 24 drop them even
    // when PAGEPOSADJUST is 1.
    if (c.g.PRNOFFSET == 1 && (c.g.PAGEPOSADJUST != 1 || (nup >= 22 && nup <= 24)))
        ox = oy = 0;
    const LONG sx = scale(c.data.SHIFTMARGINX, c.sel.DSTRESOLUTIONW, c.sel.DSTPAPERRESOLUTIONW);
    const LONG sy = scale(c.data.SHIFTMARGINY, c.sel.DSTRESOLUTIONH, c.sel.DSTPAPERRESOLUTIONH);
    // On a rotated page the two shifts change axes, and form jobs turn the other way. Offsets 100
    // and 120 with shifts 30 and 10 give 90 and 150, or 110 and 90 for a form job.
    if (x.u) {
        const bool form = c.g.FORMJOB == 1;
        p.PAGEORIGINX = form ? ox + sy : ox - sy;
        p.PAGEORIGINY = form ? oy - sx : oy + sx;
    } else {
        p.PAGEORIGINX = ox + sx;
        p.PAGEORIGINY = oy + sy;
    }
}

}  // namespace

void setPageOrientation(PJLPARSER* parser) {
    // The context holds a reference to the job record, so the defaults used when there is none
    // must outlive this call; they are built once.
    static const GLOBALQIJL kNoJob = [] {
        GLOBALQIJL g;
        PJL_DefaultGlobalQijl(&g);
        return g;
    }();
    Context c{parser,       parser->page,      parser->jobRecord ? *parser->jobRecord : kNoJob,
              parser->data, parser->selection, parser->firstPage};
    Decision x{};
    // The order matters: the feed depends on the flipped layout, the turn on the target chosen
    // with the feed, and the page origin on the turned offsets.
    startDecision(c, x);
    referenceOrientation(c, x);
    flipLayout(c, x);
    decideFeed(c, x);
    rotatePageGeometry(c, x);
    PAGEQIJL& p = c.page;
    // This replaces the paper size that copyFirstPageGeometry may have set.
    p.outputPaperSize = x.d;
    p.outputOrientation = x.a;
    p.feedOrientation = x.b;
    // Stored only after this page's feed is decided, so it steers later pages and not this one.
    setPaperOriInfo(parser, c.g, x.b, x.d);
    p.mixedDirRotation = mixedDirection(parser, c.sel.MIXEDDIRROTATION, x.a);
    pageOrigin(c, x);
    // A square "TAV" page rotates when its feed differs from the page's own layout, not from the
    // flipped one.
    if (x.squareTav)
        p.rotate = x.b == 1 ? (x.b != p.APLPAGELAYOUT) : (p.APLPAGELAYOUT == 1);
    else
        p.rotate = x.u ? 1 : 0;
}
