/*
 * Fills the QIJL records with their starting values and maps tray codes to entry numbers. Each
 * PJL_Default function clears its whole record first and then writes the fields whose default
 * isn't zero, so a field without an assignment here starts at 0. The two larger records are filled
 * through helpers that rely on that clearing having been done. Caption parameters occur in both
 * the job data and the page record and get their defaults from one shared function.
 */
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

#include <cstring>

// Contiguous runs of codes map to contiguous runs of entries, offset from the first code of the
// run: 3 gives kQijlTrayFirst + 2, 15 gives kQijlLctFirst + 1 and 22 gives kQijlRollFirst + 2.
// Codes in the gaps, such as 0, 11 or 16 to 19, give -1, which a caller has to test for before
// using the result as an entry.
int PJL_TrayEntryOfCode(int trayCode) {
    if (trayCode >= 1 && trayCode <= 10)
        return kQijlTrayFirst + trayCode - 1;
    if (trayCode == 14 || trayCode == 15)
        return kQijlLctFirst + trayCode - 14;
    if (trayCode == 13)
        return kQijlManualEntry;
    if (trayCode == 12)
        return kQijlMultiEntry;
    if (trayCode >= 20 && trayCode <= 23)
        return kQijlRollFirst + trayCode - 20;
    return -1;
}

// Clears the caption itself, so it also works on one whose surrounding record hasn't been zeroed.
// Anything stored in the caption earlier is lost, so call it before setting caption values.
void PJL_DefaultCapParam(CAPPARAM* caption) {
    std::memset(caption, 0, sizeof *caption);
    caption->CAPTION = 2;
    caption->CAPSHIFTXGIVEN = 2;
    caption->CAPSHIFTYGIVEN = 2;
}

