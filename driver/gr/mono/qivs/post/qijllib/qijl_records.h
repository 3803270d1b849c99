// The job-language records: what a QIJL job, page or option text sets, one field per variable,
// named after the variable. Enumerated variables hold the one-byte code their keyword list
// pairs with the keyword (0: never given); texts are NUL-terminated in fixed buffers whose
// width includes the NUL. Records are copied whole; the lists hanging from them stay owned by
// the reader that built them.
#pragma once

#include <cstdint>

#include <windows.h>

// Codes of the variables the post-processor tests.
constexpr BYTE QIJL_ON = 1;
constexpr BYTE QIJL_OFF = 2;
constexpr BYTE QIVSMODE_MODE1 = 1;
constexpr BYTE QIVSMODE_MODE3 = 3;
constexpr BYTE QIVSMODE_MODE0 = 10;
constexpr BYTE QIVSMODE_MODEX = 11;

// The rendering mode in its order, not its code: MODE0 (code 10) comes first, MODE1 to MODE4 are
// 1 to 4, MODEX (code 11) comes after MODE4; any other code stands for itself.
constexpr int qijl_mode_rank(BYTE code) {
    return code == QIVSMODE_MODE0 ? 0 : code == QIVSMODE_MODEX ? 5 : code;
}
constexpr BYTE CDCCOORD_2BYTE = 2;
constexpr BYTE CDCCOORD_4BYTE = 4;
constexpr BYTE IMGCOMPMODE_OFF = 1;
constexpr BYTE IMGCOMPMODE_MWACS = 2;
constexpr BYTE SCANLINERULE_PS = 2;
constexpr BYTE DRAWBRUSHMETHOD_MODE1 = 2;
constexpr BYTE EMUCHANGEAFTER_NONE = 1;

// The option flags decoded from OTHER, in decoding order: byte 0 bits 7, 6, 5, 0, 1, 2,
// byte 1 bits 1, 0, byte 2 bit 7, the byte-2 number, byte 7 bits 7 and 5. Each flag is 1 (set)
// or 2.
constexpr int QIJL_OTHER_FLAGS = 12;
// The device capability flag that, with IMGCOMPMODE not OFF, selects the paint-byte modifiers
// of the command writers: byte 0 bit 1.
constexpr int QIJL_OTHER_MODIFIER = 4;

// A kept job-language line: its tokens, and the outputs that write it again.
struct PJLBUF {
    static constexpr int kMaxTokens = 256;
    char* tokens[kMaxTokens];
    LONG count;
    BYTE
        passMask;  // 1 ordinary job header, 2 merge/capture/form job header, 4 page, 8 pass-through
    PJLBUF* previous;  // the first line points to itself
    PJLBUF* next;
};

// One item of PAPERFEEDINGSTATUS: a paper size and how it is fed.
struct PAPERFFEDSTAT {
    BYTE paperSize;
    BYTE feed;  // 1 short edge first, 2 long edge first
    PAPERFFEDSTAT* next;
};

struct SUBFONTTABLE {
    char* fontName;
    char* substituteName;
    SUBFONTTABLE* next;
};

struct DEVFONTID {
    LONG fontId;
    char* fontName;
    DEVFONTID* next;
};

// One chapter page entry, numbered 1 to 100 by the variable name.
struct CHAPTERPAGEENTRY {
    SHORT CHAPTERPAGENUMBER;
    BYTE CHAPTERPAGE;
    BYTE CHAPTERPAGETRAY;
    SHORT CHAPTERPAGESTART;
    SHORT CHAPTERPAGEEND;
};

struct MEDIANAMESLOT {
    char MEDIANAME[256];
    LONG MEDIANAMECHARSET;
};

constexpr int kQijlChapterCount = 8;
constexpr int kQijlChapterPageCount = 100;
constexpr int kQijlCaptionCount = 4;
constexpr int kQijlMediaNameCount = 8;
constexpr int kQijlSpecialOrderParamCount = 6;

