/*
 * Holds the vocabulary of PJL variables and their keyword values as constant tables, and answers
 * lookups on them. A variable's row ties its name to a qijl_ pointer, an optional list of keywords
 * with numeric codes, and a small number. PJL_FindVariable goes through an index that is built
 * once from the table and understands the '#' rows, while PJL_KeywordsOf scans the table itself
 * for an exact name. PJL_KeywordOfCode turns a code back into its word within one list. The
 * lookups hand out pointers into constant data, so a caller has nothing to free and must expect
 * null.
 */
#include "driver/gr/mono/qivs/post/qijllib/qijlcmd.h"

#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

namespace {

// the paper-size list
const PJLKEYWORD kw_PaperSize[] = {
    {"SAME", 1}, {"LEDGER", 2}, {"LEGAL", 3}, {"LETTER", 4}, {"HALFLETTER", 5}, {"A3", 6},
    {"JISB4", 7}, {"FGL", 8}, {"FOOLSCAP", 9}, {"FOLIO", 10}, {"A4", 11}, {"JISB5", 12},
    {"A5", 13}, {"JISB6", 14}, {"A6", 15}, {"EXECUTIVE", 16}, {"COM10", 17}, {"MONARCH", 18},
    {"C5", 19}, {"C6", 20}, {"DL", 21}, {"JPOST", 22}, {"JPOSTD", 23}, {"CUSTOM", 24}, {"K8", 25},
    {"K16", 26}, {"A3WIDE", 27}, {"JISENVLONG3", 28}, {"JISENVLONG4", 29}, {"JISENVFOREIGN4", 30},
    {"JISENVSQUARE2", 31}, {"A2", 32}, {"JISB3", 33}, {"ANSIC", 34}, {"ITALY", 35}, {"A0", 36},
    {"A1", 37}, {"JISB1", 38}, {"JISB2", 39}, {"INCH9x12", 40}, {"INCH18x24", 42},
    {"INCH21x30", 43}, {"INCH22x34", 44}, {"INCH24x36", 45}, {"INCH30x42", 46}, {"INCH34x44", 47},
    {"INCH36x48", 48}, {"JISENVKAKU2", 49}, {"JISENVFOREIGNLONG3", 50}, {"GOVERNMENTLG", 52},
    {"ENGQUATRO", 53}, {"INCH11x14", 54}, {"INCH13x19d2", 55}, {"INCH13x19", 56},
    {"INCH12d6x19d2", 57}, {"INCH12d6x18d5", 58}, {"INCH13x18", 59}, {"SRA3", 60}, {"SRA4", 61},
    {"MM226x310", 62}, {"MM310x432", 63},
    {nullptr, 0},
};
// the orientation list
const PJLKEYWORD kw_Orientation[] = {
    {"PORTRAIT", 1}, {"LANDSCAPE", 2},
    {nullptr, 0},
};
// IMAGEDIRECTION
const PJLKEYWORD kw_IMAGEDIRECTION[] = {
    {"NORMAL", 1}, {"REVERSE", 2},
    {nullptr, 0},
};
// TRAY, PERFECTBINDPAPERTRAY, SLIPSHEETPRINTTRAY, FRONTCOVERPRINTTRAY, BACKCOVERPRINTTRAY, CHAPTERPRINTTRAY#
const PJLKEYWORD kw_TRAY[] = {
    {"TRAY1", 1}, {"TRAY2", 2}, {"TRAY3", 3}, {"TRAY4", 4}, {"TRAY5", 5}, {"TRAY6", 6},
    {"TRAY7", 7}, {"TRAY8", 8}, {"TRAY9", 9}, {"TRAY10", 10}, {"ALL", 11}, {"MULTI", 12},
    {"MANUAL", 13}, {"LCT", 14}, {"LCT2", 15}, {"NONE", 16}, {"BYPASS", 17}, {"ENVFEED", 18},
    {"INSERTER", 19}, {"INSERTER2", 33}, {"ROLL1", 20}, {"ROLL2", 21}, {"ROLL3", 22},
    {"ROLL4", 23}, {"CUTTRAY1", 29}, {"CUTTRAY2", 30}, {"CUTTRAY3", 31}, {"CUTTRAY4", 32},
    {nullptr, 0},
};
// the media-type list
const PJLKEYWORD kw_MediaType[] = {
    {"PLAIN", 1}, {"RECYCLED", 2}, {"THICK", 3}, {"COLOR", 4}, {"LETTERHEAD", 5},
    {"PREPRINTED", 6}, {"PREPUNCHED", 7}, {"LABELS", 8}, {"BOND", 9}, {"CARDSTOCK", 10},
    {"CUSTOM1", 11}, {"CUSTOM2", 12}, {"CUSTOM3", 13}, {"CUSTOM4", 54}, {"CUSTOM5", 55},
    {"CUSTOM6", 56}, {"CUSTOM7", 57}, {"CUSTOM8", 58}, {"THIN", 14}, {"TABSTOCK", 15},
    {"SEMITRANSPARENCY", 16}, {"TRANSPARENCY", 17}, {"SPECIAL", 18}, {"GLOSSY", 19},
    {"GARDBOARD", 20}, {"PLAINDUPLEXBACKSIDE", 21}, {"THICKDUPLEXBACKSIDE", 22},
    {"THICKDUPLEXBACKSIDE2", 52}, {"THICKDUPLEXBACKSIDE3", 53}, {"TRANSLUCENT", 23}, {"JPOST", 24},
    {"JPOSTDUPLEXBACKSIDE", 25}, {"USERCOLOR1", 26}, {"USERCOLOR2", 27}, {"USED", 28},
    {"YELLOW", 29}, {"GREEN", 30}, {"BLUE", 31}, {"PURPLE", 32}, {"IVORY", 33}, {"ORANGE", 34},
    {"PINK", 35}, {"RED", 36}, {"GRAY", 37}, {"COATED", 38}, {"INKJETJPOST", 39}, {"ENVELOPE", 40},
    {"PLAINORRECYCLED", 41}, {"NONE", 42}, {"THICK2", 43}, {"FILM", 44}, {"AUTO", 45},
    {"HGPLAIN", 47}, {"THICK3", 48}, {"SPECIAL2", 49}, {"SPECIAL3", 50}, {"MIDDLETHICK", 51},
    {"PLAIN2", 59}, {"THICKGLOSSY", 60}, {"SPECIAL4", 61}, {"SPECIAL5", 62}, {"SPECIAL6", 63},
    {"GLOSSYCOATED", 64}, {"THICK4", 65}, {"THICKDUPLEXBACKSIDE4", 66}, {"THICKGLOSSYCOATED", 67},
    {"THICKCOATED", 68}, {"WATERPROOF", 69}, {"MATCOATED", 81}, {"THICKMATCOATED", 82},
    {nullptr, 0},
};
// the on/off list
const PJLKEYWORD kw_OnOff[] = {
    {"OFF", 2}, {"ON", 1},
    {nullptr, 0},
};
// MIXEDDIRROTATION
const PJLKEYWORD kw_MIXEDDIRROTATION[] = {
    {"OFF", 3}, {"LEFT", 2}, {"RIGHT", 1},
    {nullptr, 0},
};
// SIMPLEXBINDING, BINDING
const PJLKEYWORD kw_SIMPLEXBINDING[] = {
    {"LEFT", 1}, {"RIGHT", 2}, {"TOP", 3}, {"BOTTOM", 4},
    {nullptr, 0},
};
// OUTBIN
const PJLKEYWORD kw_OUTBIN[] = {
    {"UPPER", 1}, {"INNER", 2}, {"LOWER", 3}, {"OPTIONALOUTPUTBIN1", 4}, {"OPTIONALOUTPUTBIN2", 5},
    {"OPTIONALOUTPUTBIN3", 6}, {"OPTIONALOUTPUTBIN4", 7}, {"OPTIONALOUTPUTBIN5", 8},
    {"OPTIONALOUTPUTBIN6", 9}, {"OPTIONALOUTPUTBIN7", 10}, {"OPTIONALOUTPUTBIN8", 11},
    {"OPTIONALOUTPUTBIN9", 12}, {"OPTIONALOUTPUTBIN10", 13}, {"OPTIONALOUTPUTBIN11", 14},
    {"OPTIONALOUTPUTBIN12", 15}, {"FINISHERSHIFT", 16}, {"FINISHERPROOF", 17},
    {"FINISHERBOOKLET", 18}, {"LOWER2", 19}, {"LOWER3", 20}, {"RINGSTACKER", 21},
    {"LOADINGTRAY", 22}, {"STACKER", 23}, {"STACKER2", 24}, {"STACKERPROOF", 25},
    {"FOLDPROOF", 26},
    {nullptr, 0},
};
// PAPERFACE
const PJLKEYWORD kw_PAPERFACE[] = {
    {"DOWN", 1}, {"UP", 2},
    {nullptr, 0},
};
// QIVSMODE
const PJLKEYWORD kw_QIVSMODE[] = {
    {"MODE0", 10}, {"MODE1", 1}, {"MODE2", 2}, {"MODE3", 3}, {"MODE4", 4}, {"MODEX", 11},
    {"AUTO", 99},
    {nullptr, 0},
};
// CDCCOORD
const PJLKEYWORD kw_CDCCOORD[] = {
    {"2BYTE", 2}, {"4BYTE", 4},
    {nullptr, 0},
};
// IMGCOMPMODE
const PJLKEYWORD kw_IMGCOMPMODE[] = {
    {"OFF", 1}, {"MWACS", 2},
    {nullptr, 0},
};
// CMMEMULATE
const PJLKEYWORD kw_CMMEMULATE[] = {
    {"DRIVER", 1}, {"PRINTER", 2},
    {nullptr, 0},
};
// ACCESSMODE
const PJLKEYWORD kw_ACCESSMODE[] = {
    {"PUBLIC", 1}, {"PRIVATE", 2},
    {nullptr, 0},
};
// SCALETYPE
const PJLKEYWORD kw_SCALETYPE[] = {
    {"OFF", 1}, {"PAPERSCALE", 2}, {"PAPERDEFSCALE", 3},
    {nullptr, 0},
};
// PAPERSCALEMODE
const PJLKEYWORD kw_PAPERSCALEMODE[] = {
    {"OFF", 1}, {"CENTERLEFT", 2}, {"CENTERRIGHT", 3}, {"CENTERTOP", 4}, {"CENTEREND", 5},
    {"CENTER", 6}, {"LEFTTOP", 7}, {"RIGHTTOP", 8}, {"LEFTEND", 9}, {"RIGHTEND", 10},
    {"LEFTTOPAPART", 11}, {"RIGHTTOPAPART", 12}, {"LEFTENDAPART", 13}, {"RIGHTENDAPART", 14},
    {nullptr, 0},
};
// PAGEPOSADJUST
const PJLKEYWORD kw_PAGEPOSADJUST[] = {
    {"OFF", 1}, {"NORMALPOS", 2}, {"SAMEPOS", 3},
    {nullptr, 0},
};
// COLLATE
const PJLKEYWORD kw_COLLATE[] = {
    {"OFF", 1}, {"ROTATE1", 2}, {"ROTATEALL", 3}, {"SHIFT", 4}, {"SORT", 5}, {"DRIVERSORT", 6},
    {"MECHASORT", 7}, {"MECHASTACK", 8},
    {nullptr, 0},
};
// PUNCH
const PJLKEYWORD kw_PUNCH[] = {
    {"OFF", 1}, {"LEFT", 2}, {"RIGHT", 3}, {"TOP", 4}, {"LEFTTOP", 5}, {"ON", 6},
    {nullptr, 0},
};
// PUNCHHOLE
const PJLKEYWORD kw_PUNCHHOLE[] = {
    {"JP1", 6}, {"JP2", 1}, {"US3", 2}, {"US2", 3}, {"EU4", 4}, {"NEU4", 5}, {"MULTI", 7},
    {nullptr, 0},
};
// STAPLE
const PJLKEYWORD kw_STAPLE[] = {
    {"OFF", 1}, {"LEFTTOP", 3}, {"RIGHTTOP", 4}, {"LEFTTOPSLANT", 5}, {"RIGHTTOPSLANT", 6},
    {"LEFT2", 7}, {"RIGHT2", 8}, {"TOP2", 9}, {"BOOKLET", 2},
    {nullptr, 0},
};
// STAPLEDIRECTION
const PJLKEYWORD kw_STAPLEDIRECTION[] = {
    {"NORMAL", 1}, {"REVERSE", 2},
    {nullptr, 0},
};
// FOLD
const PJLKEYWORD kw_FOLD[] = {
    {"OFF", 1}, {"ZRIGHT", 2}, {"ZLEFT", 3}, {"ZBOTTOM", 4}, {"BASIC", 5}, {"FILE", 6}, {"BAG", 7},
    {"ZIGZAG", 8}, {"ZIGZAGFILE", 9}, {"CUSTOM1", 10}, {"CUSTOM2", 11}, {"PROGRAM1", 12},
    {"PROGRAM2", 13}, {"PROGRAM3", 14}, {"PROGRAM4", 15}, {"ZIGZAGCUSTOM1", 16},
    {"ZIGZAGCUSTOM2", 17}, {"TWO", 18}, {"INSIDE3", 19}, {"OUTSIDE3", 20}, {"SIMPLE4", 21},
    {"GATEFOLD4", 22},
    {nullptr, 0},
};
// FOLDOPENSIDE
const PJLKEYWORD kw_FOLDOPENSIDE[] = {
    {"RIGHT", 1}, {"LEFT", 2}, {"TOP", 3}, {"BOTTOM", 4},
    {nullptr, 0},
};
// PERFECTBINDCOVERTRAY
const PJLKEYWORD kw_PERFECTBINDCOVERTRAY[] = {
    {"BINDINSERTER", 1}, {"BINDINSERTER2", 2},
    {nullptr, 0},
};
// TRIMMODE
const PJLKEYWORD kw_TRIMMODE[] = {
    {"OFF", 1}, {"SINGLECUT", 2}, {"SINGLECUTFINISHSIZE", 3}, {"TRIPLECUT", 4},
    {"TRIPLECUTFINISHSIZE", 5},
    {nullptr, 0},
};
// RINGBINDMODE
const PJLKEYWORD kw_RINGBINDMODE[] = {
    {"OFF", 1}, {"PUNCH", 2}, {"RING", 3},
    {nullptr, 0},
};
// BINDPOSITION
const PJLKEYWORD kw_BINDPOSITION[] = {
    {"LEFTPORT", 1}, {"RIGHTPORT", 2}, {"TOPLAND", 3},
    {nullptr, 0},
};
// TRIMTRIMMODE
const PJLKEYWORD kw_TRIMTRIMMODE[] = {
    {"OFF", 1}, {"SINGLECUT", 2},
    {nullptr, 0},
};
// NUP
const PJLKEYWORD kw_NUP[] = {
    {"OFF", 1}, {"2IN1P1", 2}, {"2IN1P2", 3}, {"4IN1P1", 4}, {"4IN1P2", 5}, {"4IN1P3", 6},
    {"4IN1P4", 7}, {"9IN1P1", 8}, {"9IN1P2", 9}, {"9IN1P3", 10}, {"9IN1P4", 11}, {"16IN1P1", 12},
    {"16IN1P2", 13}, {"16IN1P3", 14}, {"16IN1P4", 15}, {"2IN1W", 16}, {"2IN1S", 17}, {"2IN1R", 18},
    {"4IN1R", 19}, {"9IN1R", 20}, {"16IN1R", 21}, {"DOUBLE", 22}, {"SPEEDP1", 23}, {"SPEEDP2", 24},
    {nullptr, 0},
};
// NUPENCLOSURE
const PJLKEYWORD kw_NUPENCLOSURE[] = {
    {"OFF", 1}, {"ON", 2}, {"SMART", 3}, {"CHAINSTITCH", 4},
    {nullptr, 0},
};
// NUPENCTYPE
const PJLKEYWORD kw_NUPENCTYPE[] = {
    {"CENTER", 1}, {"FRAME", 2}, {"FRAMECENTER", 3},
    {nullptr, 0},
};
// BOOKLET
const PJLKEYWORD kw_BOOKLET[] = {
    {"OFF", 1}, {"BOOKLETC", 2}, {"BOOKLETF", 3},
    {nullptr, 0},
};
// POSTERPRINT
const PJLKEYWORD kw_POSTERPRINT[] = {
    {"OFF", 0}, {"2", 2}, {"4", 4}, {"9", 9}, {"16", 16},
    {nullptr, 0},
};
// NUPLAYOUT, BOOKLAYOUT
const PJLKEYWORD kw_NUPLAYOUT[] = {
    {"NEWPAGE", 1}, {"SHRINK", 2}, {"NATURAL", 3},
    {nullptr, 0},
};
// PRINTMARKS
const PJLKEYWORD kw_PRINTMARKS[] = {
    {"OFF", 1}, {"CROPMARKS", 2},
    {nullptr, 0},
};
// PRINTMARKSPAGE
const PJLKEYWORD kw_PRINTMARKSPAGE[] = {
    {"ALL", 1}, {"FIRST", 2},
    {nullptr, 0},
};
// WMKPAGE
const PJLKEYWORD kw_WMKPAGE[] = {
    {"ALL", 1}, {"VALUE", 2},
    {nullptr, 0},
};
// WMKALG
const PJLKEYWORD kw_WMKALG[] = {
    {"STAMP", 1}, {"SEMITRANSPARENT", 2}, {"TRANSPARENT", 3}, {"BACK", 4},
    {nullptr, 0},
};
// WMKORDER
const PJLKEYWORD kw_WMKORDER[] = {
    {"PAPER", 1}, {"PAGE", 2},
    {nullptr, 0},
};
// WMKKIND
const PJLKEYWORD kw_WMKKIND[] = {
    {"TEXT", 1}, {"IMAGE", 2},
    {nullptr, 0},
};
// WMKFONTSTYLE
const PJLKEYWORD kw_WMKFONTSTYLE[] = {
    {"NORMAL", 1}, {"ITALIC", 2}, {"BOLD", 3}, {"ITALICBOLD", 4},
    {nullptr, 0},
};
// WMKFONTPATTERN, WMKBACKGROUND
const PJLKEYWORD kw_WMKFONTPATTERN[] = {
    {"NONE", 1}, {"9x9_45_1x1", 2}, {"10x10_45_1x1", 3}, {"11x11_45_1x1", 4}, {"13x13_45_3", 5},
    {"14x14_45_3", 6}, {"15x15_45_3", 7}, {"16x16_45_3", 8}, {"17x17_45_3", 9}, {"18x18_45_3", 10},
    {"13x13_45_1x2", 11}, {"15x15_45_1x2", 12}, {"17x17_45_1x2", 13}, {"20x20_45_5", 14},
    {"22x22_45_5", 15}, {"24x24_45_5", 16}, {"22x22_45_2x3", 17}, {"23x23_45_2x3", 18},
    {"27x27_45_2x3", 19}, {"23x23_45_3x3", 20}, {"24x24_45_3x3", 21}, {"25x25_45_3x3", 22},
    {"27x27_45_3x3", 23}, {"28x28_45_3x3", 24}, {"30x30_45_3x3", 25}, {"44x44_45_5x5", 26},
    {"47x47_45_5x5", 27}, {"50x50_45_5x5", 28}, {"44x44_45_32", 29}, {"45x45_45_32", 30},
    {"50x50_45_32", 31}, {"56x56_45_32", 32}, {"UPPERPATTERN_NORMAL", 105},
    {"UPPERPATTERN_DARK", 106}, {"UPPERPATTERN_LIGHT", 107}, {"LOWERPATTERN_NORMAL", 100},
    {"LOWERPATTERN_DARK", 101}, {"LOWERPATTERN_LIGHT", 102}, {"UPPERPATTERN_SUPERDARK", 109},
    {"UPPERPATTERN_SUPERLIGHT", 108}, {"UPPERPATTERN_PREVENTCOPY", 111},
    {"LOWERPATTERN_SUPERDARK", 104}, {"LOWERPATTERN_SUPERLIGHT", 103},
    {"LOWERPATTERN_PREVENTCOPY", 110}, {"WMKPATTERN_NO01", 201}, {"WMKPATTERN_NO02", 202},
    {"WMKPATTERN_NO03", 203}, {"WMKPATTERN_NO04", 204}, {"WMKPATTERN_NO05", 205},
    {"WMKPATTERN_NO06", 206}, {"WMKPATTERN_NO07", 207}, {"WMKPATTERN_NO08", 208},
    {"WMKPATTERN_NO09", 209}, {"WMKPATTERN_NO10", 210},
    {nullptr, 0},
};
// WMKMASKPATTERN
const PJLKEYWORD kw_WMKMASKPATTERN[] = {
    {"NONE", 1}, {"NAMI", 2}, {"AMI", 3}, {"KOUSHI1", 4}, {"KOUSHI2", 5}, {"SHIPPOU", 6},
    {"SYOKUKOU", 7}, {"MATSUKAWA", 8}, {"UROKO", 9}, {"HIGAKI", 10}, {"KIKKOU", 11},
    {nullptr, 0},
};
// WMKEFFECT
const PJLKEYWORD kw_WMKEFFECT[] = {
    {"NONE", 1}, {"UNDERLINE", 2}, {"RECT", 3}, {"CIRCLE", 4}, {"OUTLINE", 5},
    {nullptr, 0},
};
// WMKPOSITION
const PJLKEYWORD kw_WMKPOSITION[] = {
    {"CENTER", 1}, {"LEFTTOP", 2}, {"CENTERTOP", 3}, {"RIGHTTOP", 4}, {"LEFTBOTTOM", 5},
    {"CENTERBOTTOM", 6}, {"RIGHTBOTTOM", 7}, {"TILE", 8},
    {nullptr, 0},
};
// WMKTILEROTATE
const PJLKEYWORD kw_WMKTILEROTATE[] = {
    {"NONE", 1}, {"ALL", 2}, {"EVEN", 3}, {"ODD", 4},
    {nullptr, 0},
};
// WMKTEXT
const PJLKEYWORD kw_WMKTEXT[] = {
    {"NORMAL", 1}, {"NUMSORT", 2},
    {nullptr, 0},
};
// MARKINGTYPE
const PJLKEYWORD kw_MARKINGTYPE[] = {
    {"OFF", 1}, {"COPYGUARD", 2}, {"SECURITYTRACE", 3}, {"FALSIFICATIONDETECTION", 4},
    {nullptr, 0},
};
// PATTERNADDITIONSTATUS
const PJLKEYWORD kw_PATTERNADDITIONSTATUS[] = {
    {"NONE", 1}, {"ADDED", 2},
    {nullptr, 0},
};
// PATTERNAREA
const PJLKEYWORD kw_PATTERNAREA[] = {
    {"FULL", 1}, {"FRAME", 2},
    {nullptr, 0},
};
// UCPPATTERNCOLOR
const PJLKEYWORD kw_UCPPATTERNCOLOR[] = {
    {"BLACK", 1}, {"CYAN", 2}, {"MAGENTA", 3},
    {nullptr, 0},
};
// UCPFGEFFECT, UCPBGEFFECT
const PJLKEYWORD kw_UCPFGEFFECT[] = {
    {"VANISH", 1}, {"REMAIN", 2}, {"WHITE", 3},
    {nullptr, 0},
};
// UCPMASKTYPE
const PJLKEYWORD kw_UCPMASKTYPE[] = {
    {"NONE", 1}, {"SEIGAIHA", 2}, {"AMIME", 3}, {"KOUSHI1", 4}, {"KOUSHI2", 5}, {"SHIPPOU", 6},
    {"SYOKKOU", 7}, {"MATSUKAWABISHI", 8}, {"UROKO", 9}, {"HIGAKI", 10}, {"KIKKOU", 11},
    {nullptr, 0},
};
// TRACEINFO
const PJLKEYWORD kw_TRACEINFO[] = {
    {"USERID", 1}, {"PAPERID", 2},
    {nullptr, 0},
};
// EMBEDMODE
const PJLKEYWORD kw_EMBEDMODE[] = {
    {"IMAGEQUALITY", 1}, {"NORMAL", 2}, {"TOLERANCE", 3},
    {nullptr, 0},
};
// PATTERNDENSITY
const PJLKEYWORD kw_PATTERNDENSITY[] = {
    {"LIGHT", 1}, {"MIDDLE", 2}, {"DARK", 3},
    {nullptr, 0},
};
// EMBEDDINGPOSITION
const PJLKEYWORD kw_EMBEDDINGPOSITION[] = {
    {"RIGHTTOP", 1}, {"LEFTTOP", 2}, {"RIGHTBOTTOM", 3}, {"LEFTBOTTOM", 4},
    {nullptr, 0},
};
// EMBEDDINGBARCODEFORMAT
const PJLKEYWORD kw_EMBEDDINGBARCODEFORMAT[] = {
    {"QR", 1}, {"PDF417", 2}, {"DATAMATRIX", 3},
    {nullptr, 0},
};
// SLIPSHEETPRINT, FRONTCOVERPRINT, BACKCOVERPRINT
const PJLKEYWORD kw_SLIPSHEETPRINT[] = {
    {"OFF", 1}, {"BLANK", 2}, {"COPY", 3}, {"SIMPLEXCOPY", 4}, {"DUPLEXCOPY", 5}, {"INNERCOPY", 6},
    {"OUTERCOPY", 7},
    {nullptr, 0},
};
// SEPARATIONSHEETMODE
const PJLKEYWORD kw_SEPARATIONSHEETMODE[] = {
    {"OFF", 1}, {"SORT", 2}, {"JOB", 3},
    {nullptr, 0},
};
// GRAYMODE, FILLGRAYOBJ, LINEGRAYOBJ, TEXTGRAYOBJ, IMAGEGRAYOBJ
const PJLKEYWORD kw_GRAYMODE[] = {
    {"BLACK", 3}, {"KONLY", 1}, {"CMYK", 2}, {"CMY", 4}, {"PIXELK", 5}, {"AUTODOC", 10},
    {"AUTOPHOTO", 11}, {"AUTODTP", 12}, {"AUTOCAD", 13},
    {nullptr, 0},
};
// FILLBLACKOVERPRINT, LINEBLACKOVERPRINT, TEXTBLACKOVERPRINT, IMAGEBLACKOVERPRINT
const PJLKEYWORD kw_FILLBLACKOVERPRINT[] = {
    {"OFF", 1}, {"BLACK", 2}, {"GRAY", 3},
    {nullptr, 0},
};
// TTFONTMODE
const PJLKEYWORD kw_TTFONTMODE[] = {
    {"AUTO", 1}, {"IMAGE", 2}, {"SUBSTTABLE", 3}, {"GRAPHIC", 4}, {"DEVICEFONT", 5},
    {"DOWNLOAD", 6},
    {nullptr, 0},
};
// COLORMODE
const PJLKEYWORD kw_COLORMODE[] = {
    {"8BIT3PLANE", 1}, {"24BIT1PLANE", 2}, {"1BIT1PLANE", 3},
    {nullptr, 0},
};
// ICM20
const PJLKEYWORD kw_ICM20[] = {
    {"OFF", 1}, {"SYSTEM", 2}, {"DRIVER", 3}, {"APPLI", 4},
    {nullptr, 0},
};
// ICMMETHOD, IMAGEICMMETHOD, TEXTICMMETHOD, FILLICMMETHOD, LINEICMMETHOD
const PJLKEYWORD kw_ICMMETHOD[] = {
    {"SATURATION", 1}, {"PERCEPTUAL", 2}, {"COLORIMETRIC", 3}, {"ABSCOLORIM", 4},
    {nullptr, 0},
};
// QCMM, IMAGECMMOBJ, TEXTCMMOBJ, FILLCMMOBJ, LINECMMOBJ
const PJLKEYWORD kw_QCMM[] = {
    {"OFF", 1}, {"VIVID", 2}, {"TONE", 3}, {"CHARVIVID", 4}, {"PHOTOVIVID", 5}, {"SIMULATEH", 6},
    {"SIMULATEH2", 19}, {"SIMULATEC", 7}, {"SIMULATEE", 8}, {"SIMULATEX", 9}, {"SIMULATEFX", 33},
    {"SIMULATEI", 10}, {"USERDEFINE1", 11}, {"USERDEFINE2", 12}, {"USERDEFINE3", 13},
    {"USERDEFINE4", 14}, {"USERDEFINE5", 15}, {"USERDEFINE6", 16}, {"USERDEFINE7", 17},
    {"USERDEFINE8", 18}, {"BLACKANDRED", 20}, {"BLACKANDGREEN", 21}, {"BLACKANDBLUE", 22},
    {"BLACKANDCYAN", 23}, {"BLACKANDMAGENTA", 24}, {"BLACKANDYELLOW", 25}, {"REDANDBLACK", 26},
    {"VAGUEVIVID", 27}, {"VAGUETONE", 28}, {"VAGUECHARVIVID", 29}, {"BFCVIVID", 30},
    {"BFCTONE", 31}, {"BFCCHARVIVID", 32},
    {nullptr, 0},
};
// IMAGECMMINTERPOLATE, TEXTCMMINTERPOLATE, FILLCMMINTERPOLATE, LINECMMINTERPOLATE
const PJLKEYWORD kw_IMAGECMMINTERPOLATE[] = {
    {"TRIANGLEPOLE", 1}, {"TETRAHEDRON", 2},
    {nullptr, 0},
};
// ECONOMODE, ECONOMODEFILL, ECONOMODELINE, ECONOMODETEXT, ECONOMODEIMAGE
const PJLKEYWORD kw_ECONOMODE[] = {
    {"OFF", 1}, {"ON", 2}, {"MODE1", 3}, {"MODE2", 4}, {"LEVELCOLOR", 5},
    {nullptr, 0},
};
// SMOOTHING
const PJLKEYWORD kw_SMOOTHING[] = {
    {"OFF", 1}, {"ON", 2}, {"MODE1", 3}, {"MODE2", 4},
    {nullptr, 0},
};
// DITHERING, FILLDITHEROBJ, LINEDITHEROBJ, TEXTDITHEROBJ, IMAGEDITHEROBJ
const PJLKEYWORD kw_DITHERING[] = {
    {"PHOTO", 1}, {"TEXT", 2}, {"CAD", 3}, {"OPTION", 4}, {"AUTODOC", 10}, {"AUTOPHOTO", 11},
    {"AUTODTP", 12}, {"AUTOCAD", 13}, {"THINLINE", 14},
    {nullptr, 0},
};
// IMGACCENTPHOTO
const PJLKEYWORD kw_IMGACCENTPHOTO[] = {
    {"OFF", 1}, {"MODE1", 2}, {"MODE2", 3}, {"MODE3", 4},
    {nullptr, 0},
};
// ENHANCEBOLD
const PJLKEYWORD kw_ENHANCEBOLD[] = {
    {"OFF", 1}, {"MODE1", 2}, {"MODE2", 3},
    {nullptr, 0},
};
// COLORSELECT
const PJLKEYWORD kw_COLORSELECT[] = {
    {"COLOR", 1}, {"MONO", 2}, {"TWIN", 3},
    {nullptr, 0},
};
// IMAGECORRECTION
const PJLKEYWORD kw_IMAGECORRECTION[] = {
    {"OFF", 1}, {"TYPE1", 2},
    {nullptr, 0},
};
// QUALITYMODE
const PJLKEYWORD kw_QUALITYMODE[] = {
    {"FAST", 2}, {"STANDARD", 1}, {"FINE", 3},
    {nullptr, 0},
};
// IJSCANTYPE
const PJLKEYWORD kw_IJSCANTYPE[] = {
    {"ONE", 1}, {"BIDIR", 2}, {"MIXEDDIR1", 4},
    {nullptr, 0},
};
// CHARCOMPRESSION
const PJLKEYWORD kw_CHARCOMPRESSION[] = {
    {"AUTO", 1}, {"BMP", 2}, {"BUGFIXAUTO", 3},
    {nullptr, 0},
};
// PRNOFFSET
const PJLKEYWORD kw_PRNOFFSET[] = {
    {"AUTO", 1}, {"ON", 2},
    {nullptr, 0},
};
// ORDERLY
const PJLKEYWORD kw_ORDERLY[] = {
    {"NORMAL", 1}, {"REVERSE", 2},
    {nullptr, 0},
};
// DUPLEXORDERLY
const PJLKEYWORD kw_DUPLEXORDERLY[] = {
    {"NORMAL", 1}, {"REVERSE", 2},
    {nullptr, 0},
};
// RESOLUTIONBORDER
const PJLKEYWORD kw_RESOLUTIONBORDER[] = {
    {"OFF", 1}, {"150", 2}, {"300", 3}, {"600", 4}, {"1200", 5},
    {nullptr, 0},
};
// EMUCHANGEAFTER
const PJLKEYWORD kw_EMUCHANGEAFTER[] = {
    {"OFF", 2}, {"QCS", 2}, {"NONE", 1}, {"ZAWL", 3}, {"GL", 4}, {"Q00", 3}, {"QGL", 4},
    {"GL2", 5}, {"Q16", 6}, {"Q55", 7}, {"Q98", 8}, {"QTF", 9}, {"PS3", 10}, {"QPS", 10},
    {"P1", 20}, {"P2", 21}, {"P3", 22}, {"P4", 23}, {"P5", 24}, {"P6", 25}, {"P7", 26}, {"P8", 27},
    {"P9", 28}, {"P10", 29}, {"P11", 30}, {"P12", 31}, {"P13", 32}, {"P14", 33}, {"P15", 34},
    {"P16", 35},
    {nullptr, 0},
};
// DUPLEXSTARTPAGE
const PJLKEYWORD kw_DUPLEXSTARTPAGE[] = {
    {"FRONTSIDE", 1}, {"REVERSESIDE", 2},
    {nullptr, 0},
};
// DUPLEXMANFEEDER
const PJLKEYWORD kw_DUPLEXMANFEEDER[] = {
    {"EVEN", 1}, {"ODD", 2},
    {nullptr, 0},
};
// PUNCHMARK
const PJLKEYWORD kw_PUNCHMARK[] = {
    {"OFF", 1}, {"CENTERLINE", 2}, {"HOLEn", 3},
    {nullptr, 0},
};
// WHITEPAPERSUPPRESSMODE
const PJLKEYWORD kw_WHITEPAPERSUPPRESSMODE[] = {
    {"OFF", 1}, {"MODE1", 2},
    {nullptr, 0},
};
// MEMORYUSAGE
const PJLKEYWORD kw_MEMORYUSAGE[] = {
    {"PAGE", 1}, {"USER", 2},
    {nullptr, 0},
};
// IMAGEPRINT
const PJLKEYWORD kw_IMAGEPRINT[] = {
    {"OFF", 1}, {"MODE1", 2}, {"MODE2", 3}, {"MODE3", 4},
    {nullptr, 0},
};
// PRINTERTYPE
const PJLKEYWORD kw_PRINTERTYPE[] = {
    {"LASER", 1}, {"INKJET", 2},
    {nullptr, 0},
};
// DEFAULTPAPERFEED, DEFAULTMULTITRAYFEED, DEFAULTMANUALTRAYFEED, FORCEFEED
const PJLKEYWORD kw_DEFAULTPAPERFEED[] = {
    {"SEF", 1}, {"LEF", 2},
    {nullptr, 0},
};
// CAPORDER
const PJLKEYWORD kw_CAPORDER[] = {
    {"PAPER", 1}, {"PAGE", 2},
    {nullptr, 0},
};
// CAPFONTSTYLE1, CAPFONTSTYLE2, CAPFONTSTYLE3, CAPFONTSTYLE4
const PJLKEYWORD kw_CAPFONTSTYLE1[] = {
    {"NORMAL", 1}, {"ITALIC", 2}, {"BOLD", 3}, {"BOLDITALIC", 4},
    {nullptr, 0},
};
// CAPEFFECT1, CAPEFFECT2, CAPEFFECT3, CAPEFFECT4
const PJLKEYWORD kw_CAPEFFECT1[] = {
    {"NONE", 1}, {"UNDERLINE", 2},
    {nullptr, 0},
};
// CAPPOSITION1, CAPPOSITION2, CAPPOSITION3, CAPPOSITION4
const PJLKEYWORD kw_CAPPOSITION1[] = {
    {"UPPERLEFT", 1}, {"UPPERCENTER", 2}, {"UPPERRIGHT", 3}, {"LOWERLEFT", 4}, {"LOWERCENTER", 5},
    {"LOWERRIGHT", 6}, {"UPPERINSIDE", 7}, {"UPPEROUTSIDE", 8}, {"LEFTINSIDE", 9},
    {"LEFTOUTSIDE", 10}, {"RIGHTINSIDE", 11}, {"RIGHTOUTSIDE", 12}, {"LOWERINSIDE", 13},
    {"LOWEROUTSIDE", 14}, {"CENTERINSIDE", 15}, {"CENTEROUTSIDE", 16},
    {nullptr, 0},
};
// SAVEFORMPAGE
const PJLKEYWORD kw_SAVEFORMPAGE[] = {
    {"PAGE", 1}, {"ALL", 2},
    {nullptr, 0},
};
// FORMORDER
const PJLKEYWORD kw_FORMORDER[] = {
    {"PAPER", 1}, {"PAGE", 2},
    {nullptr, 0},
};
// FORMPAGE
const PJLKEYWORD kw_FORMPAGE[] = {
    {"ALL", 1}, {"VALUE", 2},
    {nullptr, 0},
};
// FORMALG
const PJLKEYWORD kw_FORMALG[] = {
    {"FRONT", 1}, {"BACK", 2},
    {nullptr, 0},
};
// TABPOSITION
const PJLKEYWORD kw_TABPOSITION[] = {
    {"OFF", 1}, {"RIGHT", 2}, {"LEFT", 3}, {"TOP", 4}, {"BOTTOM", 5},
    {nullptr, 0},
};
// CHAPTERPAGETRAY#
const PJLKEYWORD kw_CHAPTERPAGETRAY_N[] = {
    {"CHAPTERPRINTTRAY1", 1}, {"CHAPTERPRINTTRAY2", 2}, {"CHAPTERPRINTTRAY3", 3},
    {"CHAPTERPRINTTRAY4", 4}, {"CHAPTERPRINTTRAY5", 5}, {"CHAPTERPRINTTRAY6", 6},
    {"CHAPTERPRINTTRAY7", 7}, {"CHAPTERPRINTTRAY8", 8},
    {nullptr, 0},
};
// CHAPTERPAGE#
const PJLKEYWORD kw_CHAPTERPAGE_N[] = {
    {"BLANK", 1}, {"COPY", 2}, {"BREAK", 3}, {"COPYPAGES", 4},
    {nullptr, 0},
};
// SCANLINERULE
const PJLKEYWORD kw_SCANLINERULE[] = {
    {"WINDOWS", 1}, {"PS", 2},
    {nullptr, 0},
};
// DRAWBRUSHMETHOD
const PJLKEYWORD kw_DRAWBRUSHMETHOD[] = {
    {"OFF", 1}, {"MODE1", 2},
    {nullptr, 0},
};
// ICMPROCESSOR
const PJLKEYWORD kw_ICMPROCESSOR[] = {
    {"PREPROCESSOR", 1}, {"POSTPROCESSOR", 2},
    {nullptr, 0},
};
// CHARPROCESSSPEC
const PJLKEYWORD kw_CHARPROCESSSPEC[] = {
    {"SPEC1", 1}, {"SPEC2", 2}, {"SPEC3", 3},
    {nullptr, 0},
};
// LOGLEVEL
const PJLKEYWORD kw_LOGLEVEL[] = {
    {"NONE", 0}, {"INFO", 1}, {"WARNING", 2}, {"ERROR", 4}, {"TRACE", 8}, {"TIME", 16},
    {nullptr, 0},
};

// Row order carries meaning: when a name fits several rows, the earliest one answers.
// CHAPTERPAGENUMBER3 fits both CHAPTERPAGENUMBER# and CHAPTERPAGE#, and gets the former because it
// stands higher. The last row, with its null name, ends each walk over the table, so new rows go
// above it and none of them may have a null name. A null third member means that the variable has
// no keyword list, as with COPIES. Lists are shared, so an edit to kw_PaperSize reaches
// APLPAGESIZE, PAPER, TRAYPAPER1 and the other rows that name it.
const PJLVARIABLE g_PjlVariableTable[] = {
    {"APLPAGESIZE", qijl_papersize, kw_PaperSize, 4},
    {"PAPER", qijl_papersize, kw_PaperSize, 1},
    {"APLPAGELAYOUT", qijl_paperorient, kw_Orientation, 5},
    {"IMAGEDIRECTION", qijl_paperhandling, kw_IMAGEDIRECTION, 1},
    {"ROTATE", qijl_ignore, nullptr, 1},
    {"TRAY", qijl_tray, kw_TRAY, 1},
    {"COPIES", qijl_copies, nullptr, 1},
    {"SRCPAPERLENGTHDOT", qijl_papergeometry, nullptr, 4},
    {"SRCPAPERWIDTHDOT", qijl_papergeometry, nullptr, 4},
    {"SRCPAPERLENGTHMM", qijl_papergeometry, nullptr, 4},
    {"SRCPAPERWIDTHMM", qijl_papergeometry, nullptr, 4},
    {"SRCPAPERPRNLENGTHDOT", qijl_papergeometry, nullptr, 4},
    {"SRCPAPERPRNWIDTHDOT", qijl_papergeometry, nullptr, 4},
    {"SRCPRNXOFFSET", qijl_papergeometry, nullptr, 4},
    {"SRCPRNYOFFSET", qijl_papergeometry, nullptr, 4},
    {"DSTPAPERLENGTHDOT", qijl_papergeometry, nullptr, 0},
    {"DSTPAPERWIDTHDOT", qijl_papergeometry, nullptr, 0},
    {"DSTPAPERLENGTHMM", qijl_papergeometry, nullptr, 0},
    {"DSTPAPERWIDTHMM", qijl_papergeometry, nullptr, 0},
    {"DSTPAPERPRNLENGTHDOT", qijl_papergeometry, nullptr, 0},
    {"DSTPAPERPRNWIDTHDOT", qijl_papergeometry, nullptr, 0},
    {"DSTPRNXOFFSET", qijl_papergeometry, nullptr, 0},
    {"DSTPRNYOFFSET", qijl_papergeometry, nullptr, 0},
    {"MEDIATYPE", qijl_mediatype, kw_MediaType, 1},
    {"MEDIATYPE2", qijl_mediatype, kw_MediaType, 1},
    {"MEDIATYPE3", qijl_mediatype, kw_MediaType, 1},
    {"MEDIA1NAME", qijl_mediatype, nullptr, 1},
    {"MEDIA2NAME", qijl_mediatype, nullptr, 1},
    {"MEDIA3NAME", qijl_mediatype, nullptr, 1},
    {"MEDIA4NAME", qijl_mediatype, nullptr, 1},
    {"MEDIA5NAME", qijl_mediatype, nullptr, 1},
    {"MEDIA6NAME", qijl_mediatype, nullptr, 1},
    {"MEDIA7NAME", qijl_mediatype, nullptr, 1},
    {"MEDIA8NAME", qijl_mediatype, nullptr, 1},
    {"MEDIA1NAMECHARSET", qijl_mediatype, nullptr, 1},
    {"MEDIA2NAMECHARSET", qijl_mediatype, nullptr, 1},
    {"MEDIA3NAMECHARSET", qijl_mediatype, nullptr, 1},
    {"MEDIA4NAMECHARSET", qijl_mediatype, nullptr, 1},
    {"MEDIA5NAMECHARSET", qijl_mediatype, nullptr, 1},
    {"MEDIA6NAMECHARSET", qijl_mediatype, nullptr, 1},
    {"MEDIA7NAMECHARSET", qijl_mediatype, nullptr, 1},
    {"MEDIA8NAMECHARSET", qijl_mediatype, nullptr, 1},
    {"ROTATIONENABLE", qijl_rotationenable, kw_OnOff, 0},
    {"MIXEDDIRROTATION", qijl_mixeddirrotation, kw_MIXEDDIRROTATION, 0},
    {"MARGINODDMM", qijl_margin, nullptr, 0},
    {"MARGINEVENMM", qijl_margin, nullptr, 0},
    {"MARGINODD", qijl_margin, nullptr, 0},
    {"MARGINEVEN", qijl_margin, nullptr, 0},
    {"SIMPLEXBINDING", qijl_binding, kw_SIMPLEXBINDING, 1},
    {"SHIFTMARGINX", qijl_papergeometry, nullptr, 0},
    {"SHIFTMARGINY", qijl_papergeometry, nullptr, 0},
    {"OUTBIN", qijl_paperhandling, kw_OUTBIN, 1},
    {"PAPERFACE", qijl_paperhandling, kw_PAPERFACE, 1},
    {"SECUREPRINT", qijl_jobswitch, kw_OnOff, 0},
    {"PROOFPRINT", qijl_jobswitch, kw_OnOff, 0},
    {"LOCALSTORAGEPRINT", qijl_jobswitch, kw_OnOff, 1},
    {"USERID", qijl_jobinfo, nullptr, 0},
    {"OWNERID", qijl_jobinfo, nullptr, 1},
    {"JOBID", qijl_jobinfo, nullptr, 1},
    {"TIME", qijl_jobinfo, nullptr, 1},
    {"JOBPASSWORD", qijl_jobinfo, nullptr, 1},
    {"JOBPASSWORD2", qijl_jobinfo, nullptr, 1},
    {"JOBPASSWORD3", qijl_jobinfo, nullptr, 1},
    {"JOBPASSWORD4", qijl_jobinfo, nullptr, 1},
    {"JOBPASSWORDENCRYPTMETHOD", qijl_jobinfo, nullptr, 1},
    {"JOBPASSWORDENCRYPTSETTING", qijl_jobinfo, nullptr, 1},
    {"DISPCHARSET", qijl_jobinfo, nullptr, 1},
    {"DISPCHARSET2", qijl_jobinfo, nullptr, 1},
    {"FILEMERGEPRINT", qijl_jobswitch, kw_OnOff, 0},
    {"APICAPTUREPRINT", qijl_jobswitch, kw_OnOff, 0},
    {"PREVIEWPRINT", qijl_jobswitch, kw_OnOff, 0},
    {"RESETMETHOD", qijl_jobswitch, kw_OnOff, 0},
    {"RESETMETHODPARAM", qijl_numvalue, nullptr, 0},
    {"MERGEFILEPATH", qijl_jobinfo, nullptr, 0},
    {"MERGEFILENAME", qijl_jobinfo, nullptr, 0},
    {"JOBBINDER", qijl_jobswitch, kw_OnOff, 0},
    {"LOGGING", qijl_jobswitch, kw_OnOff, 0},
    {"QIVSMODE", qijl_jobswitch, kw_QIVSMODE, 0},
    {"CDCCOORD", qijl_jobswitch, kw_CDCCOORD, 0},
    {"IMGCOMPMODE", qijl_jobswitch, kw_IMGCOMPMODE, 0},
    {"CMMEMULATE", qijl_jobswitch, kw_CMMEMULATE, 0},
    {"IMGARTIFICIAL", qijl_jobswitch, kw_OnOff, 0},
    {"AUTHENTICATIONUSERNAME", qijl_jobinfo, nullptr, 1},
    {"AUTHENTICATIONPASSWORD", qijl_jobinfo, nullptr, 1},
    {"AUTHENTICATIONENCRYPTMETHOD", qijl_jobinfo, nullptr, 1},
    {"AUTHENTICATIONENCRYPTSETTING", qijl_jobinfo, nullptr, 1},
    {"AUTHENTICATIONUSERNAMECHARSET", qijl_numvalue, nullptr, 1},
    {"AUTHENTICATIONPASSWORDCHARSET", qijl_numvalue, nullptr, 1},
    {"PAUSEDJOB", qijl_jobswitch, kw_OnOff, 0},
    {"SAVEMODE", qijl_jobswitch, kw_OnOff, 0},
    {"ACCESSMODE", qijl_jobswitch, kw_ACCESSMODE, 0},
    {"FORMJOB", qijl_jobswitch, kw_OnOff, 0},
    {"FORMNUMBER", qijl_numvalue, nullptr, 0},
    {"FORMNAME", qijl_jobinfo, nullptr, 0},
    {"REUSABLESTOREDJOB", qijl_jobswitch, kw_OnOff, 0},
    {"USERCODE", qijl_jobinfo, nullptr, 1},
    {"BILLINGCODE", qijl_jobinfo, nullptr, 1},
    {"TRACKID", qijl_jobinfo, nullptr, 1},
    {"JOBNAME", qijl_jobinfo, nullptr, 0},
    {"OTHER", qijl_jobinfo, nullptr, 0},
    {"HOSTPRINTERNAME", qijl_jobinfo, nullptr, 1},
    {"QIVSDRIVERNAME", qijl_jobinfo, nullptr, 0},
    {"QIVSININAME", qijl_jobinfo, nullptr, 0},
    {"APLNAME", qijl_jobinfo, nullptr, 0},
    {"ICDCVER", qijl_jobinfo, nullptr, 0},
    {"IQIJLVER", qijl_jobinfo, nullptr, 0},
    {"DRIVERFILENAME", qijl_jobinfo, nullptr, 0},
    {"LOGFILENAME", qijl_jobinfo, nullptr, 0},
    {"HOSTCHARSET", qijl_jobinfo, nullptr, 1},
    {"HOSTCHARSET2", qijl_jobinfo, nullptr, 1},
    {"SCALETYPE", qijl_scaletype, kw_SCALETYPE, 0},
    {"PAPERSCALEW", qijl_paperscale, nullptr, 0},
    {"PAPERSCALEH", qijl_paperscale, nullptr, 0},
    {"PAPERSCALEMODE", qijl_paperscalemode, kw_PAPERSCALEMODE, 0},
    {"PAGEPOSADJUST", qijl_jobswitch, kw_PAGEPOSADJUST, 0},
    {"COLLATE", qijl_collate, kw_COLLATE, 1},
    {"PUNCH", qijl_punch, kw_PUNCH, 1},
    {"PUNCHHOLE", qijl_punch, kw_PUNCHHOLE, 1},
    {"STAPLE", qijl_staple, kw_STAPLE, 1},
    {"STAPLEDIRECTION", qijl_staple, kw_STAPLEDIRECTION, 1},
    {"FOLD", qijl_fold, kw_FOLD, 1},
    {"FOLDWIDTH", qijl_fold, nullptr, 1},
    {"EDGEFOLD", qijl_fold, kw_OnOff, 1},
    {"STAMP", qijl_fold, kw_OnOff, 1},
    {"FOLDOPENSIDE", qijl_fold, kw_FOLDOPENSIDE, 1},
    {"PILINGFOLD", qijl_fold, kw_OnOff, 1},
    {"PAGESEPARATION", qijl_jobswitch, kw_OnOff, 1},
    {"PERFECTBIND", qijl_perfectbind, kw_OnOff, 1},
    {"PERFECTBINDPAPERSIZE", qijl_papersize, kw_PaperSize, 1},
    {"PERFECTBINDPAPERCUSTOMLENGTH", qijl_cutsize, nullptr, 1},
    {"PERFECTBINDPAPERCUSTOMWIDTH", qijl_cutsize, nullptr, 1},
    {"PERFECTBINDPAPERTRAY", qijl_tray, kw_TRAY, 1},
    {"PERFECTBINDCOVERTRAY", qijl_perfectbindcovertray, kw_PERFECTBINDCOVERTRAY, 1},
    {"TRIMMODE", qijl_trimmode, kw_TRIMMODE, 1},
    {"TRIPLECUTFINISHSIZE", qijl_papersize, kw_PaperSize, 1},
    {"TRIPLECUTFINISHSIZECUSTOMLENGTH", qijl_cutsize, nullptr, 1},
    {"TRIPLECUTFINISHSIZECUSTOMWIDTH", qijl_cutsize, nullptr, 1},
    {"TOPCUT", qijl_cutsize, nullptr, 1},
    {"BOTTOMCUT", qijl_cutsize, nullptr, 1},
    {"SIDEEDGECUT", qijl_cutsize, nullptr, 1},
    {"IMAGEVERTADJUSTMENT", qijl_cutsize, nullptr, 1},
    {"IMAGEHORIZADJUSTMENT", qijl_cutsize, nullptr, 1},
    {"FINISHSIZEVERTADJUSTMENT", qijl_cutsize, nullptr, 1},
    {"SINGLECUTFINISHSIZELENGTH", qijl_cutsize, nullptr, 1},
    {"RINGBINDMODE", qijl_ringbindmode, kw_RINGBINDMODE, 1},
    {"BINDPOSITION", qijl_bindposition, kw_BINDPOSITION, 1},
    {"TRIMTRIMMODE", qijl_trimtrimmode, kw_TRIMTRIMMODE, 1},
    {"TRIMSIDEEDGECUT", qijl_trimsideedgecut, nullptr, 1},
    {"DUPLEX", qijl_jobswitch, kw_OnOff, 0},
    {"BINDING", qijl_binding, kw_SIMPLEXBINDING, 0},
    {"NUP", qijl_nup, kw_NUP, 0},
    {"NUPENCLOSURE", qijl_nup, kw_NUPENCLOSURE, 0},
    {"NUPENCTYPE", qijl_nup, kw_NUPENCTYPE, 0},
    {"BOOKLET", qijl_nup, kw_BOOKLET, 0},
    {"BOOKSHIFT", qijl_margin, nullptr, 0},
    {"BOOKSHIFTMARGIN", qijl_margin, nullptr, 0},
    {"POSTERPRINT", qijl_posterprint, kw_POSTERPRINT, 0},
    {"POSTERSTICKTAB", qijl_posterstick, nullptr, 0},
    {"NUPLAYOUT", qijl_jobswitch, kw_NUPLAYOUT, 0},
    {"BOOKLAYOUT", qijl_jobswitch, kw_NUPLAYOUT, 0},
    {"PRINTMARKS", qijl_printmarks, kw_PRINTMARKS, 0},
    {"PRINTMARKSPAGE", qijl_printmarks, kw_PRINTMARKSPAGE, 0},
    {"CROPMARKSLENGTHMM", qijl_cropmarks, nullptr, 0},
    {"CREEPINGINNERMOST", qijl_margin, nullptr, 0},
    {"CREEPINGOUTERMOST", qijl_margin, nullptr, 0},
    {"WATERMARK", qijl_wmkmode, kw_OnOff, 0},
    {"WMKCHAR", qijl_wmkstring, nullptr, 0},
    {"WMKIMAGE", qijl_wmkstring, nullptr, 0},
    {"WMKPAGE", qijl_wmkmode, kw_WMKPAGE, 0},
    {"WMKPAGESTART", qijl_wmkvalue, nullptr, 0},
    {"WMKPAGEEND", qijl_wmkvalue, nullptr, 0},
    {"WMKALG", qijl_wmkmode, kw_WMKALG, 0},
    {"WMKORDER", qijl_wmkmode, kw_WMKORDER, 0},
    {"WMKKIND", qijl_wmkmode, kw_WMKKIND, 0},
    {"WMKFONTNAME", qijl_wmkstring, nullptr, 0},
    {"WMKTHICKNESS", qijl_wmkvalue, nullptr, 0},
    {"WMKFONTPOINT", qijl_wmkvalue, nullptr, 0},
    {"WMKFONTSTYLE", qijl_wmkmode, kw_WMKFONTSTYLE, 0},
    {"WMKFONTCOLORRED", qijl_wmkvalue, nullptr, 0},
    {"WMKFONTCOLORGREEN", qijl_wmkvalue, nullptr, 0},
    {"WMKFONTCOLORBLUE", qijl_wmkvalue, nullptr, 0},
    {"WMKFONTPATTERN", qijl_wmkmode, kw_WMKFONTPATTERN, 0},
    {"WMKBACKGROUND", qijl_wmkmode, kw_WMKFONTPATTERN, 0},
    {"WMKBACKGROUNDCOLORRED", qijl_wmkvalue, nullptr, 0},
    {"WMKBACKGROUNDCOLORGREEN", qijl_wmkvalue, nullptr, 0},
    {"WMKBACKGROUNDCOLORBLUE", qijl_wmkvalue, nullptr, 0},
    {"WMKBACKGROUNDTHICKNESS", qijl_wmkvalue, nullptr, 0},
    {"WMKMASKPATTERN", qijl_wmkmode, kw_WMKMASKPATTERN, 0},
    {"WMKEFFECT", qijl_wmkmode, kw_WMKEFFECT, 0},
    {"WMKPOSITION", qijl_wmkmode, kw_WMKPOSITION, 0},
    {"WMKTILEROTATE", qijl_wmkmode, kw_WMKTILEROTATE, 0},
    {"WMKLINEPITCH", qijl_wmkvalue, nullptr, 0},
    {"WMKANGLE", qijl_wmkvalue, nullptr, 0},
    {"WMKIMAGESIZE", qijl_wmkvalue, nullptr, 0},
    {"WMKTEXT", qijl_wmkmode, kw_WMKTEXT, 0},
    {"WMKINITNUM", qijl_wmkvalue, nullptr, 0},
    {"WMKINITNUMSTR", qijl_wmkstring, nullptr, 0},
    {"WMKSHIFTX", qijl_wmkvalue, nullptr, 0},
    {"WMKSHIFTY", qijl_wmkvalue, nullptr, 0},
    {"MARKINGTYPE", qijl_marking, kw_MARKINGTYPE, 1},
    {"PATTERNADDITIONSTATUS", qijl_marking, kw_PATTERNADDITIONSTATUS, 1},
    {"UCPPATTERN", qijl_marking, kw_OnOff, 1},
    {"COPYGUARD", qijl_marking, kw_OnOff, 1},
    {"COPYGUARDEX", qijl_marking, kw_OnOff, 1},
    {"SECURITYTRACE", qijl_marking, kw_OnOff, 1},
    {"PATTERNAREA", qijl_marking, kw_PATTERNAREA, 1},
    {"UCPPATTERNCOLOR", qijl_marking, kw_UCPPATTERNCOLOR, 1},
    {"UCPPATTERNDENSITY", qijl_markingvalue, nullptr, 1},
    {"UCPFGEFFECT", qijl_marking, kw_UCPFGEFFECT, 1},
    {"UCPBGEFFECT", qijl_marking, kw_UCPFGEFFECT, 1},
    {"UCPMASKTYPE", qijl_marking, kw_UCPMASKTYPE, 1},
    {"DEVICECONTROLTYPE", qijl_markingvalue, nullptr, 1},
    {"TRACEINFO", qijl_marking, kw_TRACEINFO, 1},
    {"EMBEDMODE", qijl_marking, kw_EMBEDMODE, 1},
    {"PATTERNDENSITY", qijl_marking, kw_PATTERNDENSITY, 1},
    {"ERRORCORRECTIONLEVEL", qijl_markingvalue, nullptr, 1},
    {"REFRESHCOPY", qijl_marking, kw_OnOff, 1},
    {"EMBEDDINGPOSITION", qijl_marking, kw_EMBEDDINGPOSITION, 1},
    {"EMBEDDINGBARCODEFORMAT", qijl_marking, kw_EMBEDDINGBARCODEFORMAT, 1},
    {"SLIPSHEETPRINT", qijl_sheet, kw_SLIPSHEETPRINT, 1},
    {"SLIPSHEETPRINTTRAY", qijl_tray, kw_TRAY, 1},
    {"SLIPSHEETPRINTMEDIA", qijl_mediatype, kw_MediaType, 1},
    {"FRONTCOVERPRINT", qijl_sheet, kw_SLIPSHEETPRINT, 1},
    {"FRONTCOVERPRINTTRAY", qijl_tray, kw_TRAY, 1},
    {"FRONTCOVERPRINTMEDIA", qijl_mediatype, kw_MediaType, 1},
    {"BACKCOVERPRINT", qijl_sheet, kw_SLIPSHEETPRINT, 1},
    {"BACKCOVERPRINTTRAY", qijl_tray, kw_TRAY, 1},
    {"BACKCOVERPRINTMEDIA", qijl_mediatype, kw_MediaType, 1},
    {"SEPARATIONSHEETMODE", qijl_sheet, kw_SEPARATIONSHEETMODE, 1},
    {"SEPARATIONSHEETCYCLE", qijl_sheet, nullptr, 1},
    {"GRAYMODE", qijl_colorlist, kw_GRAYMODE, 2},
    {"FILLGRAYOBJ", qijl_colorlist, kw_GRAYMODE, 2},
    {"LINEGRAYOBJ", qijl_colorlist, kw_GRAYMODE, 2},
    {"TEXTGRAYOBJ", qijl_colorlist, kw_GRAYMODE, 2},
    {"IMAGEGRAYOBJ", qijl_colorlist, kw_GRAYMODE, 2},
    {"GRAYVALUEDIFFLEVEL", qijl_numvalue, nullptr, 2},
    {"FILLBLACKOVERPRINT", qijl_colorlist, kw_FILLBLACKOVERPRINT, 2},
    {"LINEBLACKOVERPRINT", qijl_colorlist, kw_FILLBLACKOVERPRINT, 2},
    {"TEXTBLACKOVERPRINT", qijl_colorlist, kw_FILLBLACKOVERPRINT, 2},
    {"IMAGEBLACKOVERPRINT", qijl_colorlist, kw_FILLBLACKOVERPRINT, 2},
    {"SRCRESOLUTIONH", qijl_numvalue, nullptr, 4},
    {"SRCRESOLUTIONW", qijl_numvalue, nullptr, 4},
    {"DSTRESOLUTIONH", qijl_numvalue, nullptr, 2},
    {"DSTRESOLUTIONW", qijl_numvalue, nullptr, 2},
    {"DSTPAPERRESOLUTIONH", qijl_numvalue, nullptr, 0},
    {"DSTPAPERRESOLUTIONW", qijl_numvalue, nullptr, 0},
    {"BITSPERDOT", qijl_numvalue, nullptr, 3},
    {"BITSPERDOTV", qijl_numvalue, nullptr, 3},
    {"DEPTHPERDOTS", qijl_numvalue, nullptr, 3},
    {"TTFONTMODE", qijl_colorlist, kw_TTFONTMODE, 2},
    {"SUBFONTTABLE", qijl_fonttable, nullptr, 2},
    {"DEVFONTID", qijl_fonttable, nullptr, 2},
    {"BLACKTEXT", qijl_colorlist, kw_OnOff, 2},
    {"DRAWLINEBOLD", qijl_colorlist, kw_OnOff, 3},
    {"COLORMODE", qijl_colorlist, kw_COLORMODE, 4},
    {"COLORPROFILE", qijl_printqstring, nullptr, 2},
    {"IMAGECOLORPROFILE", qijl_printqstring, nullptr, 2},
    {"TEXTCOLORPROFILE", qijl_printqstring, nullptr, 2},
    {"FILLCOLORPROFILE", qijl_printqstring, nullptr, 2},
    {"LINECOLORPROFILE", qijl_printqstring, nullptr, 2},
    {"ICM20", qijl_colorlist, kw_ICM20, 2},
    {"ICMMETHOD", qijl_colorlist, kw_ICMMETHOD, 2},
    {"IMAGEICMMETHOD", qijl_colorlist, kw_ICMMETHOD, 2},
    {"TEXTICMMETHOD", qijl_colorlist, kw_ICMMETHOD, 2},
    {"FILLICMMETHOD", qijl_colorlist, kw_ICMMETHOD, 2},
    {"LINEICMMETHOD", qijl_colorlist, kw_ICMMETHOD, 2},
    {"QCMM", qijl_colorlist, kw_QCMM, 2},
    {"IMAGECMMOBJ", qijl_colorlist, kw_QCMM, 2},
    {"TEXTCMMOBJ", qijl_colorlist, kw_QCMM, 2},
    {"FILLCMMOBJ", qijl_colorlist, kw_QCMM, 2},
    {"LINECMMOBJ", qijl_colorlist, kw_QCMM, 2},
    {"IMAGECMMINTERPOLATE", qijl_colorlist, kw_IMAGECMMINTERPOLATE, 2},
    {"TEXTCMMINTERPOLATE", qijl_colorlist, kw_IMAGECMMINTERPOLATE, 2},
    {"FILLCMMINTERPOLATE", qijl_colorlist, kw_IMAGECMMINTERPOLATE, 2},
    {"LINECMMINTERPOLATE", qijl_colorlist, kw_IMAGECMMINTERPOLATE, 2},
    {"MLUMINOSITY", qijl_numvalue, nullptr, 2},
    {"MCONTRAST", qijl_numvalue, nullptr, 2},
    {"CLUMINOSITY", qijl_numvalue, nullptr, 2},
    {"CCONTRAST", qijl_numvalue, nullptr, 2},
    {"SATURATION", qijl_numvalue, nullptr, 2},
    {"COLORBALANCER", qijl_numvalue, nullptr, 2},
    {"COLORBALANCEG", qijl_numvalue, nullptr, 2},
    {"COLORBALANCEB", qijl_numvalue, nullptr, 2},
    {"IMAGELUMIOBJ", qijl_numvalue, nullptr, 2},
    {"IMAGECONTOBJ", qijl_numvalue, nullptr, 2},
    {"IMAGESATUOBJ", qijl_numvalue, nullptr, 2},
    {"IMAGECLBROBJ", qijl_numvalue, nullptr, 2},
    {"IMAGECLBGOBJ", qijl_numvalue, nullptr, 2},
    {"IMAGECLBBOBJ", qijl_numvalue, nullptr, 2},
    {"TEXTLUMIOBJ", qijl_numvalue, nullptr, 2},
    {"TEXTCONTOBJ", qijl_numvalue, nullptr, 2},
    {"TEXTSATUOBJ", qijl_numvalue, nullptr, 2},
    {"TEXTCLBROBJ", qijl_numvalue, nullptr, 2},
    {"TEXTCLBGOBJ", qijl_numvalue, nullptr, 2},
    {"TEXTCLBBOBJ", qijl_numvalue, nullptr, 2},
    {"FILLLUMIOBJ", qijl_numvalue, nullptr, 2},
    {"FILLCONTOBJ", qijl_numvalue, nullptr, 2},
    {"FILLSATUOBJ", qijl_numvalue, nullptr, 2},
    {"FILLCLBROBJ", qijl_numvalue, nullptr, 2},
    {"FILLCLBGOBJ", qijl_numvalue, nullptr, 2},
    {"FILLCLBBOBJ", qijl_numvalue, nullptr, 2},
    {"LINELUMIOBJ", qijl_numvalue, nullptr, 2},
    {"LINECONTOBJ", qijl_numvalue, nullptr, 2},
    {"LINESATUOBJ", qijl_numvalue, nullptr, 2},
    {"LINECLBROBJ", qijl_numvalue, nullptr, 2},
    {"LINECLBGOBJ", qijl_numvalue, nullptr, 2},
    {"LINECLBBOBJ", qijl_numvalue, nullptr, 2},
    {"CTHICKNESS", qijl_numvalue, nullptr, 2},
    {"MTHICKNESS", qijl_numvalue, nullptr, 2},
    {"COLORTONE", qijl_numvalue, nullptr, 2},
    {"MONOTONE", qijl_numvalue, nullptr, 2},
    {"COLORDITHER", qijl_ignore, nullptr, 0},
    {"MONODITHER", qijl_ignore, nullptr, 0},
    {"REVERSAL", qijl_colorlist, kw_OnOff, 2},
    {"MIRROR", qijl_colorlist, kw_OnOff, 2},
    {"ECONOMODE", qijl_colorlist, kw_ECONOMODE, 3},
    {"PLANESELECTK", qijl_colorlist, kw_OnOff, 3},
    {"PLANESELECTC", qijl_colorlist, kw_OnOff, 3},
    {"PLANESELECTM", qijl_colorlist, kw_OnOff, 3},
    {"PLANESELECTY", qijl_colorlist, kw_OnOff, 3},
    {"SMOOTHING", qijl_colorlist, kw_SMOOTHING, 3},
    {"DITHERING", qijl_colorlist, kw_DITHERING, 2},
    {"FILLDITHEROBJ", qijl_colorlist, kw_DITHERING, 2},
    {"LINEDITHEROBJ", qijl_colorlist, kw_DITHERING, 2},
    {"TEXTDITHEROBJ", qijl_colorlist, kw_DITHERING, 2},
    {"IMAGEDITHEROBJ", qijl_colorlist, kw_DITHERING, 2},
    {"DITHERFILE", qijl_printqstring, nullptr, 2},
    {"IMGTHRESHOLD", qijl_numvalue, nullptr, 2},
    {"IMGSHRINK", qijl_numvalue, nullptr, 2},
    {"CWACS", qijl_numvalue, nullptr, 2},
    {"IMGACCENTPHOTO", qijl_colorlist, kw_IMGACCENTPHOTO, 2},
    {"IMGACCENTPHOTODYNAMICRANGEPARAM", qijl_numvalue, nullptr, 2},
    {"ENHANCEBOLD", qijl_colorlist, kw_ENHANCEBOLD, 2},
    {"MINLINEWIDTH", qijl_numvalue, nullptr, 2},
    {"COLORSELECT", qijl_colorlist, kw_COLORSELECT, 2},
    {"CHECKPAGEMONO", qijl_colorlist, kw_OnOff, 2},
    {"TWINCOLORMODE", qijl_colorlist, kw_OnOff, 0},
    {"VAGUEJUDGMENT", qijl_colorlist, kw_OnOff, 1},
    {"IMAGECORRECTION", qijl_colorlist, kw_IMAGECORRECTION, 2},
    {"FILLECONOMODE", qijl_numvalue, nullptr, 2},
    {"LINEECONOMODE", qijl_numvalue, nullptr, 2},
    {"TEXTECONOMODE", qijl_numvalue, nullptr, 2},
    {"IMAGEECONOMODE", qijl_numvalue, nullptr, 2},
    {"ECONOMODEFILL", qijl_colorlist, kw_ECONOMODE, 3},
    {"ECONOMODELINE", qijl_colorlist, kw_ECONOMODE, 3},
    {"ECONOMODETEXT", qijl_colorlist, kw_ECONOMODE, 3},
    {"ECONOMODEIMAGE", qijl_colorlist, kw_ECONOMODE, 3},
    {"QUALITYMODE", qijl_colorlist, kw_QUALITYMODE, 3},
    {"ERRORDIFFUSION", qijl_colorlist, kw_OnOff, 2},
    {"IJMULTIPASSNUM", qijl_inkjet, nullptr, 2},
    {"IJSCANTYPE", qijl_inkjet, kw_IJSCANTYPE, 2},
    {"IJHEADGAMMAK", qijl_inkjet, nullptr, 2},
    {"IJHEADGAMMAC", qijl_inkjet, nullptr, 2},
    {"IJHEADGAMMAM", qijl_inkjet, nullptr, 2},
    {"IJHEADGAMMAY", qijl_inkjet, nullptr, 2},
    {"CHARCOMPRESSION", qijl_jobswitch, kw_CHARCOMPRESSION, 0},
    {"PRNOFFSET", qijl_jobswitch, kw_PRNOFFSET, 0},
    {"QRPIVALUE", qijl_devicevalue, nullptr, 0},
    {"CDCBITBLTVER", qijl_devicevalue, nullptr, 0},
    {"MACHINEID", qijl_jobinfo, nullptr, 0},
    {"AUTOTRAYCHANGE", qijl_paperhandling, kw_OnOff, 1},
    {"LANG", qijl_ignore, nullptr, 1},
    {"DISPLANG", qijl_ignore, nullptr, 0},
    {"ORDERLY", qijl_jobswitch, kw_ORDERLY, 0},
    {"DUPLEXORDERLY", qijl_jobswitch, kw_DUPLEXORDERLY, 0},
    {"JAMRECOVERY", qijl_paperhandling, kw_OnOff, 1},
    {"RESOLUTIONBORDER", qijl_jobswitch, kw_RESOLUTIONBORDER, 0},
    {"SETPRINTPAGE", qijl_ignore, nullptr, 0},
    {"EMUCHANGEAFTER", qijl_jobswitch, kw_EMUCHANGEAFTER, 0},
    {"TIMEOUT", qijl_ignore, nullptr, 1},
    {"DATE", qijl_jobinfo, nullptr, 1},
    {"DUPLEXSTARTPAGE", qijl_jobswitch, kw_DUPLEXSTARTPAGE, 0},
    {"DUPLEXMANFEEDER", qijl_jobswitch, kw_DUPLEXMANFEEDER, 0},
    {"BOOKLETPAPER", qijl_papersize, kw_PaperSize, 0},
    {"PUNCHMARK", qijl_jobswitch, kw_PUNCHMARK, 0},
    {"WHITEPAPERSUPPRESS", qijl_paperhandling, kw_OnOff, 1},
    {"WHITEPAPERSUPPRESSMODE", qijl_paperhandling, kw_WHITEPAPERSUPPRESSMODE, 0},
    {"TRAYPAPER1", qijl_papersize, kw_PaperSize, 0},
    {"TRAYPAPER2", qijl_papersize, kw_PaperSize, 0},
    {"TRAYPAPER3", qijl_papersize, kw_PaperSize, 0},
    {"TRAYPAPER4", qijl_papersize, kw_PaperSize, 0},
    {"TRAYPAPER5", qijl_papersize, kw_PaperSize, 0},
    {"TRAYPAPER6", qijl_papersize, kw_PaperSize, 0},
    {"TRAYPAPER7", qijl_papersize, kw_PaperSize, 0},
    {"TRAYPAPER8", qijl_papersize, kw_PaperSize, 0},
    {"TRAYPAPER9", qijl_papersize, kw_PaperSize, 0},
    {"TRAYPAPER10", qijl_papersize, kw_PaperSize, 0},
    {"TRAYPAPERORIENT1", qijl_paperorient, kw_Orientation, 0},
    {"TRAYPAPERORIENT2", qijl_paperorient, kw_Orientation, 0},
    {"TRAYPAPERORIENT3", qijl_paperorient, kw_Orientation, 0},
    {"TRAYPAPERORIENT4", qijl_paperorient, kw_Orientation, 0},
    {"TRAYPAPERORIENT5", qijl_paperorient, kw_Orientation, 0},
    {"TRAYPAPERORIENT6", qijl_paperorient, kw_Orientation, 0},
    {"TRAYPAPERORIENT7", qijl_paperorient, kw_Orientation, 0},
    {"TRAYPAPERORIENT8", qijl_paperorient, kw_Orientation, 0},
    {"TRAYPAPERORIENT9", qijl_paperorient, kw_Orientation, 0},
    {"TRAYPAPERORIENT10", qijl_paperorient, kw_Orientation, 0},
    {"TRAYPAPERMEDIA1", qijl_mediatype, kw_MediaType, 0},
    {"TRAYPAPERMEDIA2", qijl_mediatype, kw_MediaType, 0},
    {"TRAYPAPERMEDIA3", qijl_mediatype, kw_MediaType, 0},
    {"TRAYPAPERMEDIA4", qijl_mediatype, kw_MediaType, 0},
    {"TRAYPAPERMEDIA5", qijl_mediatype, kw_MediaType, 0},
    {"TRAYPAPERMEDIA6", qijl_mediatype, kw_MediaType, 0},
    {"TRAYPAPERMEDIA7", qijl_mediatype, kw_MediaType, 0},
    {"TRAYPAPERMEDIA8", qijl_mediatype, kw_MediaType, 0},
    {"TRAYPAPERMEDIA9", qijl_mediatype, kw_MediaType, 0},
    {"TRAYPAPERMEDIA10", qijl_mediatype, kw_MediaType, 0},
    {"TRAYLOCKSTATUS1", qijl_lockstatus, kw_OnOff, 0},
    {"TRAYLOCKSTATUS2", qijl_lockstatus, kw_OnOff, 0},
    {"TRAYLOCKSTATUS3", qijl_lockstatus, kw_OnOff, 0},
    {"TRAYLOCKSTATUS4", qijl_lockstatus, kw_OnOff, 0},
    {"TRAYLOCKSTATUS5", qijl_lockstatus, kw_OnOff, 0},
    {"TRAYLOCKSTATUS6", qijl_lockstatus, kw_OnOff, 0},
    {"TRAYLOCKSTATUS7", qijl_lockstatus, kw_OnOff, 0},
    {"TRAYLOCKSTATUS8", qijl_lockstatus, kw_OnOff, 0},
    {"TRAYLOCKSTATUS9", qijl_lockstatus, kw_OnOff, 0},
    {"TRAYLOCKSTATUS10", qijl_lockstatus, kw_OnOff, 0},
    {"LCTPAPER1", qijl_papersize, kw_PaperSize, 0},
    {"LCTPAPER2", qijl_papersize, kw_PaperSize, 0},
    {"LCTPAPERORIENT1", qijl_paperorient, kw_Orientation, 0},
    {"LCTPAPERORIENT2", qijl_paperorient, kw_Orientation, 0},
    {"LCTPAPERMEDIA1", qijl_mediatype, kw_MediaType, 0},
    {"LCTPAPERMEDIA2", qijl_mediatype, kw_MediaType, 0},
    {"LCTLOCKSTATUS1", qijl_lockstatus, kw_OnOff, 0},
    {"LCTLOCKSTATUS2", qijl_lockstatus, kw_OnOff, 0},
    {"MANUALPAPER", qijl_papersize, kw_PaperSize, 0},
    {"MANUALPAPERORIENT", qijl_paperorient, kw_Orientation, 0},
    {"MANUALPAPERMEDIA", qijl_mediatype, kw_MediaType, 0},
    {"MANUALLOCKSTATUS", qijl_lockstatus, kw_OnOff, 0},
    {"MULTIPAPER", qijl_papersize, kw_PaperSize, 0},
    {"MULTIPAPERORIENT", qijl_paperorient, kw_Orientation, 0},
    {"MULTIPAPERMEDIA", qijl_mediatype, kw_MediaType, 0},
    {"MULTILOCKSTATUS", qijl_lockstatus, kw_OnOff, 0},
    {"MEMORYSIZE", qijl_memorysize, nullptr, 1},
    {"MEMORYUSAGE", qijl_jobswitch, kw_MEMORYUSAGE, 0},
    {"IMAGEPRINT", qijl_jobswitch, kw_IMAGEPRINT, 4},
    {"ROLLPAPER1", qijl_papersize, kw_PaperSize, 0},
    {"ROLLPAPER2", qijl_papersize, kw_PaperSize, 0},
    {"ROLLPAPER3", qijl_papersize, kw_PaperSize, 0},
    {"ROLLPAPER4", qijl_papersize, kw_PaperSize, 0},
    {"ROLLPAPERORIENT1", qijl_paperorient, kw_Orientation, 0},
    {"ROLLPAPERORIENT2", qijl_paperorient, kw_Orientation, 0},
    {"ROLLPAPERORIENT3", qijl_paperorient, kw_Orientation, 0},
    {"ROLLPAPERORIENT4", qijl_paperorient, kw_Orientation, 0},
    {"ROLLPAPERMEDIA1", qijl_mediatype, kw_MediaType, 0},
    {"ROLLPAPERMEDIA2", qijl_mediatype, kw_MediaType, 0},
    {"ROLLPAPERMEDIA3", qijl_mediatype, kw_MediaType, 0},
    {"ROLLPAPERMEDIA4", qijl_mediatype, kw_MediaType, 0},
    {"ROLLLOCKSTATUS1", qijl_lockstatus, kw_OnOff, 0},
    {"ROLLLOCKSTATUS2", qijl_lockstatus, kw_OnOff, 0},
    {"ROLLLOCKSTATUS3", qijl_lockstatus, kw_OnOff, 0},
    {"ROLLLOCKSTATUS4", qijl_lockstatus, kw_OnOff, 0},
    {"PRINTERTYPE", qijl_jobswitch, kw_PRINTERTYPE, 0},
    {"PAPERFEEDINGSTATUS", qijl_paperfeedingstatus, nullptr, 0},
    {"DEFAULTPAPERFEED", qijl_paperfeed, kw_DEFAULTPAPERFEED, 0},
    {"DEFAULTMULTITRAYFEED", qijl_paperfeed, kw_DEFAULTPAPERFEED, 0},
    {"DEFAULTMANUALTRAYFEED", qijl_paperfeed, kw_DEFAULTPAPERFEED, 0},
    {"FORCEFEED", qijl_paperfeed, kw_DEFAULTPAPERFEED, 0},
    {"CAPINITPAGE", qijl_capvalue, nullptr, 0},
    {"CAPORDER", qijl_capmode, kw_CAPORDER, 0},
    {"CAPTION1", qijl_capmode, kw_OnOff, 0},
    {"CAPTION2", qijl_capmode, kw_OnOff, 0},
    {"CAPTION3", qijl_capmode, kw_OnOff, 0},
    {"CAPTION4", qijl_capmode, kw_OnOff, 0},
    {"CAPCHAR1", qijl_capstring, nullptr, 0},
    {"CAPCHAR2", qijl_capstring, nullptr, 0},
    {"CAPCHAR3", qijl_capstring, nullptr, 0},
    {"CAPCHAR4", qijl_capstring, nullptr, 0},
    {"CAPFONTNAME1", qijl_capstring, nullptr, 0},
    {"CAPFONTNAME2", qijl_capstring, nullptr, 0},
    {"CAPFONTNAME3", qijl_capstring, nullptr, 0},
    {"CAPFONTNAME4", qijl_capstring, nullptr, 0},
    {"CAPFONTPOINT1", qijl_capvalue, nullptr, 0},
    {"CAPFONTPOINT2", qijl_capvalue, nullptr, 0},
    {"CAPFONTPOINT3", qijl_capvalue, nullptr, 0},
    {"CAPFONTPOINT4", qijl_capvalue, nullptr, 0},
    {"CAPFONTSTYLE1", qijl_capmode, kw_CAPFONTSTYLE1, 0},
    {"CAPFONTSTYLE2", qijl_capmode, kw_CAPFONTSTYLE1, 0},
    {"CAPFONTSTYLE3", qijl_capmode, kw_CAPFONTSTYLE1, 0},
    {"CAPFONTSTYLE4", qijl_capmode, kw_CAPFONTSTYLE1, 0},
    {"CAPFONTTHICKNESS1", qijl_capvalue, nullptr, 0},
    {"CAPFONTTHICKNESS2", qijl_capvalue, nullptr, 0},
    {"CAPFONTTHICKNESS3", qijl_capvalue, nullptr, 0},
    {"CAPFONTTHICKNESS4", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORRED1", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORGREEN1", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORBLUE1", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORRED2", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORGREEN2", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORBLUE2", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORRED3", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORGREEN3", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORBLUE3", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORRED4", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORGREEN4", qijl_capvalue, nullptr, 0},
    {"CAPFONTCOLORBLUE4", qijl_capvalue, nullptr, 0},
    {"CAPEFFECT1", qijl_capmode, kw_CAPEFFECT1, 0},
    {"CAPEFFECT2", qijl_capmode, kw_CAPEFFECT1, 0},
    {"CAPEFFECT3", qijl_capmode, kw_CAPEFFECT1, 0},
    {"CAPEFFECT4", qijl_capmode, kw_CAPEFFECT1, 0},
    {"CAPPOSITION1", qijl_capmode, kw_CAPPOSITION1, 0},
    {"CAPPOSITION2", qijl_capmode, kw_CAPPOSITION1, 0},
    {"CAPPOSITION3", qijl_capmode, kw_CAPPOSITION1, 0},
    {"CAPPOSITION4", qijl_capmode, kw_CAPPOSITION1, 0},
    {"CAPSHIFTX1", qijl_capvalue, nullptr, 0},
    {"CAPSHIFTX2", qijl_capvalue, nullptr, 0},
    {"CAPSHIFTX3", qijl_capvalue, nullptr, 0},
    {"CAPSHIFTX4", qijl_capvalue, nullptr, 0},
    {"CAPSHIFTY1", qijl_capvalue, nullptr, 0},
    {"CAPSHIFTY2", qijl_capvalue, nullptr, 0},
    {"CAPSHIFTY3", qijl_capvalue, nullptr, 0},
    {"CAPSHIFTY4", qijl_capvalue, nullptr, 0},
    {"REMOTEPRINT", qijl_jobswitch, kw_OnOff, 0},
    {"TELNO", qijl_jobinfo, nullptr, 0},
    {"TELLINE", qijl_jobinfo, nullptr, 0},
    {"QIVSVER", qijl_jobinfo, nullptr, 0},
    {"FORCESET", qijl_ignore, nullptr, 0},
    {"FORCE", qijl_ignore, nullptr, 0},
    {"FORMOVERLAY", qijl_formmode, kw_OnOff, 0},
    {"SAVEFORMDATA", qijl_formmode, kw_OnOff, 0},
    {"SAVEFORMPAGE", qijl_formmode, kw_SAVEFORMPAGE, 0},
    {"FORMORDER", qijl_formmode, kw_FORMORDER, 0},
    {"FORMPAGE", qijl_formmode, kw_FORMPAGE, 0},
    {"FORMPAGESTART", qijl_formvalue, nullptr, 0},
    {"FORMPAGEEND", qijl_formvalue, nullptr, 0},
    {"FORMALG", qijl_formmode, kw_FORMALG, 0},
    {"FORMFITNESS", qijl_formmode, kw_OnOff, 0},
    {"FORMXOFFSET", qijl_formvalue, nullptr, 0},
    {"FORMYOFFSET", qijl_formvalue, nullptr, 0},
    {"FORMFILENAME", qijl_jobinfo, nullptr, 0},
    {"TABPOSITION", qijl_jobswitch, kw_TABPOSITION, 0},
    {"TABSTOCKSHIFTPRINT", qijl_jobswitch, kw_OnOff, 0},
    {"CHAPTERPRINT", qijl_chapter, kw_OnOff, 0},
    {"CHAPTERPRINTTRAY#", qijl_chapter, kw_TRAY, 0},
    {"CHAPTERPRINTDUPLEX#", qijl_chapter, kw_OnOff, 0},
    {"CHAPTERPRINTMEDIA#", qijl_chapter, kw_MediaType, 0},
    {"CHAPTERPAGENUMBER#", qijl_chapter, nullptr, 0},
    {"CHAPTERPAGETRAY#", qijl_chapter, kw_CHAPTERPAGETRAY_N, 0},
    {"CHAPTERPAGE#", qijl_chapter, kw_CHAPTERPAGE_N, 0},
    {"CHAPTERPAGESTART#", qijl_chapter, nullptr, 0},
    {"CHAPTERPAGEEND#", qijl_chapter, nullptr, 0},
    {"PRINTERSTAMP", qijl_jobswitch, kw_OnOff, 0},
    {"JIMONCDCFORM", qijl_jobswitch, kw_OnOff, 0},
    {"SCANLINERULE", qijl_jobswitch, kw_SCANLINERULE, 0},
    {"DRAWPRIMITIVELINE", qijl_jobswitch, kw_OnOff, 0},
    {"DRAWLINEBLACK", qijl_jobswitch, kw_OnOff, 0},
    {"DRAWFILLBLACK", qijl_jobswitch, kw_OnOff, 0},
    {"DRAWBRUSHMETHOD", qijl_jobswitch, kw_DRAWBRUSHMETHOD, 0},
    {"BRUSHMAGNIFICATION", qijl_devicevalue, nullptr, 0},
    {"DUP1PFEED", qijl_jobswitch, kw_OnOff, 0},
    {"IMGMONOMODEMERGE", qijl_jobswitch, kw_OnOff, 0},
    {"CHARCOMPRESSIONENABLE", qijl_jobswitch, kw_OnOff, 0},
    {"ENHANCEBOLDENABLE", qijl_jobswitch, kw_OnOff, 0},
    {"ICMPROCESSOR", qijl_jobswitch, kw_ICMPROCESSOR, 0},
    {"CHARPROCESSSPEC", qijl_jobswitch, kw_CHARPROCESSSPEC, 0},
    {"PAPERFEEDADJUST", qijl_inkjet, kw_OnOff, 0},
    {"PAPERERRORCHECK", qijl_inkjet, kw_OnOff, 0},
    {"IJPAGESPOOL", qijl_inkjet, kw_OnOff, 0},
    {"DRYINKTIMER", qijl_inkjet, nullptr, 0},
    {"IJDEPENDSFILENAME", qijl_jobinfo, nullptr, 0},
    {"SPECIALORDER", qijl_special, nullptr, 0},
    {"SPECIALORDERPARAM#", qijl_special, nullptr, 0},
    {"SAVEICDC", qijl_optionswitch, kw_OnOff, 0},
    {"PASSTHROUGH", qijl_optionswitch, kw_OnOff, 0},
    {"LOGFILEPRINT", qijl_optionswitch, kw_OnOff, 0},
    {"LOGLEVEL", qijl_optionswitch, kw_LOGLEVEL, 0},
    {"BANDSIZE", qijl_optionvalue, nullptr, 0},
    {"NOOPTIMIZE", qijl_optionswitch, kw_OnOff, 0},
    {"NOFORMJIMON", qijl_optionswitch, kw_OnOff, 0},
    {"PHYSMEMRATIO", qijl_optionvalue, nullptr, 0},
    {"DEBUGPARAM1", qijl_optionvalue, nullptr, 0},
    {"DEBUGPARAM2", qijl_optionvalue, nullptr, 0},
    {"DEBUGPARAM3", qijl_optionvalue, nullptr, 0},
    {"DEBUGPARAM4", qijl_optionvalue, nullptr, 0},
    {"MODE1LIMIT", qijl_optionvalue, nullptr, 0},
    {"QRPIRATIO", qijl_optionvalue, nullptr, 0},
    {nullptr, nullptr, nullptr, 0},
};

// The variable table looked up by name: the job and every page text ask it for each line, and
// a scan of the table's hundreds of rows cost thousands of instructions a line. A row whose
// name ends in '#' serves every name it begins; the first row of the table that serves a name
// answers it, as the scan did. The whole names sit in one open-addressed table, made once.
class VariableIndex {
  public:
    // Sorts the table's rows into two stores: whole names go into the hash slots, names ending in
    // '#' into the prefix list. The slots must exist and be null before the body runs, because
    // slotOf already reads them while the first name is being placed, and it takes a null slot as
    // the end of its search. That is why the vector gets its full size in the initializer list and
    // does not grow with the rows.
    VariableIndex() : slots_(kSlots, nullptr) {
        // Walks from the top of the table to the null name. Both stores depend on this direction:
        // the first row of a name takes the slot and keeps it, and the prefix rows end up in
        // ascending address order, which find relies on to stop early. Walking backwards would let
        // the last row of a repeated name win and would break that early stop.
        for (const PJLVARIABLE* row = g_PjlVariableTable; row->name; ++row) {
            // The view only measures the row's name and points at its characters; nothing is
            // copied. The names are string literals, which live as long as the program, so views
            // cut from them may be kept in the index without owning any text.
            const std::string_view name(row->name);
            // The emptiness test has to come first, since back() on an empty view is undefined.
            // The mark itself is cut off before storing: CHAPTERPRINTTRAY# has 17 characters and
            // is kept as the 16 of CHAPTERPRINTTRAY, while CHAPTERPRINT has no mark and goes to a
            // hash slot. The slot in the other branch is taken by reference, so that assigning to
            // it writes into the table. A row named just '#' would leave an empty prefix, which
            // fits any name, so such a row would hide the rows below it.
            if (!name.empty() && name.back() == '#')
                prefixRows_.push_back({name.substr(0, name.size() - 1), row});
            else if (const PJLVARIABLE*& slot = slots_[slotOf(name)]; !slot)
                slot = row;  // a later row of the same name never answers
        }
    }

    // Gives the first row in table order that serves the name, or null if there is none. It weighs
    // two candidates, the whole-name row from the hash slots and the first fitting prefix row, and
    // the one nearer the top of the table wins. Comparison is by exact bytes, so letter case
    // counts and surrounding blanks are not skipped: COPIES is found, copies is not. The pointer
    // returned leads into the variable table, not into the index. The lookup changes nothing in
    // the index.
    const PJLVARIABLE* find(std::string_view name) const {
        // This is null when no row has exactly this name, because slotOf then returns the free
        // slot where its probing ended. A hit is not yet the answer: a prefix row higher up in the
        // table would take precedence, so the result is held back until the loop has ruled that
        // out.
        const PJLVARIABLE* found = slots_[slotOf(name)];
        // A linear pass is enough here because the table has just nine rows ending in '#': eight
        // for the CHAPTER variables and one for SPECIALORDERPARAM#. A hash could not serve them
        // directly, as the length of the part to be matched is not known from the name that is
        // asked for. Adding many more such rows would make lookups slower, above all for names
        // that are not in the table and so try each prefix.
        for (const PrefixRow& p : prefixRows_) {
            // Both pointers lead into the same array, so comparing them compares row positions.
            // TABPOSITION stands above the first prefix row, so the loop ends at once for it.
            // SPECIALORDER stands below the eight CHAPTER rows, which are therefore tried and do
            // not fit, and the loop ends on reaching SPECIALORDERPARAM#, which comes later.
            // Without a whole-name row the test is skipped and each prefix gets its turn. The test
            // must precede the match below, or a later prefix row could beat an earlier whole
            // name.
            if (found && found < p.row)
                break;  // the prefix rows are in table order
            // Compares just the leading part of the name. If the name is shorter than the prefix,
            // compare uses what there is and reports a difference, so no length check is needed.
            // What follows the prefix is not looked at and may be empty: CHAPTERPRINTMEDIA3 and
            // plain CHAPTERPRINTMEDIA both get the CHAPTERPRINTMEDIA# row. The row therefore does
            // not say which number was asked for; that has to be read from the name itself.
            if (name.compare(0, p.prefix.size(), p.prefix) == 0)
                return p.row;
        }
        // Reached either through the break, with a whole-name row that stands above the remaining
        // prefix rows, or after the prefixes have run out. In the second case the result may be a
        // row below them, such as SAVEICDC, or null for a name that the table does not serve at
        // all.
        return found;
    }

  private:
    // Two rules hang on this number. It must stay a power of two, because slotOf uses kSlots - 1
    // as a bit mask; with 2000, for instance, the mask would leave some slots unreachable. It must
    // also stay above the number of whole names, because probing ends only at a match or at an
    // empty slot, and a full table would keep the search for an unknown name running forever. With
    // fewer than six hundred rows the table is less than a third full, which keeps the probe runs
    // short.
    static constexpr size_t kSlots = 2048;  // a power of two, well above the table's rows

    // Pairs the text to be matched with the row that answers for it. The pair is kept because the
    // row's own name still carries the trailing '#', so it could not be compared with a requested
    // name as it stands. Both members refer to constant data and own nothing, so copying or moving
    // an entry as the vector grows is cheap and leaves them valid.
    struct PrefixRow {
        // The row's name without its last character. It is a view into the middle of a literal and
        // has no terminating zero of its own, so it must be used with its size: handing its data()
        // to a C string function would read on into the '#'.
        std::string_view prefix;
        // Points into the variable table. It is used twice in find, as the answer when the prefix
        // fits and as a position to compare with the whole-name candidate, so it has to be the
        // address of the original row and not that of a copy.
        const PJLVARIABLE* row;
    };

    // The slot holding the row of this name, or the empty slot where it would go.
    size_t slotOf(std::string_view name) const {
        // Linear probing: the search begins at the hash of the name and moves on one slot at a
        // time. The counter is left unbounded and reduced only where it is used. Equal text hashes
        // to the same value within a run, so a name looked up later follows the same path as when
        // it was placed. The value depends on the standard library, so slot numbers must not be
        // stored or relied on outside the index.
        for (size_t at = std::hash<std::string_view>{}(name);; ++at) {
            // The mask keeps the low eleven bits, which equals the remainder of division by 2048.
            // A counter of 5000 gives slot 904, since 5000 - 4096 = 904. A counter of 2047 gives
            // the last slot and the next one, 2048, gives slot 0, so the probe wraps to the start
            // and the index stays within the vector for any hash value.
            const PJLVARIABLE* slot = slots_[at & (kSlots - 1)];
            // An empty slot proves that the name is absent, because placing it would have filled
            // the first free slot on this same path. That holds only as long as no entry is ever
            // taken out; clearing a slot would cut off names that had been pushed past it. The
            // null test comes first since the second part reads through the pointer. Comparing
            // with a string_view compares the characters and the length, not the addresses, so a
            // name built at run time matches the literal.
            if (!slot || slot->name == name)
                return at & (kSlots - 1);
        }
    }

    // Holds the whole-name rows by hash, one pointer a slot, with null for a free slot. It gets
    // its size in the constructor and must not be resized afterwards: the mask in slotOf assumes
    // exactly kSlots entries, and a different size would also change where the names already
    // placed are expected.
    std::vector<const PJLVARIABLE*> slots_;
    // Holds the '#' rows in the order in which they stand in the variable table. That order
    // decides between prefixes that fit the same name, and it lets find stop at the first entry
    // below the whole-name row. Sorting this list by text or by length would change which row
    // answers.
    std::vector<PrefixRow> prefixRows_;
};

}  // namespace

// Gives other code the way to walk the table, which sits in the unnamed namespace and cannot be
// named from outside. The rows come exactly as written, so a name such as CHAPTERPAGE# still has
// its '#', and a caller comparing names has to deal with that mark itself or use PJL_FindVariable.
const PJLVARIABLE* PJL_GetVariableTable() {
    // The array turns into a pointer to its first row and its length is lost, so a walk has to
    // stop at the row whose name is null. That closing row must not be treated as a variable,
    // since its other pointers are null as well. The table is constant and exists for the whole
    // run, so the pointer may be kept.
    return g_PjlVariableTable;
}

// Finds the row for a variable name as it may appear in a job, numbered names included:
// SPECIALORDERPARAM2 gives the SPECIALORDERPARAM# row. The name has to be a zero-terminated string
// without a trailing '=' or value, because the text up to the zero is taken as the name. Null
// comes back for a null pointer and for a name that no row serves. The name is needed just for the
// duration of the call, as the row returned does not refer to it.
const PJLVARIABLE* PJL_FindVariable(const char* name) {
    // This guard is needed because the call to find turns the pointer into a string_view, which
    // measures the string and is undefined for null. It also comes before the static index, so a
    // call with null does not cause the index to be built.
    if (!name)
        return nullptr;
    // Built on the first call that gets this far and then reused, so the cost of hashing the table
    // is paid once. The language makes this initialization happen exactly once even if several
    // threads arrive together; the others wait until it is done. The object is const and find only
    // reads it, so later calls need no lock. If the constructor throws, for example for lack of
    // memory, the exception leaves this function and the next call tries again.
    static const VariableIndex index;
    // The character pointer becomes a string_view here, so the length is counted once and then
    // used for both the hash and the prefix comparisons. The result needs no adjusting, because
    // find already reports an unserved name as null.
    return index.find(name);
}

// Turns a code back into its keyword within the one list that is given. The list matters as much
// as the code, since numbers are reused with different meanings: 1 is ON in kw_OnOff but OFF in
// kw_ECONOMODE. It must end with a null keyword, as the lists here do. For those lists the
// returned text is a string literal, which the caller must neither change nor free.
const char* PJL_KeywordOfCode(const PJLKEYWORD* keywords, ULONG_PTR code) {
    // Testing entry as well as its keyword lets the caller pass the third member of a row straight
    // in, even where it is null: the loop then does not run and the result is null. The closing
    // entry ends the loop before its code is compared, which matters because that code is 0. A
    // search for 0 in kw_OnOff therefore finds nothing, while in kw_POSTERPRINT it rightly finds
    // OFF, a real entry with code 0.
    for (const PJLKEYWORD* entry = keywords; entry && entry->keyword; ++entry) {
        // The first entry with the code wins, so entry order picks the word where a list gives one
        // code to several keywords. In kw_EMUCHANGEAFTER both OFF and QCS have 2, and 2 comes back
        // as OFF; 10 comes back as PS3 although QPS has it too. Going from word to code and back
        // may thus change the word. The code must be equal as a whole: in kw_LOGLEVEL, 3 does not
        // yield INFO and WARNING together but goes unmatched.
        if (entry->code == code)
            return entry->keyword;
    }
    // Codes are not positions in the list and their numbering has gaps, so a code that lies
    // between two valid ones can still end up here: kw_PaperSize has 40 and 42 but no 41. Callers
    // have to test for null before they print or compare the word.
    return nullptr;
}

// Gives the keyword list of the variable whose table name equals the argument. Unlike
// PJL_FindVariable it does not treat '#' specially: CHAPTERPRINTTRAY# yields kw_TRAY, but
// CHAPTERPRINTTRAY1 yields null. For a numbered name, find the row with PJL_FindVariable and read
// its keywords member. The list returned can be passed on to PJL_KeywordOfCode as it is, null
// included.
const PJLKEYWORD* PJL_KeywordsOf(const char* name) {
    // strcmp below must not be given a null pointer, so a missing name is answered here. An empty
    // string needs no such care: it is compared like any other text and equals none of the names
    // in the table.
    if (!name)
        return nullptr;
    // Scans the table row by row and does not touch the index, so it works without that having
    // been built. The cost grows with the row's position: APLPAGESIZE is met at once, while an
    // unknown name is compared with each of the several hundred rows. For lookups on every line of
    // a job, PJL_FindVariable is the cheaper way.
    for (const PJLVARIABLE* row = g_PjlVariableTable; row->name; ++row) {
        // The whole strings have to be equal, including letter case, so PAPER does not stop at
        // PAPERSCALEW or at APLPAGESIZE. The search ends at the first row of that name even if its
        // list is null: for COPIES the null is returned from here, and no later row is tried.
        if (std::strcmp(row->name, name) == 0)
            return row->keywords;
    }
    // Reached when no row bears the name. The result looks the same as for a known variable
    // without a keyword list, so a caller who has to tell an unknown name from, say, COPIES must
    // ask PJL_FindVariable, which returns a row for the one and null for the other.
    return nullptr;
}