namespace {

// Writes only the switches that don't start at 0. It doesn't clear the record, so it has to run
// after the memset in PJL_DefaultGlobalQijl.
void defaultGlobalJobSwitches(GLOBALQIJL* g) {
    g->QIVSMODE = 1;
    g->CDCCOORD = 2;
    g->IMGCOMPMODE = 1;
    g->IMGARTIFICIAL = 1;
    g->DUPLEXMANFEEDER = 1;
    g->DUPLEXSTARTPAGE = 1;
    g->FRONTCOVERPRINT = 1;
    g->BACKCOVERPRINT = 1;
    g->SLIPSHEETPRINT = 1;
    g->SEPARATIONSHEETCYCLE = 1;
    g->ORDERLY = 1;
    g->DUPLEXORDERLY = 1;
    g->BOOKLET = 1;
    g->BOOKLETPAPER = 11;  // A4
    g->COLLATE = 1;
    g->COPIES = 1;
    g->LOGGING = 1;
    g->PROOFPRINT = 2;
    g->SECUREPRINT = 2;
    g->FILEMERGEPRINT = 2;
    g->APICAPTUREPRINT = 2;
    g->RESETMETHOD = 2;
    g->LOCALSTORAGEPRINT = 2;
    g->REMOTEPRINT = 2;
    g->JOBBINDER = 2;
    g->IMAGEDIRECTION = 1;
    g->EMUCHANGEAFTER = 1;
    g->MEMORYUSAGE = 2;
    g->STAPLEDIRECTION = 1;
    g->PAUSEDJOB = 2;
    g->SAVEMODE = 2;
    g->ACCESSMODE = 2;
    g->FORMJOB = 2;
    g->FORMNUMBER = 1;
    g->JIMONCDCFORM = 2;
    g->NUPLAYOUT = 1;
    g->BOOKLAYOUT = 2;
    g->PAGEPOSADJUST = 1;
    g->PRNOFFSET = 1;
    g->PRINTERTYPE = 1;
    g->SPEEDPNUP = 1;
    g->previewMark = 2;
    g->duplexSideToggle = 2;
    g->ROTATIONENABLE = 1;
}

void defaultGlobalFormsAndDrawing(GLOBALQIJL* g) {
    g->FORMOVERLAY = 2;
    g->SAVEFORMDATA = 2;
    g->SAVEFORMPAGE = 1;
    g->FORMORDER = 2;
    g->FORMPAGE = 1;
    g->FORMPAGESTART = 1;
    g->FORMPAGEEND = 1;
    g->FORMALG = 2;
    g->FORMFITNESS = 2;
    g->TABPOSITION = 1;
    g->TABSTOCKSHIFTPRINT = 2;
    g->CHAPTERPRINT = 2;
    g->SCANLINERULE = 1;
    g->DRAWPRIMITIVELINE = 2;
    g->DRAWLINEBLACK = 2;
    g->DRAWFILLBLACK = 2;
    g->DRAWBRUSHMETHOD = 1;
    g->BRUSHMAGNIFICATION = 1;
    g->PAPERFEEDADJUST = 1;
    g->PAPERERRORCHECK = 2;
    g->IJPAGESPOOL = 2;
}

// Numbers whose "not given" value is -1, and the given flags that start at 2.
void defaultGlobalNotGiven(GLOBALQIJL* g) {
    // Zero from the memset would read as a given number in these fields, so the -1 has to be
    // written out.
    g->JOBPASSWORDENCRYPTMETHOD = -1;
    g->JOBPASSWORDENCRYPTSETTING = -1;
    g->QRPIVALUE = -1;
    g->AUTHENTICATIONUSERNAMECHARSET = -1;
    g->AUTHENTICATIONPASSWORDCHARSET = -1;
    g->TRIMSIDEEDGECUT = -1;
    g->DEVICECONTROLTYPE = -1;
    g->ERRORCORRECTIONLEVEL = -1;
    g->HOSTCHARSET2GIVEN = 2;
    g->DISPCHARSET2GIVEN = 2;
    g->AUTHENTICATIONUSERNAMEGIVEN = 2;
    g->AUTHENTICATIONPASSWORDGIVEN = 2;
    // The exception among the given flags: it starts at 0, not 2, the same value the memset
    // leaves.
    g->AUTHENTICATIONENCRYPTMETHODGIVEN = 0;
    g->USERCODEGIVEN = 2;
    g->BILLINGCODEGIVEN = 2;
}

void defaultWatermark(WMKINFO* w) {
    w->WATERMARK = 2;
    w->WMKORDER = 1;
    w->WMKALG = 1;
    w->WMKKIND = 1;
    w->WMKFONTSTYLE = 1;
    w->WMKFONTPATTERN = 1;
    w->WMKBACKGROUND = 1;
    w->WMKMASKPATTERN = 1;
    w->WMKEFFECT = 1;
    w->WMKPOSITION = 1;
    w->WMKTILEROTATE = 1;
    w->WMKLINEPITCH = 6;
    w->WMKIMAGESIZE = 10000;
    w->WMKPAGE = 1;
    w->WMKTEXT = 1;
    w->WMKINITNUM = 1;
}

// Styles and parameters lie in separate arrays under the same index, so both need at least
// kQijlCaptionCount elements.
void defaultCaptions(CAPINFO* info, CAPPARAM* captions) {
    info->CAPINITPAGE = 1;
    info->CAPORDER = 2;
    for (int i = 0; i < kQijlCaptionCount; ++i) {
        info->styles[i].CAPFONTSTYLE = 1;
        info->styles[i].CAPEFFECT = 1;
        info->styles[i].CAPPOSITION = 3;
        PJL_DefaultCapParam(&captions[i]);
    }
}

void defaultColour(QIJLDATA* d) {
    d->GRAYMODE = 3;  // BLACK
    d->FILLBLACKOVERPRINT = 1;
    d->LINEBLACKOVERPRINT = 1;
    d->TEXTBLACKOVERPRINT = 1;
    d->IMAGEBLACKOVERPRINT = 1;
    d->FONTPARAM.TTFONTMODE = 1;
    d->BLACKTEXT = 2;
    d->ICMPARAM.ICM20 = 1;
    // Taken by reference, since a copy would leave the record's own entries at 0.
    for (ICM& icm : d->ICMPARAM.objects) {
        icm.ICMMETHOD = 1;
        icm.CMMOBJ = 2;
        icm.CMMINTERPOLATE = 1;
    }
    d->COLORMODE.COLORTONE = 1;
    d->COLORMODE.MONOTONE = 1;
    d->IMGTHRESHOLD = 200;
    d->IMGACCENTPHOTO = 1;
    d->MINLINEWIDTH = 1;
    d->ENHANCEBOLD = 1;
    d->REVERSAL = 2;
    d->MIRROR = 2;
    d->COLORSELECT = 2;  // MONO
    d->TWINCOLORMODE = 2;
    d->SMOOTHING = 1;
    d->COLORSELECTTWIN = 2;
    d->CMMEMULATE = 1;
    d->CHECKPAGEMONO = 2;
    d->IMGMONOMODEMERGE = 2;
}

void defaultEconomyAndPaper(QIJLDATA* d) {
    d->ECONOMODE = 1;
    d->IMAGECORRECTION = 1;
    // FILLECONOMODE and ECONOMODEFILL are different fields with different defaults, 100 and 1; the
    // line, text and image pairs follow the same pattern.
    d->FILLECONOMODE = 100;
    d->LINEECONOMODE = 100;
    d->TEXTECONOMODE = 100;
    d->IMAGEECONOMODE = 100;
    d->ECONOMODEFILL = 1;
    d->ECONOMODELINE = 1;
    d->ECONOMODETEXT = 1;
    d->ECONOMODEIMAGE = 1;
    d->ERRORDIFFUSION = 2;
    d->PAPERFACE = 1;
    d->IJMULTIPASSNUM = 1;
    d->IJSCANTYPE = 2;
    d->IJHEADGAMMAK = 5;
    d->IJHEADGAMMAC = 5;
    d->IJHEADGAMMAM = 5;
    d->IJHEADGAMMAY = 5;
    d->MARGINODDMMGIVEN = 2;
    d->MARGINEVENMMGIVEN = 2;
    d->DRAWLINEBOLD = 2;
    d->WHITEPAPERSUPPRESS = 2;
    d->WHITEPAPERSUPPRESSMODE = 1;
    d->PREVIEWPRINT = 2;
    d->QUALITYMODE = 1;
    d->PRINTMARKS = 1;
    d->PRINTMARKSPAGE = 1;
    d->CROPMARKSLENGTHMM = 200;
    d->DUPLEX = 2;
    d->PAGESEPARATION = 2;
}

}  // namespace