// The job-global record.
struct GLOBALQIJL {
    char MACHINEID[64];
    BYTE QIVSMODE;  // 99: automatic
    BYTE CDCCOORD;
    BYTE IMGCOMPMODE;
    BYTE IMGARTIFICIAL;
    BYTE DUPLEXMANFEEDER;
    BYTE DUPLEXSTARTPAGE;
    BYTE BINDING;
    BYTE SIMPLEXBINDING;
    BYTE FRONTCOVERPRINT;
    BYTE FRONTCOVERPRINTTRAY;
    BYTE FRONTCOVERPRINTMEDIA;
    BYTE BACKCOVERPRINT;
    BYTE BACKCOVERPRINTTRAY;
    BYTE BACKCOVERPRINTMEDIA;
    BYTE SLIPSHEETPRINT;
    BYTE SLIPSHEETPRINTTRAY;
    BYTE SLIPSHEETPRINTMEDIA;
    BYTE documentBodyTray;  // set by the job check
    BYTE SEPARATIONSHEETMODE;
    LONG SEPARATIONSHEETCYCLE;
    BYTE ORDERLY;
    BYTE DUPLEXORDERLY;
    BYTE BOOKLET;
    BYTE BOOKLETPAPER;
    BYTE COLLATE;
    LONG DRIVERCOPIES;  // copies the driver makes itself, set by the copies check
    DWORD COPIES;
    DWORD QTY;  // set from COPIES by the copies check
    char JOBNAME[260];
    char job_command_name[82];  // the name on the "@PJL JOB NAME" line, printable, at most 80
    char HOSTPRINTERNAME[520];
    char QIVSDRIVERNAME[260];
    char QIVSININAME[260];
    char DRIVERFILENAME[260];
    char APLNAME[260];
    char ICDCVER[18];
    char IQIJLVER[18];
    char LOGFILENAME[260];
    BYTE LOGGING;
    BYTE PROOFPRINT;
    BYTE SECUREPRINT;
    BYTE FILEMERGEPRINT;
    BYTE APICAPTUREPRINT;
    BYTE RESETMETHOD;
    LONG RESETMETHODPARAM;
    char MERGEFILEPATH[260];
    char MERGEFILENAME[260];
    BYTE LOCALSTORAGEPRINT;
    BYTE REMOTEPRINT;
    char TELNO[260];
    char TELLINE[260];
    char QIVSVER[18];
    BYTE STAPLE;
    BYTE JOBBINDER;
    char USERID[15];
    char USERCODE[10];
    char BILLINGCODE[230];
    char OWNERID[18];
    char JOBID[18];
    char JOBPASSWORD[6];
    char JOBPASSWORD2[10];
    char JOBPASSWORD3[229];
    char JOBPASSWORD4[229];
    LONG JOBPASSWORDENCRYPTMETHOD;   // -1: not given
    LONG JOBPASSWORDENCRYPTSETTING;  // -1: not given
    char TRACKID[22];
    char host_computer_name[66];  // set by the job-information lookup
    char host_login_name[22];     // set by the job-information lookup
    char HOSTPORTNAME[514];       // set by the edit module after each job read
    char HOSTCHARSET[66];
    char DISPCHARSET[66];
    LONG HOSTCHARSET2;
    LONG DISPCHARSET2;
    BYTE HOSTCHARSET2GIVEN;
    BYTE DISPCHARSET2GIVEN;
    char DATE[66];
    char TIME[66];
    char OTHER[34];  // hexadecimal option string
    BYTE PUNCH;
    BYTE PUNCHHOLE;
    BYTE IMAGEDIRECTION;
    BYTE AUTOTRAYCHANGE;
    BYTE JAMRECOVERY;
    BYTE EMUCHANGEAFTER;
    char emulation_switch[16];  // built from EMUCHANGEAFTER by the job check
    SHORT MEMORYSIZE;
    BYTE MEMORYUSAGE;
    BYTE other_flags[QIJL_OTHER_FLAGS];  // decoded from OTHER by the job check
    LONG bandsize;
    LONG band_limit;
    LONG work_size;
    LONG workmemsize;
    BYTE STAPLEDIRECTION;
    BYTE FORMOVERLAY;
    BYTE SAVEFORMDATA;
    BYTE SAVEFORMPAGE;
    BYTE FORMORDER;
    BYTE FORMPAGE;
    LONG FORMPAGESTART;
    LONG FORMPAGEEND;
    BYTE FORMALG;
    BYTE FORMFITNESS;
    LONG FORMXOFFSET;
    LONG FORMYOFFSET;
    char FORMFILENAME[260];
    BYTE TABPOSITION;
    BYTE TABSTOCKSHIFTPRINT;
    BYTE CHAPTERPRINT;
    BYTE CHAPTERPRINTTRAY[kQijlChapterCount];    // CHAPTERPRINTTRAY1 .. 8
    BYTE CHAPTERPRINTDUPLEX[kQijlChapterCount];  // CHAPTERPRINTDUPLEX1 .. 8
    BYTE CHAPTERPRINTMEDIA[kQijlChapterCount];   // CHAPTERPRINTMEDIA1 .. 8
    CHAPTERPAGEENTRY chapterPages[kQijlChapterPageCount];
    BYTE PRINTERSTAMP;
    BYTE SCANLINERULE;
    BYTE DRAWPRIMITIVELINE;
    BYTE DRAWLINEBLACK;
    BYTE DRAWFILLBLACK;
    BYTE DRAWBRUSHMETHOD;
    BYTE BRUSHMAGNIFICATION;
    BYTE PAPERFEEDADJUST;
    BYTE PAPERERRORCHECK;
    BYTE IJPAGESPOOL;
    SHORT DRYINKTIMER;
    char IJDEPENDSFILENAME[260];
    char SPECIALORDER[64];
    char SPECIALORDERPARAM[kQijlSpecialOrderParamCount][64];  // SPECIALORDERPARAM1 .. 6
    BYTE FOLD;
    BYTE EDGEFOLD;
    char FOLDWIDTH[8];
    BYTE FOLDOPENSIDE;
    BYTE PILINGFOLD;
    LONG QRPIVALUE;
    BYTE STAMP;
    PJLBUF* passThroughHead;  // OPPCONTROL and COMMENT lines, owned by the reader
    PJLBUF* passThroughTail;
    BYTE DUP1PFEED;
    LONG AUTHENTICATIONUSERNAMEGIVEN;
    char AUTHENTICATIONUSERNAME[220];
    LONG AUTHENTICATIONPASSWORDGIVEN;
    char AUTHENTICATIONPASSWORD[220];
    LONG AUTHENTICATIONENCRYPTMETHODGIVEN;
    LONG AUTHENTICATIONENCRYPTMETHOD;
    char AUTHENTICATIONENCRYPTSETTING[6];
    LONG AUTHENTICATIONUSERNAMECHARSET;
    LONG AUTHENTICATIONPASSWORDCHARSET;
    LONG ROLLPAPERNUMBER;  // the last ROLLPAPERORIENTn read
    BYTE PAUSEDJOB;
    BYTE SAVEMODE;
    BYTE ACCESSMODE;
    BYTE FORMJOB;
    LONG FORMNUMBER;
    char FORMNAME[65];
    BYTE REUSABLESTOREDJOB;
    char ipAddress[32];  // dotted form, set by the job-information lookup
    BYTE JIMONCDCFORM;
    BYTE NUPLAYOUT;
    BYTE BOOKLAYOUT;
    BYTE firstPageLayout;  // APLPAGELAYOUT of the job's first page
    LONG sheetRotation;    // degrees
    BYTE sheetOrientation;
    BYTE printLogGeneration;  // 9 or 2
    BYTE PAGEPOSADJUST;
    BYTE PRNOFFSET;
    LONG bookletSideCount;  // twice the number of booklet sheets
    BYTE nupTurnRule;       // 1: only the 2-up values count a landscape page as turned
    BYTE PRINTERTYPE;
    BYTE SPEEDPNUP;
    BYTE previewMark;
    BYTE USERCODEGIVEN;
    BYTE BILLINGCODEGIVEN;
    BYTE duplexSideToggle;
    DWORD CDCBITBLTVER;
    BYTE PERFECTBIND;
    BYTE PERFECTBINDPAPERSIZE;
    LONG PERFECTBINDPAPERCUSTOMLENGTH;  // 0.1 mm
    LONG PERFECTBINDPAPERCUSTOMWIDTH;   // 0.1 mm
    BYTE PERFECTBINDPAPERTRAY;
    BYTE PERFECTBINDCOVERTRAY;
    BYTE TRIMMODE;
    BYTE TRIPLECUTFINISHSIZE;
    LONG TRIPLECUTFINISHSIZECUSTOMLENGTH;  // 0.1 mm, as the rest of this group
    LONG TRIPLECUTFINISHSIZECUSTOMWIDTH;
    LONG TOPCUT;
    LONG BOTTOMCUT;
    LONG SIDEEDGECUT;
    LONG IMAGEVERTADJUSTMENT;
    LONG IMAGEHORIZADJUSTMENT;
    LONG FINISHSIZEVERTADJUSTMENT;
    BYTE RINGBINDMODE;
    BYTE BINDPOSITION;
    LONG SINGLECUTFINISHSIZELENGTH;
    BYTE TRIMTRIMMODE;
    LONG TRIMSIDEEDGECUT;  // -1: not given
    BYTE MARKINGTYPE;
    BYTE PATTERNADDITIONSTATUS;
    BYTE UCPPATTERN;
    BYTE COPYGUARD;
    BYTE COPYGUARDEX;
    BYTE SECURITYTRACE;
    BYTE PATTERNAREA;
    BYTE UCPPATTERNCOLOR;
    LONG UCPPATTERNDENSITY;
    BYTE UCPFGEFFECT;
    BYTE UCPBGEFFECT;
    BYTE UCPMASKTYPE;
    LONG DEVICECONTROLTYPE;
    BYTE TRACEINFO;
    BYTE EMBEDMODE;
    BYTE PATTERNDENSITY;
    LONG ERRORCORRECTIONLEVEL;
    BYTE REFRESHCOPY;
    BYTE EMBEDDINGPOSITION;
    BYTE EMBEDDINGBARCODEFORMAT;
    BYTE ROTATIONENABLE;
    BYTE CHARCOMPRESSIONENABLE;
    BYTE ENHANCEBOLDENABLE;
    BYTE ICMPROCESSOR;
    BYTE CHARPROCESSSPEC;
    MEDIANAMESLOT mediaNames[kQijlMediaNameCount];  // MEDIA1NAME .. MEDIA8NAME and their charsets
};

