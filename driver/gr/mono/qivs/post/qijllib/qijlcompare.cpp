// Whether two job parts print alike: their job settings compared field by field, the
// sub-records by their members. The watermark block is compared by the watermark library.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// Byte-for-byte and case-sensitive: "Arial" and "ARIAL" differ. Both texts must be non-null and
// end in a NUL. What lies behind the NUL does not count, so leftovers of an earlier, longer text
// in the same buffer cannot make two jobs differ.
bool sameText(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// The helpers compare member by member instead of with one memcmp, so padding bytes have no say.
// The price is that a member added to a record must be added to its helper by hand, or two jobs
// that differ only there count as equal.
bool NUPPARAM_IsEqual(const NUPPARAM& a, const NUPPARAM& b) {
    return a.NUP == b.NUP && a.NUPENCLOSURE == b.NUPENCLOSURE && a.NUPENCTYPE == b.NUPENCTYPE &&
           a.BOOKSHIFT == b.BOOKSHIFT && a.BOOKSHIFTMARGIN == b.BOOKSHIFTMARGIN;
}

bool POSTERPRNTPARAM_IsEqual(const POSTERPRNTPARAM& a, const POSTERPRNTPARAM& b) {
    return a.POSTERPRINT == b.POSTERPRINT && a.POSTERSTICKTAB == b.POSTERSTICKTAB;
}

bool CAPSTYLE_IsEqual(const CAPSTYLE& a, const CAPSTYLE& b) {
    // The numbers are tested before the font name, so the text compare runs only for styles that
    // agree in all else.
    return a.CAPFONTPOINT == b.CAPFONTPOINT && a.CAPFONTSTYLE == b.CAPFONTSTYLE &&
           a.CAPFONTTHICKNESS == b.CAPFONTTHICKNESS && a.CAPEFFECT == b.CAPEFFECT &&
           a.CAPPOSITION == b.CAPPOSITION && a.CAPFONTCOLORRED == b.CAPFONTCOLORRED &&
           a.CAPFONTCOLORGREEN == b.CAPFONTCOLORGREEN && a.CAPFONTCOLORBLUE == b.CAPFONTCOLORBLUE &&
           sameText(a.CAPFONTNAME, b.CAPFONTNAME);
}

// Covers the settings the captions share and their styles; the captions' own switches and texts
// are compared by CAPPARAM_IsEqual.
bool CAPINFO_IsEqual(const CAPINFO& a, const CAPINFO& b) {
    if (a.CAPINITPAGE != b.CAPINITPAGE || a.CAPORDER != b.CAPORDER)
        return false;
    // No style is skipped for a caption that is switched off, so two jobs can differ in a style
    // that neither of them uses.
    for (int i = 0; i < kQijlCaptionCount; ++i) {
        if (!CAPSTYLE_IsEqual(a.styles[i], b.styles[i]))
            return false;
    }
    return true;
}

// Lists are equal only when they are the same lists.
bool FONTPARAM_IsEqual(const FONTPARAM& a, const FONTPARAM& b) {
    // The == looks at the list fields themselves and does not walk the entries. Two lists built
    // separately with the same entries therefore count as different, which can only turn an equal
    // pair into a differing one, never the reverse.
    return a.TTFONTMODE == b.TTFONTMODE && a.SUBFONTTABLE == b.SUBFONTTABLE &&
           a.DEVFONTID == b.DEVFONTID;
}

// One object kind's colour settings; the profile is compared as text, so two spellings of one
// profile name differ.
bool ICM_IsEqual(const ICM& a, const ICM& b) {
    return a.ICMMETHOD == b.ICMMETHOD && a.CMMOBJ == b.CMMOBJ &&
           a.CMMINTERPOLATE == b.CMMINTERPOLATE && sameText(a.COLORPROFILE, b.COLORPROFILE);
}

// ICM20 holds for the whole record and is tested once, before the settings of the single object
// kinds.
bool ICMPARAM_IsEqual(const ICMPARAM& a, const ICMPARAM& b) {
    if (a.ICM20 != b.ICM20)
        return false;
    for (int i = 0; i < kQijlObjectKinds; ++i) {
        if (!ICM_IsEqual(a.objects[i], b.objects[i]))
            return false;
    }
    return true;
}

bool CPARAM_IsEqual(const CPARAM& a, const CPARAM& b) {
    return a.LUMIOBJ == b.LUMIOBJ && a.CONTOBJ == b.CONTOBJ && a.SATUOBJ == b.SATUOBJ &&
           a.CLBROBJ == b.CLBROBJ && a.CLBGOBJ == b.CLBGOBJ && a.CLBBOBJ == b.CLBBOBJ;
}

// The settings that apply to the whole job come first, then one CPARAM for each object kind; the
// first difference ends the compare.
bool COLORMODE_IsEqual(const COLORMODEPARAM& a, const COLORMODEPARAM& b) {
    if (a.CTHICKNESS != b.CTHICKNESS || a.MTHICKNESS != b.MTHICKNESS ||
        a.COLORTONE != b.COLORTONE || a.MONOTONE != b.MONOTONE ||
        a.PLANESELECTK != b.PLANESELECTK || a.PLANESELECTC != b.PLANESELECTC ||
        a.PLANESELECTM != b.PLANESELECTM || a.PLANESELECTY != b.PLANESELECTY)
        return false;
    for (int i = 0; i < kQijlObjectKinds; ++i) {
        if (!CPARAM_IsEqual(a.objects[i], b.objects[i]))
            return false;
    }
    return true;
}

// The GIVEN flags count as well as the shifts: a shift of 0 with its flag set differs from a shift
// of 0 with the flag clear.
bool CAPPARAM_IsEqual(const CAPPARAM& a, const CAPPARAM& b) {
    return a.CAPTION == b.CAPTION && a.CAPSHIFTXGIVEN == b.CAPSHIFTXGIVEN &&
           a.CAPSHIFTYGIVEN == b.CAPSHIFTYGIVEN && a.CAPSHIFTX == b.CAPSHIFTX &&
           a.CAPSHIFTY == b.CAPSHIFTY && sameText(a.CAPCHAR, b.CAPCHAR);
}

// The three helpers from here on split the plain members of QIJLDATA between them only to keep the
// expressions readable. A new plain member belongs in exactly one of them; which one makes no
// difference to the result.
bool scalesAndColourEqual(const QIJLDATA& a, const QIJLDATA& b) {
    return a.SCALETYPE == b.SCALETYPE && a.PAPERSCALEMODE == b.PAPERSCALEMODE &&
           a.PAPERSCALEW == b.PAPERSCALEW && a.PAPERSCALEH == b.PAPERSCALEH &&
           a.PUNCHMARK == b.PUNCHMARK && a.CHARCOMPRESSION == b.CHARCOMPRESSION &&
           a.RESOLUTIONBORDER == b.RESOLUTIONBORDER && a.GRAYMODE == b.GRAYMODE &&
           a.FILLGRAYOBJ == b.FILLGRAYOBJ && a.LINEGRAYOBJ == b.LINEGRAYOBJ &&
           a.TEXTGRAYOBJ == b.TEXTGRAYOBJ && a.IMAGEGRAYOBJ == b.IMAGEGRAYOBJ &&
           a.GRAYVALUEDIFFLEVEL == b.GRAYVALUEDIFFLEVEL &&
           a.FILLBLACKOVERPRINT == b.FILLBLACKOVERPRINT &&
           a.LINEBLACKOVERPRINT == b.LINEBLACKOVERPRINT &&
           a.TEXTBLACKOVERPRINT == b.TEXTBLACKOVERPRINT &&
           a.IMAGEBLACKOVERPRINT == b.IMAGEBLACKOVERPRINT && a.BLACKTEXT == b.BLACKTEXT &&
           a.IMGTHRESHOLD == b.IMGTHRESHOLD && a.IMGSHRINK == b.IMGSHRINK && a.CWACS == b.CWACS &&
           a.IMGACCENTPHOTO == b.IMGACCENTPHOTO && a.MINLINEWIDTH == b.MINLINEWIDTH &&
           a.ENHANCEBOLD == b.ENHANCEBOLD && a.REVERSAL == b.REVERSAL && a.MIRROR == b.MIRROR &&
           a.COLORSELECT == b.COLORSELECT && a.TWINCOLORMODE == b.TWINCOLORMODE &&
           a.SMOOTHING == b.SMOOTHING && a.DITHERING == b.DITHERING &&
           a.FILLDITHEROBJ == b.FILLDITHEROBJ && a.LINEDITHEROBJ == b.LINEDITHEROBJ &&
           a.TEXTDITHEROBJ == b.TEXTDITHEROBJ && a.IMAGEDITHEROBJ == b.IMAGEDITHEROBJ;
}

// duplexCopy and resolutionCopy take part like the other members, so two jobs whose settings agree
// but whose copies differ are not equal.
bool paperAndEconomyEqual(const QIJLDATA& a, const QIJLDATA& b) {
    return a.TRAY == b.TRAY && a.PAPER == b.PAPER && a.MEDIATYPE == b.MEDIATYPE &&
           a.ECONOMODE == b.ECONOMODE && a.IMAGECORRECTION == b.IMAGECORRECTION &&
           a.JAGGYCORRECTION == b.JAGGYCORRECTION && a.FILLECONOMODE == b.FILLECONOMODE &&
           a.LINEECONOMODE == b.LINEECONOMODE && a.TEXTECONOMODE == b.TEXTECONOMODE &&
           a.IMAGEECONOMODE == b.IMAGEECONOMODE && a.ERRORDIFFUSION == b.ERRORDIFFUSION &&
           a.PAPERFACE == b.PAPERFACE && a.IJMULTIPASSNUM == b.IJMULTIPASSNUM &&
           a.IJSCANTYPE == b.IJSCANTYPE && a.IJHEADGAMMAK == b.IJHEADGAMMAK &&
           a.IJHEADGAMMAC == b.IJHEADGAMMAC && a.IJHEADGAMMAM == b.IJHEADGAMMAM &&
           a.IJHEADGAMMAY == b.IJHEADGAMMAY && a.duplexCopy == b.duplexCopy &&
           a.resolutionCopy == b.resolutionCopy;
}

// COLORSELECTTWIN is needed here beside COLORSELECT in scalesAndColourEqual: qijl_colorlist stores
// COLORSELECT 1 both for keyword code 1 and for code 3, and only COLORSELECTTWIN (2 or 1) tells
// the two apart.
bool finishingEqual(const QIJLDATA& a, const QIJLDATA& b) {
    return a.MARGINODD == b.MARGINODD && a.MARGINEVEN == b.MARGINEVEN &&
           a.MARGINODDMM == b.MARGINODDMM && a.MARGINEVENMM == b.MARGINEVENMM &&
           a.MARGINODDMMGIVEN == b.MARGINODDMMGIVEN && a.MARGINEVENMMGIVEN == b.MARGINEVENMMGIVEN &&
           a.OUTBIN == b.OUTBIN && a.DRAWLINEBOLD == b.DRAWLINEBOLD &&
           a.WHITEPAPERSUPPRESS == b.WHITEPAPERSUPPRESS &&
           a.WHITEPAPERSUPPRESSMODE == b.WHITEPAPERSUPPRESSMODE &&
           a.SHIFTMARGINX == b.SHIFTMARGINX && a.SHIFTMARGINY == b.SHIFTMARGINY &&
           a.CMMEMULATE == b.CMMEMULATE && a.CHECKPAGEMONO == b.CHECKPAGEMONO &&
           a.IMGACCENTPHOTODYNAMICRANGEPARAM == b.IMGACCENTPHOTODYNAMICRANGEPARAM &&
           a.ECONOMODEFILL == b.ECONOMODEFILL && a.ECONOMODELINE == b.ECONOMODELINE &&
           a.ECONOMODETEXT == b.ECONOMODETEXT && a.ECONOMODEIMAGE == b.ECONOMODEIMAGE &&
           a.IMGMONOMODEMERGE == b.IMGMONOMODEMERGE && a.PREVIEWPRINT == b.PREVIEWPRINT &&
           a.QUALITYMODE == b.QUALITYMODE && a.PRINTMARKS == b.PRINTMARKS &&
           a.PRINTMARKSPAGE == b.PRINTMARKSPAGE && a.CROPMARKSLENGTHMM == b.CROPMARKSLENGTHMM &&
           a.CREEPINGINNERMOST == b.CREEPINGINNERMOST &&
           a.CREEPINGOUTERMOST == b.CREEPINGOUTERMOST && a.DUPLEX == b.DUPLEX &&
           a.PAGESEPARATION == b.PAGESEPARATION && a.COLORSELECTTWIN == b.COLORSELECTTWIN &&
           a.VAGUEJUDGMENT == b.VAGUEJUDGMENT && sameText(a.DITHERFILE, b.DITHERFILE);
}

// Goes through the nested records with their own helpers. WMKINFO is not among them, so a match
// here says nothing about the watermarks.
bool subRecordsEqual(const QIJLDATA& a, const QIJLDATA& b) {
    if (!NUPPARAM_IsEqual(a.NUPPARAM, b.NUPPARAM) ||
        !POSTERPRNTPARAM_IsEqual(a.POSTERPRNTPARAM, b.POSTERPRNTPARAM) ||
        !CAPINFO_IsEqual(a.CAPINFO, b.CAPINFO) || !FONTPARAM_IsEqual(a.FONTPARAM, b.FONTPARAM) ||
        !ICMPARAM_IsEqual(a.ICMPARAM, b.ICMPARAM) || !COLORMODE_IsEqual(a.COLORMODE, b.COLORMODE))
        return false;
    // The captions array is a member of QIJLDATA itself, beside CAPINFO, and its entries are
    // compared by index: the same caption in another place counts as a difference.
    for (int i = 0; i < kQijlCaptionCount; ++i) {
        if (!CAPPARAM_IsEqual(a.captions[i], b.captions[i]))
            return false;
    }
    return true;
}

}  // namespace

int QIJLDATA_IsEqual(const QIJLDATA* a, const QIJLDATA* b) {
    // A null record is logged and answered with 0, the same answer as for two records that differ,
    // so a caller cannot tell the cases apart by the result.
    if (!a || !b) {
        POSTLOG_Exception("QIJLDATA_IsEqual", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The && chain stops at the first group that differs, so the loops over captions and object
    // kinds run only when the plain members agree. The bool is turned into the 1 or 0 of the int
    // interface.
    return scalesAndColourEqual(*a, *b) && paperAndEconomyEqual(*a, *b) && finishingEqual(*a, *b) &&
                   subRecordsEqual(*a, *b)
               ? 1
               : 0;
}