// The memset must stay first, as it would wipe any default written before it. The three helpers
// set different fields, so their order among themselves doesn't matter. Clearing by bytes also
// requires the record to remain plain data, without members that need a constructor.
void PJL_DefaultGlobalQijl(GLOBALQIJL* record) {
    std::memset(record, 0, sizeof *record);
    defaultGlobalJobSwitches(record);
    defaultGlobalFormsAndDrawing(record);
    defaultGlobalNotGiven(record);
    // Writes the question mark and its terminator; the rest of USERID keeps the zeros from the
    // memset.
    std::strcpy(record->USERID, "?");
}

void PJL_DefaultQijlData(QIJLDATA* record) {
    std::memset(record, 0, sizeof *record);
    record->SCALETYPE = 1;
    record->PAPERSCALEMODE = 1;
    record->PAPERSCALEW = 10000;
    record->PAPERSCALEH = 10000;
    record->PUNCHMARK = 1;
    record->NUPPARAM.NUP = 1;
    record->NUPPARAM.NUPENCLOSURE = 1;
    record->NUPPARAM.NUPENCTYPE = 1;
    // From here on the nested parts are filled by helpers that, apart from the caption parameters,
    // don't clear anything, so they depend on the memset above.
    defaultWatermark(&record->WMKINFO);
    record->RESOLUTIONBORDER = 1;
    defaultCaptions(&record->CAPINFO, record->captions);
    defaultColour(record);
    defaultEconomyAndPaper(record);
}

void PJL_DefaultPageQijl(PAGEQIJL* record) {
    std::memset(record, 0, sizeof *record);
    record->APLPAGESIZE = 11;  // A4
    record->APLPAGELAYOUT = 1;  // PORTRAIT
    record->SRCRESOLUTIONH = 600;
    record->SRCRESOLUTIONW = 600;
    record->deviceResolutionV = 600;
    record->deviceResolutionH = 600;
    record->BITSPERDOT = 1;
    record->BITSPERDOTV = 1;
    record->DEPTHPERDOTS = 1;
    // A plain number in this record, whereas COLORMODE in QIJLDATA is a structure with COLORTONE
    // and MONOTONE.
    record->COLORMODE = 3;  // 1BIT1PLANE
    record->IMAGEPRINT = 1;
    // The page record has its own captions, and the loop takes its count from the array itself.
    // Only the parameters are set here; the style defaults are written to the CAPINFO of QIJLDATA.
    for (CAPPARAM& caption : record->captions)
        PJL_DefaultCapParam(&caption);
}

void PJL_DefaultOptionQijl(OPTIONQIJL* record) {
    std::memset(record, 0, sizeof *record);
    record->SAVEICDC = 2;
    record->PASSTHROUGH = 2;
    record->NOOPTIMIZE = 2;
    record->PHYSMEMRATIO = 50;
    record->NOFORMJIMON = 2;
    record->MODE1LIMIT = 150;
    // Needs its own assignment because the memset leaves 0, which is a different value from the -1
    // default.
    record->QRPIRATIO = -1;
}