// NUPPARAM of QIJLDATA.
struct NUPPARAM {
    BYTE NUP;
    BYTE NUPENCLOSURE;
    BYTE NUPENCTYPE;
    SHORT BOOKSHIFT;
    SHORT BOOKSHIFTMARGIN;
};

// The watermark block of QIJLDATA.
struct WMKINFO {
    BYTE WATERMARK;
    BYTE WMKORDER;
    BYTE WMKALG;
    BYTE WMKKIND;
    BYTE WMKTHICKNESS;
    char WMKCHAR[260];
    char WMKIMAGE[260];
    char WMKFONTNAME[260];
    LONG WMKPAGESTART;
    LONG WMKPAGEEND;
    SHORT WMKFONTPOINT;
    BYTE WMKFONTSTYLE;
    BYTE WMKFONTCOLORRED;
    BYTE WMKFONTCOLORGREEN;
    BYTE WMKFONTCOLORBLUE;
    BYTE WMKFONTPATTERN;
    BYTE WMKBACKGROUND;
    BYTE copyGuardFlags;  // bit 1: set by the special order "GMCOPYGUARD"
    BYTE WMKBACKGROUNDCOLORRED;
    BYTE WMKBACKGROUNDCOLORGREEN;
    BYTE WMKBACKGROUNDCOLORBLUE;
    BYTE WMKBACKGROUNDTHICKNESS;
    BYTE WMKMASKPATTERN;
    BYTE WMKEFFECT;
    BYTE WMKPOSITION;
    BYTE WMKTILEROTATE;
    SHORT WMKLINEPITCH;
    SHORT WMKANGLE;
    LONG WMKIMAGESIZE;
    BYTE WMKPAGE;
    BYTE WMKTEXT;
    LONG WMKINITNUM;
    LONG WMKSHIFTX;
    LONG WMKSHIFTY;
};

struct POSTERPRNTPARAM {
    LONG POSTERPRINT;
    LONG POSTERSTICKTAB;
};

// The style of one caption (the variables take the caption number 1 to 4 at their end).
struct CAPSTYLE {
    char CAPFONTNAME[260];
    LONG CAPFONTPOINT;
    BYTE CAPFONTSTYLE;
    BYTE CAPFONTTHICKNESS;
    BYTE CAPFONTCOLORRED;
    BYTE CAPFONTCOLORGREEN;
    BYTE CAPFONTCOLORBLUE;
    BYTE CAPEFFECT;
    BYTE CAPPOSITION;
};

struct CAPINFO {
    LONG CAPINITPAGE;
    CAPSTYLE styles[kQijlCaptionCount];
    BYTE CAPORDER;
};

// The text and shift of one caption, for the job (QIJLDATA) or a page (PAGEQIJL).
struct CAPPARAM {
    BYTE CAPTION;
    char CAPCHAR[260];
    BYTE CAPSHIFTXGIVEN;
    BYTE CAPSHIFTYGIVEN;
    LONG CAPSHIFTX;
    LONG CAPSHIFTY;
};

struct FONTPARAM {
    BYTE TTFONTMODE;
    struct SUBFONTTABLE* SUBFONTTABLE;
    struct DEVFONTID* DEVFONTID;
};

// Colour matching of one object kind.
struct ICM {
    BYTE ICMMETHOD;
    BYTE CMMOBJ;
    BYTE CMMINTERPOLATE;
    char COLORPROFILE[260];
};

// The object kinds of the colour blocks, in record order.
enum QijlObjectKind {
    kQijlImage = 0,
    kQijlText = 1,
    kQijlFill = 2,
    kQijlLine = 3,
    kQijlObjectKinds = 4
};

struct ICMPARAM {
    BYTE ICM20;
    ICM objects[kQijlObjectKinds];  // image, text, fill, line
};

// Colour adjustment of one object kind.
struct CPARAM {
    BYTE LUMIOBJ;
    BYTE CONTOBJ;
    BYTE SATUOBJ;
    BYTE CLBROBJ;
    BYTE CLBGOBJ;
    BYTE CLBBOBJ;
};

struct COLORMODEPARAM {
    BYTE CTHICKNESS;
    BYTE MTHICKNESS;
    BYTE COLORTONE;
    BYTE MONOTONE;
    BYTE PLANESELECTK;
    BYTE PLANESELECTC;
    BYTE PLANESELECTM;
    BYTE PLANESELECTY;
    CPARAM objects[kQijlObjectKinds];  // image, text, fill, line
};

// The settings of one job part.
struct QIJLDATA {
    BYTE SCALETYPE;
    BYTE PAPERSCALEMODE;
    LONG PAPERSCALEW;  // 1/100 percent
    LONG PAPERSCALEH;
    BYTE PUNCHMARK;
    struct NUPPARAM NUPPARAM;
    struct WMKINFO WMKINFO;
    BYTE CHARCOMPRESSION;
    BYTE RESOLUTIONBORDER;
    struct POSTERPRNTPARAM POSTERPRNTPARAM;
    struct CAPINFO CAPINFO;
    BYTE GRAYMODE;
    BYTE FILLGRAYOBJ;
    BYTE LINEGRAYOBJ;
    BYTE TEXTGRAYOBJ;
    BYTE IMAGEGRAYOBJ;
    SHORT GRAYVALUEDIFFLEVEL;
    BYTE FILLBLACKOVERPRINT;
    BYTE LINEBLACKOVERPRINT;
    BYTE TEXTBLACKOVERPRINT;
    BYTE IMAGEBLACKOVERPRINT;
    struct FONTPARAM FONTPARAM;
    BYTE BLACKTEXT;
    struct ICMPARAM ICMPARAM;
    COLORMODEPARAM COLORMODE;
    SHORT IMGTHRESHOLD;
    SHORT IMGSHRINK;
    BYTE CWACS;
    BYTE IMGACCENTPHOTO;
    BYTE MINLINEWIDTH;
    BYTE ENHANCEBOLD;
    BYTE REVERSAL;
    BYTE MIRROR;
    BYTE COLORSELECT;
    BYTE TWINCOLORMODE;
    BYTE SMOOTHING;
    BYTE DITHERING;
    BYTE FILLDITHEROBJ;
    BYTE LINEDITHEROBJ;
    BYTE TEXTDITHEROBJ;
    BYTE IMAGEDITHEROBJ;
    char DITHERFILE[260];
    BYTE TRAY;  // copies of the job selection, made by the job check
    BYTE PAPER;
    BYTE MEDIATYPE;
    BYTE ECONOMODE;
    BYTE IMAGECORRECTION;
    BYTE JAGGYCORRECTION;
    BYTE FILLECONOMODE;
    BYTE LINEECONOMODE;
    BYTE TEXTECONOMODE;
    BYTE IMAGEECONOMODE;
    BYTE ERRORDIFFUSION;
    BYTE PAPERFACE;
    BYTE IJMULTIPASSNUM;
    BYTE IJSCANTYPE;
    BYTE IJHEADGAMMAK;
    BYTE IJHEADGAMMAC;
    BYTE IJHEADGAMMAM;
    BYTE IJHEADGAMMAY;
    LONG duplexCopy;      // copy of DUPLEX, made by the job check
    LONG resolutionCopy;  // the destination resolution, made by the job check
    SHORT MARGINODD;      // read in dots; the job check converts them to thousandths of a mm
    SHORT MARGINEVEN;
    SHORT MARGINODDMM;  // 0.1 mm
    SHORT MARGINEVENMM;
    LONG MARGINODDMMGIVEN;
    LONG MARGINEVENMMGIVEN;
    BYTE OUTBIN;
    BYTE DRAWLINEBOLD;
    BYTE WHITEPAPERSUPPRESS;
    BYTE WHITEPAPERSUPPRESSMODE;
    SHORT SHIFTMARGINX;
    SHORT SHIFTMARGINY;
    BYTE CMMEMULATE;
    BYTE CHECKPAGEMONO;
    LONG IMGACCENTPHOTODYNAMICRANGEPARAM;
    BYTE ECONOMODEFILL;
    BYTE ECONOMODELINE;
    BYTE ECONOMODETEXT;
    BYTE ECONOMODEIMAGE;
    BYTE IMGMONOMODEMERGE;
    CAPPARAM captions[kQijlCaptionCount];
    BYTE PREVIEWPRINT;
    BYTE QUALITYMODE;
    BYTE PRINTMARKS;
    BYTE PRINTMARKSPAGE;
    SHORT CROPMARKSLENGTHMM;
    SHORT CREEPINGINNERMOST;
    SHORT CREEPINGOUTERMOST;
    BYTE DUPLEX;
    BYTE PAGESEPARATION;
    BYTE COLORSELECTTWIN;  // 1 when COLORSELECT was given as TWIN
    BYTE VAGUEJUDGMENT;
};

// The settings of one page; a page read starts from all zeros.
struct PAGEQIJL {
    BYTE APLPAGESIZE;
    BYTE APLPAGELAYOUT;
    BYTE outputOrientation;  // the orientation decision
    LONG SRCPAPERWIDTHDOT;
    LONG SRCPAPERLENGTHDOT;
    LONG SRCPAPERWIDTHMM;
    LONG SRCPAPERLENGTHMM;
    LONG SRCPRNXOFFSET;
    LONG SRCPRNYOFFSET;
    LONG SRCPAPERPRNWIDTHDOT;
    LONG SRCPAPERPRNLENGTHDOT;
    LONG pageWidth;  // output page in device dots
    LONG pageLength;
    LONG width;  // output page in 0.1 mm
    LONG length;
    LONG xOffset;  // device dots
    LONG yOffset;
    LONG printableWidth;
    LONG printableLength;
    LONG SRCRESOLUTIONH;
    LONG SRCRESOLUTIONW;
    LONG deviceResolutionV;  // copies of DSTRESOLUTIONH and DSTRESOLUTIONW
    LONG deviceResolutionH;
    LONG BITSPERDOT;  // copies of the job selection
    LONG BITSPERDOTV;
    LONG DEPTHPERDOTS;
    BYTE COLORMODE;
    BYTE IMAGEPRINT;
    CAPPARAM captions[kQijlCaptionCount];
    BYTE outputPaperSize;
    BYTE mixedDirRotation;  // the result for MIXEDDIRROTATION
    BYTE rotate;            // 1 when the page is rotated
    LONG PAGEORIGINX;       // device dots
    LONG PAGEORIGINY;
    LONG formPage;  // 1 for the page of a form overlay
    BYTE chapterFlag;
    CHAPTERPAGEENTRY* chapterEntry;
    BYTE feedOrientation;  // of the paper in the tray chosen
    LONG rotation;         // of the page on its sheet, degrees
    LONG horizontalScale;  // 1/100 percent, set at page start
    LONG verticalScale;
};

// The option record, read from the option file.
struct OPTIONQIJL {
    BYTE SAVEICDC;
    BYTE PASSTHROUGH;
    BYTE NOOPTIMIZE;
    LONG logSwitch;
    SHORT PHYSMEMRATIO;
    LONG DEBUGPARAM1;
    LONG DEBUGPARAM2;
    LONG DEBUGPARAM3;
    LONG DEBUGPARAM4;
    LONG BANDSIZE;
    BYTE NOFORMJIMON;
    LONG MODE1LIMIT;
    LONG QRPIRATIO;
};

// One paper source of the tray table (the spare byte is never set).
struct TRAYENTRY {
    BYTE spare;
    BYTE paperSize;
    BYTE orientation;
    BYTE mediaType;
    BYTE lockStatus;  // 1: locked, never chosen
};

// The tray table's entries, in order.
enum QijlTrayEntry {
    kQijlTrayFirst = 0,  // trays 1 to 10: entries 0 to 9
    kQijlLctFirst = 10,  // large-capacity trays 1 and 2
    kQijlManualEntry = 12,
    kQijlMultiEntry = 13,
    kQijlRollFirst = 14,  // rolls 1 to 4
    kQijlTrayEntries = 18
};

// The job selection and tray table the reader keeps of the texts it read.
struct PJLJOBSELECTION {
    TRAYENTRY trays[kQijlTrayEntries];
    BYTE TRAY;
    BYTE PAPER;
    BYTE MEDIATYPE;
    LONG DSTPAPERWIDTHDOT;
    LONG DSTPAPERLENGTHDOT;
    LONG DSTPAPERWIDTHMM;
    LONG DSTPAPERLENGTHMM;
    LONG DSTPRNXOFFSET;
    LONG DSTPRNYOFFSET;
    LONG DSTPAPERPRNWIDTHDOT;
    LONG DSTPAPERPRNLENGTHDOT;
    LONG DSTRESOLUTIONW;
    LONG DSTRESOLUTIONH;
    LONG DSTPAPERRESOLUTIONW;
    LONG DSTPAPERRESOLUTIONH;
    LONG BITSPERDOT;
    LONG BITSPERDOTV;
    LONG DEPTHPERDOTS;
    BYTE MIXEDDIRROTATION;
};

// The tray-table entry of a tray code: 1 to 10 trays, 14 and 15 the large-capacity trays, 13
// manual, 12 multi-purpose, 20 to 23 the rolls; -1 for any other code.
int PJL_TrayEntryOfCode(int trayCode);

// Defaults of fresh records.
void PJL_DefaultGlobalQijl(GLOBALQIJL* record);
void PJL_DefaultQijlData(QIJLDATA* record);
void PJL_DefaultPageQijl(PAGEQIJL* record);
void PJL_DefaultOptionQijl(OPTIONQIJL* record);
void PJL_DefaultCapParam(CAPPARAM* caption);
