// The value parsers whose values are keywords: each stores the keyword's one-byte code into the
// field named after the variable.
#include <cstring>
#include <string>

#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

namespace {

// The paper sources of the tray table by the start of their variables' names and the entry
// their number 1 selects; a source without a number names one entry.
struct TraySource {
    // Start of the variable's name; the kind and, for a numbered source, the number follow it.
    const char* prefix;
    // Index in selection.trays. Number n selects firstEntry + n - 1, as the names count from 1.
    int firstEntry;
    int count;  // 0: no number behind the name
};

// The counts are the upper limits of the numbers accepted in names, so they must agree with the
// room each source has in selection.trays. With 10 for TRAY, "TRAYPAPER10" selects kQijlTrayFirst
// + 9 and "TRAYPAPER11" is refused.
const TraySource kTraySources[] = {{"TRAY", kQijlTrayFirst, 10},
                                   {"LCT", kQijlLctFirst, 2},
                                   {"MANUAL", kQijlManualEntry, 0},
                                   {"MULTI", kQijlMultiEntry, 0},
                                   {"ROLL", kQijlRollFirst, 4}};

// The tray-table entry of a source name, prefix then kind ("PAPER", "PAPERORIENT", ...) then
// its number, or -1.
int trayEntryOf(const char* name, const char* kind) {
    for (const TraySource& source : kTraySources) {
        // The kind is part of the stem, so the parsers for size, orientation, media and lock
        // status can share one search. "TRAYPAPERORIENT1" is not mistaken for kind "PAPER": what
        // is left behind that stem, "ORIENT1", is not a number.
        const std::string stem = std::string(source.prefix) + kind;
        if (source.count == 0) {
            // A source without a number needs the whole name to match; "MANUALPAPER1" finds
            // nothing.
            if (stem == name)
                return source.firstEntry;
            continue;
        }
        LONG n = 0;
        // "LCTPAPER2" gives kQijlLctFirst + 1. A number out of range ends the search with -1 at
        // once, as the stem has already settled the source. The lower limit also catches the bare
        // stem, which pjlNumberedName reports as 0.
        if (pjlNumberedName(name, stem.c_str(), &n))
            return n >= 1 && n <= source.count ? source.firstEntry + n - 1 : -1;
    }
    return -1;
}

// Stores the keyword's code into one byte field of a tray-table entry.
int parseTrayKeyword(PJLPARSER* parser, BYTE TRAYENTRY::*field, int entry, const char* name,
                     const char* value, const PJLKEYWORD* keywords) {
    // A name that selects no entry fails without a log line; only an unknown keyword is logged.
    // The test also keeps -1 from being used as an index below.
    if (entry < 0)
        return -1;
    ULONG_PTR code = 0;
    if (!pjlMatchKeyword(keywords, value, &code)) {
        pjlUnknownValue(parser, name, value);
        return -1;
    }
    // The member pointer picks which byte of the entry is written, so the four tray parsers share
    // this code.
    parser->selection.trays[entry].*field = static_cast<BYTE>(code);
    return 0;
}

}  // namespace

// Unknown values are logged here without a line end, as the last argument says. A name without a
// row in the table returns -1 and logs nothing.
PJL_PARSER(qijl_paperhandling) {
    static const PjlField fields[] = {PJL_G("IMAGEDIRECTION", IMAGEDIRECTION),
                                      PJL_D("OUTBIN", OUTBIN),
                                      PJL_G("AUTOTRAYCHANGE", AUTOTRAYCHANGE),
                                      PJL_G("JAMRECOVERY", JAMRECOVERY),
                                      PJL_D("WHITEPAPERSUPPRESS", WHITEPAPERSUPPRESS),
                                      PJL_D("WHITEPAPERSUPPRESSMODE", WHITEPAPERSUPPRESSMODE),
                                      PJL_D("PAPERFACE", PAPERFACE)};
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords, false);
}

PJL_PARSER(qijl_papersize) {
    static const PjlField fields[] = {PJL_P("APLPAGESIZE", APLPAGESIZE), PJL_S("PAPER", PAPER),
                                      PJL_G("BOOKLETPAPER", BOOKLETPAPER),
                                      PJL_G("PERFECTBINDPAPERSIZE", PERFECTBINDPAPERSIZE),
                                      PJL_G("TRIPLECUTFINISHSIZE", TRIPLECUTFINISHSIZE)};
    // Two families of names share this parser: fixed names with a field of their own, and tray
    // sources with a table entry. The fixed names must be looked up first, since pjlParseKeyword
    // would simply fail for a name such as "TRAYPAPER3".
    if (pjlFindField(fields, pjlCount(fields), variable))
        return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
    return parseTrayKeyword(parser, &TRAYENTRY::paperSize, trayEntryOf(variable, "PAPER"), variable,
                            value, keywords);
}

PJL_PARSER(qijl_paperorient) {
    static const PjlField fields[] = {PJL_P("APLPAGELAYOUT", APLPAGELAYOUT)};
    if (pjlFindField(fields, pjlCount(fields), variable))
        return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
    LONG roll = 0;
    // Only the form of the name is checked here, not the range. "ROLLPAPERORIENT2" sets the roll
    // number to 2 and then the orientation of the second roll entry; with a number above 4 the
    // roll number is still stored, while trayEntryOf refuses the entry.
    if (pjlNumberedName(variable, "ROLLPAPERORIENT", &roll))
        parser->global.ROLLPAPERNUMBER = roll;  // kept even when the keyword is unknown
    return parseTrayKeyword(parser, &TRAYENTRY::orientation, trayEntryOf(variable, "PAPERORIENT"),
                            variable, value, keywords);
}

// No fixed names here: a variable of this parser is a tray source with the kind LOCKSTATUS, such
// as "TRAYLOCKSTATUS1".
PJL_PARSER(qijl_lockstatus) {
    return parseTrayKeyword(parser, &TRAYENTRY::lockStatus, trayEntryOf(variable, "LOCKSTATUS"),
                            variable, value, keywords);
}

// Keyword, text and number parts: MEDIATYPE and the sources' media, MEDIAnNAME and
// MEDIAnNAMECHARSET.
PJL_PARSER(qijl_mediatype) {
    static const PjlField fields[] = {PJL_S("MEDIATYPE", MEDIATYPE),
                                      PJL_G("FRONTCOVERPRINTMEDIA", FRONTCOVERPRINTMEDIA),
                                      PJL_G("BACKCOVERPRINTMEDIA", BACKCOVERPRINTMEDIA),
                                      PJL_G("SLIPSHEETPRINTMEDIA", SLIPSHEETPRINTMEDIA)};
    // MEDIATYPE begins with the same letters as the numbered media names but is a fixed name, and
    // is settled here before those are tried.
    if (pjlFindField(fields, pjlCount(fields), variable))
        return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
    LONG slot = 0;
    // Slots count from 1 in the name and from 0 in mediaNames, so "MEDIA3NAMECHARSET" writes
    // mediaNames[2]. A slot out of range or a value that is no number fails without a log line.
    if (pjlNumberedNameWithSuffix(variable, "MEDIA", "NAMECHARSET", &slot)) {
        if (slot < 1 || slot > kQijlMediaNameCount || !pjlIsNumber(value))
            return -1;
        parser->global.mediaNames[slot - 1].MEDIANAMECHARSET = pjlToNumber(value);
        return 0;
    }
    // The name text shares its slot with the character set above, and the two lines may come in
    // either order, as neither touches the other's member.
    if (pjlNumberedNameWithSuffix(variable, "MEDIA", "NAME", &slot)) {
        if (slot < 1 || slot > kQijlMediaNameCount)
            return -1;
        // The text is stored as written, with no keyword list. A copy that reports failure is
        // logged as an exception and fails the line.
        if (!qijl_strcpy(parser->global.mediaNames[slot - 1].MEDIANAME, 255, value)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return -1;
        }
        return 0;
    }
    // What is left can only be a source's media, such as "TRAYPAPERMEDIA1"; other names get -1
    // from trayEntryOf.
    return parseTrayKeyword(parser, &TRAYENTRY::mediaType, trayEntryOf(variable, "PAPERMEDIA"),
                            variable, value, keywords);
}

// These choose a source by keyword for the job, the covers and the sheets; what a source holds is
// set by the tray-table parsers above.
PJL_PARSER(qijl_tray) {
    static const PjlField fields[] = {PJL_S("TRAY", TRAY),
                                      PJL_G("FRONTCOVERPRINTTRAY", FRONTCOVERPRINTTRAY),
                                      PJL_G("BACKCOVERPRINTTRAY", BACKCOVERPRINTTRAY),
                                      PJL_G("SLIPSHEETPRINTTRAY", SLIPSHEETPRINTTRAY),
                                      PJL_G("PERFECTBINDPAPERTRAY", PERFECTBINDPAPERTRAY)};
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
}

PJL_PARSER(qijl_paperfeed) {
    static const PjlField fields[] = {PJL_R("DEFAULTPAPERFEED", DEFAULTPAPERFEED),
                                      PJL_R("DEFAULTMULTITRAYFEED", DEFAULTMULTITRAYFEED),
                                      PJL_R("DEFAULTMANUALTRAYFEED", DEFAULTMANUALTRAYFEED),
                                      PJL_R("FORCEFEED", FORCEFEED)};
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
}

PJL_PARSER(qijl_rotationenable) {
    static const PjlField fields[] = {PJL_G("ROTATIONENABLE", ROTATIONENABLE)};
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
}

PJL_PARSER(qijl_mixeddirrotation) {
    static const PjlField fields[] = {PJL_S("MIXEDDIRROTATION", MIXEDDIRROTATION)};
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
}

PJL_PARSER(qijl_binding) {
    static const PjlField fields[] = {PJL_G("BINDING", BINDING),
                                      PJL_G("SIMPLEXBINDING", SIMPLEXBINDING)};
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
}

PJL_PARSER(qijl_jobswitch) {
    // A switch that needs nothing beyond one keyword and one byte is served by a row here. A name
    // sent to this parser without a row fails with -1 and no log line, so a new variable needs its
    // row here as well as its entry in the variable table.
    static const PjlField fields[] = {PJL_D("PREVIEWPRINT", PREVIEWPRINT),
                                      PJL_D("CMMEMULATE", CMMEMULATE),
                                      PJL_D("PAGESEPARATION", PAGESEPARATION),
                                      PJL_D("DUPLEX", DUPLEX),
                                      PJL_D("CHARCOMPRESSION", CHARCOMPRESSION),
                                      PJL_D("RESOLUTIONBORDER", RESOLUTIONBORDER),
                                      PJL_D("PUNCHMARK", PUNCHMARK),
                                      PJL_D("IMGMONOMODEMERGE", IMGMONOMODEMERGE),
                                      PJL_P("IMAGEPRINT", IMAGEPRINT),
                                      PJL_G("SECUREPRINT", SECUREPRINT),
                                      PJL_G("PROOFPRINT", PROOFPRINT),
                                      PJL_G("LOCALSTORAGEPRINT", LOCALSTORAGEPRINT),
                                      PJL_G("FILEMERGEPRINT", FILEMERGEPRINT),
                                      PJL_G("APICAPTUREPRINT", APICAPTUREPRINT),
                                      PJL_G("RESETMETHOD", RESETMETHOD),
                                      PJL_G("JOBBINDER", JOBBINDER),
                                      PJL_G("LOGGING", LOGGING),
                                      PJL_G("QIVSMODE", QIVSMODE),
                                      PJL_G("CDCCOORD", CDCCOORD),
                                      PJL_G("IMGCOMPMODE", IMGCOMPMODE),
                                      PJL_G("IMGARTIFICIAL", IMGARTIFICIAL),
                                      PJL_G("PAUSEDJOB", PAUSEDJOB),
                                      PJL_G("SAVEMODE", SAVEMODE),
                                      PJL_G("ACCESSMODE", ACCESSMODE),
                                      PJL_G("FORMJOB", FORMJOB),
                                      PJL_G("REUSABLESTOREDJOB", REUSABLESTOREDJOB),
                                      PJL_G("PAGEPOSADJUST", PAGEPOSADJUST),
                                      PJL_G("NUPLAYOUT", NUPLAYOUT),
                                      PJL_G("BOOKLAYOUT", BOOKLAYOUT),
                                      PJL_G("PRNOFFSET", PRNOFFSET),
                                      PJL_G("ORDERLY", ORDERLY),
                                      PJL_G("DUPLEXORDERLY", DUPLEXORDERLY),
                                      PJL_G("EMUCHANGEAFTER", EMUCHANGEAFTER),
                                      PJL_G("DUPLEXSTARTPAGE", DUPLEXSTARTPAGE),
                                      PJL_G("DUPLEXMANFEEDER", DUPLEXMANFEEDER),
                                      PJL_G("MEMORYUSAGE", MEMORYUSAGE),
                                      PJL_G("PRINTERTYPE", PRINTERTYPE),
                                      PJL_G("REMOTEPRINT", REMOTEPRINT),
                                      PJL_G("TABPOSITION", TABPOSITION),
                                      PJL_G("TABSTOCKSHIFTPRINT", TABSTOCKSHIFTPRINT),
                                      PJL_G("PRINTERSTAMP", PRINTERSTAMP),
                                      PJL_G("JIMONCDCFORM", JIMONCDCFORM),
                                      PJL_G("SCANLINERULE", SCANLINERULE),
                                      PJL_G("DRAWPRIMITIVELINE", DRAWPRIMITIVELINE),
                                      PJL_G("DRAWLINEBLACK", DRAWLINEBLACK),
                                      PJL_G("DRAWFILLBLACK", DRAWFILLBLACK),
                                      PJL_G("DRAWBRUSHMETHOD", DRAWBRUSHMETHOD),
                                      PJL_G("DUP1PFEED", DUP1PFEED),
                                      PJL_G("CHARCOMPRESSIONENABLE", CHARCOMPRESSIONENABLE),
                                      PJL_G("ENHANCEBOLDENABLE", ENHANCEBOLDENABLE),
                                      PJL_G("ICMPROCESSOR", ICMPROCESSOR),
                                      PJL_G("CHARPROCESSSPEC", CHARPROCESSSPEC)};
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
}

PJL_PARSER(qijl_scaletype) {
    static const PjlField fields[] = {PJL_D("SCALETYPE", SCALETYPE)};
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
}

PJL_PARSER(qijl_paperscalemode) {
    static const PjlField fields[] = {PJL_D("PAPERSCALEMODE", PAPERSCALEMODE)};
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
}

// Makes a whole parser from its name and its field rows; the rows come as variadic arguments
// because their number differs. The body uses the parameter names that PJL_PARSER brings in.
// Despite the macro's name the rows may point into other records too, as those of qijl_printmarks
// do.
#define PJL_GLOBAL_KEYWORD_PARSER(parserName, ...)                                           \
    PJL_PARSER(parserName) {                                                                 \
        static const PjlField fields[] = {__VA_ARGS__};                                      \
        return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords); \
    }

// The parsers made this way have no rule beyond their rows. A variable that also takes numbers or
// text, or that writes more than one field, needs a parser written out in full, like qijl_nup or
// qijl_sheet.
PJL_GLOBAL_KEYWORD_PARSER(qijl_collate, PJL_G("COLLATE", COLLATE))
PJL_GLOBAL_KEYWORD_PARSER(qijl_punch, PJL_G("PUNCH", PUNCH), PJL_G("PUNCHHOLE", PUNCHHOLE))
PJL_GLOBAL_KEYWORD_PARSER(qijl_staple, PJL_G("STAPLE", STAPLE),
                          PJL_G("STAPLEDIRECTION", STAPLEDIRECTION))
PJL_GLOBAL_KEYWORD_PARSER(qijl_perfectbind, PJL_G("PERFECTBIND", PERFECTBIND))
PJL_GLOBAL_KEYWORD_PARSER(qijl_perfectbindcovertray,
                          PJL_G("PERFECTBINDCOVERTRAY", PERFECTBINDCOVERTRAY))
PJL_GLOBAL_KEYWORD_PARSER(qijl_trimmode, PJL_G("TRIMMODE", TRIMMODE))
PJL_GLOBAL_KEYWORD_PARSER(qijl_ringbindmode, PJL_G("RINGBINDMODE", RINGBINDMODE))
PJL_GLOBAL_KEYWORD_PARSER(qijl_bindposition, PJL_G("BINDPOSITION", BINDPOSITION))
PJL_GLOBAL_KEYWORD_PARSER(qijl_trimtrimmode, PJL_G("TRIMTRIMMODE", TRIMTRIMMODE))
PJL_GLOBAL_KEYWORD_PARSER(qijl_formmode, PJL_G("FORMOVERLAY", FORMOVERLAY),
                          PJL_G("SAVEFORMDATA", SAVEFORMDATA), PJL_G("SAVEFORMPAGE", SAVEFORMPAGE),
                          PJL_G("FORMORDER", FORMORDER), PJL_G("FORMPAGE", FORMPAGE),
                          PJL_G("FORMALG", FORMALG), PJL_G("FORMFITNESS", FORMFITNESS))
PJL_GLOBAL_KEYWORD_PARSER(qijl_marking, PJL_G("MARKINGTYPE", MARKINGTYPE),
                          PJL_G("PATTERNADDITIONSTATUS", PATTERNADDITIONSTATUS),
                          PJL_G("UCPPATTERN", UCPPATTERN), PJL_G("COPYGUARD", COPYGUARD),
                          PJL_G("COPYGUARDEX", COPYGUARDEX), PJL_G("SECURITYTRACE", SECURITYTRACE),
                          PJL_G("PATTERNAREA", PATTERNAREA),
                          PJL_G("UCPPATTERNCOLOR", UCPPATTERNCOLOR),
                          PJL_G("UCPFGEFFECT", UCPFGEFFECT), PJL_G("UCPBGEFFECT", UCPBGEFFECT),
                          PJL_G("UCPMASKTYPE", UCPMASKTYPE), PJL_G("TRACEINFO", TRACEINFO),
                          PJL_G("EMBEDMODE", EMBEDMODE), PJL_G("PATTERNDENSITY", PATTERNDENSITY),
                          PJL_G("REFRESHCOPY", REFRESHCOPY),
                          PJL_G("EMBEDDINGPOSITION", EMBEDDINGPOSITION),
                          PJL_G("EMBEDDINGBARCODEFORMAT", EMBEDDINGBARCODEFORMAT))
PJL_GLOBAL_KEYWORD_PARSER(qijl_printmarks, PJL_D("PRINTMARKS", PRINTMARKS),
                          PJL_D("PRINTMARKSPAGE", PRINTMARKSPAGE))
PJL_GLOBAL_KEYWORD_PARSER(
    qijl_wmkmode, PJL_D("WATERMARK", WMKINFO.WATERMARK), PJL_D("WMKPAGE", WMKINFO.WMKPAGE),
    PJL_D("WMKALG", WMKINFO.WMKALG), PJL_D("WMKORDER", WMKINFO.WMKORDER),
    PJL_D("WMKKIND", WMKINFO.WMKKIND), PJL_D("WMKFONTSTYLE", WMKINFO.WMKFONTSTYLE),
    PJL_D("WMKFONTPATTERN", WMKINFO.WMKFONTPATTERN), PJL_D("WMKBACKGROUND", WMKINFO.WMKBACKGROUND),
    PJL_D("WMKMASKPATTERN", WMKINFO.WMKMASKPATTERN), PJL_D("WMKEFFECT", WMKINFO.WMKEFFECT),
    PJL_D("WMKPOSITION", WMKINFO.WMKPOSITION), PJL_D("WMKTILEROTATE", WMKINFO.WMKTILEROTATE),
    PJL_D("WMKTEXT", WMKINFO.WMKTEXT))

// SPEEDP values of NUP go to SPEEDPNUP instead of NUP.
PJL_PARSER(qijl_nup) {
    static const PjlField fields[] = {
        PJL_D("NUP", NUPPARAM.NUP), PJL_D("NUPENCLOSURE", NUPPARAM.NUPENCLOSURE),
        PJL_D("NUPENCTYPE", NUPPARAM.NUPENCTYPE), PJL_G("BOOKLET", BOOKLET)};
    // The same variable name with another target, so that the shared keyword parser can be used
    // for both kinds of value.
    static const PjlField speedp[] = {PJL_G("NUP", SPEEDPNUP)};
    // Only the first six characters decide the target; the whole value must still match a keyword.
    // NUP keeps its earlier value when a SPEEDP value arrives, and SPEEDPNUP keeps its own when
    // another value does, so after two such lines both fields can be set.
    if (std::strcmp(variable, "NUP") == 0 && std::strncmp(value, "SPEEDP", 6) == 0)
        return pjlParseKeyword(parser, speedp, pjlCount(speedp), variable, value, keywords);
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
}

// The one keyword stored in 32 bits.
PJL_PARSER(qijl_posterprint) {
    // There is no field table to refuse a wrong name, so the name is checked by hand.
    if (std::strcmp(variable, "POSTERPRINT") != 0)
        return -1;
    ULONG_PTR code = 0;
    if (!pjlMatchKeyword(keywords, value, &code)) {
        pjlUnknownValue(parser, variable, value);
        return -1;
    }
    // Written directly because pjlParseKeyword would keep only the low byte of the code: 256 would
    // be stored as 0.
    parser->data.POSTERPRNTPARAM.POSTERPRINT = static_cast<LONG>(code);
    return 0;
}

PJL_PARSER(qijl_sheet) {
    static const PjlField fields[] = {
        PJL_G("FRONTCOVERPRINT", FRONTCOVERPRINT), PJL_G("BACKCOVERPRINT", BACKCOVERPRINT),
        PJL_G("SLIPSHEETPRINT", SLIPSHEETPRINT), PJL_G("SEPARATIONSHEETMODE", SEPARATIONSHEETMODE)};
    // The one number among keyword variables, so it is handled before the table. A value that is
    // no number fails without a log line.
    if (std::strcmp(variable, "SEPARATIONSHEETCYCLE") == 0) {
        if (!pjlIsNumber(value))
            return -1;
        parser->global.SEPARATIONSHEETCYCLE = pjlToNumber(value);
        return 0;
    }
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
}

// Variables that set one field of every object kind at once.
namespace {

// The member pointer lets ICMMETHOD and QCMM share the loop. Each call overwrites what was set for
// single object kinds before.
template <typename Member>
void setEveryIcm(PJLPARSER* parser, Member ICM::*member, BYTE code) {
    for (ICM& icm : parser->data.ICMPARAM.objects)
        icm.*member = code;
}

}  // namespace

PJL_PARSER(qijl_colorlist) {
    // The per-object names, such as IMAGEICMMETHOD and TEXTICMMETHOD, are plain rows that each
    // reach one element of the objects array. The variables that write several fields are left out
    // and handled below.
    static const PjlField fields[] = {
        PJL_P("COLORMODE", COLORMODE),
        PJL_D("GRAYMODE", GRAYMODE),
        PJL_D("FILLGRAYOBJ", FILLGRAYOBJ),
        PJL_D("LINEGRAYOBJ", LINEGRAYOBJ),
        PJL_D("TEXTGRAYOBJ", TEXTGRAYOBJ),
        PJL_D("IMAGEGRAYOBJ", IMAGEGRAYOBJ),
        PJL_D("FILLBLACKOVERPRINT", FILLBLACKOVERPRINT),
        PJL_D("LINEBLACKOVERPRINT", LINEBLACKOVERPRINT),
        PJL_D("TEXTBLACKOVERPRINT", TEXTBLACKOVERPRINT),
        PJL_D("IMAGEBLACKOVERPRINT", IMAGEBLACKOVERPRINT),
        PJL_D("TTFONTMODE", FONTPARAM.TTFONTMODE),
        PJL_D("BLACKTEXT", BLACKTEXT),
        PJL_D("DRAWLINEBOLD", DRAWLINEBOLD),
        PJL_D("ICM20", ICMPARAM.ICM20),
        PJL_D("IMAGEICMMETHOD", ICMPARAM.objects[kQijlImage].ICMMETHOD),
        PJL_D("TEXTICMMETHOD", ICMPARAM.objects[kQijlText].ICMMETHOD),
        PJL_D("FILLICMMETHOD", ICMPARAM.objects[kQijlFill].ICMMETHOD),
        PJL_D("LINEICMMETHOD", ICMPARAM.objects[kQijlLine].ICMMETHOD),
        PJL_D("IMAGECMMOBJ", ICMPARAM.objects[kQijlImage].CMMOBJ),
        PJL_D("TEXTCMMOBJ", ICMPARAM.objects[kQijlText].CMMOBJ),
        PJL_D("FILLCMMOBJ", ICMPARAM.objects[kQijlFill].CMMOBJ),
        PJL_D("LINECMMOBJ", ICMPARAM.objects[kQijlLine].CMMOBJ),
        PJL_D("IMAGECMMINTERPOLATE", ICMPARAM.objects[kQijlImage].CMMINTERPOLATE),
        PJL_D("TEXTCMMINTERPOLATE", ICMPARAM.objects[kQijlText].CMMINTERPOLATE),
        PJL_D("FILLCMMINTERPOLATE", ICMPARAM.objects[kQijlFill].CMMINTERPOLATE),
        PJL_D("LINECMMINTERPOLATE", ICMPARAM.objects[kQijlLine].CMMINTERPOLATE),
        PJL_D("REVERSAL", REVERSAL),
        PJL_D("MIRROR", MIRROR),
        PJL_D("ECONOMODE", ECONOMODE),
        PJL_D("PLANESELECTK", COLORMODE.PLANESELECTK),
        PJL_D("PLANESELECTC", COLORMODE.PLANESELECTC),
        PJL_D("PLANESELECTM", COLORMODE.PLANESELECTM),
        PJL_D("PLANESELECTY", COLORMODE.PLANESELECTY),
        PJL_D("SMOOTHING", SMOOTHING),
        PJL_D("DITHERING", DITHERING),
        PJL_D("FILLDITHEROBJ", FILLDITHEROBJ),
        PJL_D("LINEDITHEROBJ", LINEDITHEROBJ),
        PJL_D("TEXTDITHEROBJ", TEXTDITHEROBJ),
        PJL_D("IMAGEDITHEROBJ", IMAGEDITHEROBJ),
        PJL_D("IMGACCENTPHOTO", IMGACCENTPHOTO),
        PJL_D("ENHANCEBOLD", ENHANCEBOLD),
        PJL_D("CHECKPAGEMONO", CHECKPAGEMONO),
        PJL_D("TWINCOLORMODE", TWINCOLORMODE),
        PJL_D("VAGUEJUDGMENT", VAGUEJUDGMENT),
        PJL_D("IMAGECORRECTION", IMAGECORRECTION),
        PJL_D("ECONOMODEFILL", ECONOMODEFILL),
        PJL_D("ECONOMODELINE", ECONOMODELINE),
        PJL_D("ECONOMODETEXT", ECONOMODETEXT),
        PJL_D("ECONOMODEIMAGE", ECONOMODEIMAGE),
        PJL_D("QUALITYMODE", QUALITYMODE),
        PJL_D("ERRORDIFFUSION", ERRORDIFFUSION)};
    // These three names write more than one field, which a table row cannot express. ICMMETHOD and
    // QCMM set one member for all object kinds, so the order of lines matters: IMAGEICMMETHOD
    // after ICMMETHOD changes the image kind alone, while before it the setting is overwritten.
    const bool allIcm = std::strcmp(variable, "ICMMETHOD") == 0;
    const bool allCmm = std::strcmp(variable, "QCMM") == 0;
    const bool select = std::strcmp(variable, "COLORSELECT") == 0;
    if (!allIcm && !allCmm && !select)
        return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
    ULONG_PTR code = 0;
    // The match is made once for all three, before anything is written, so an unknown value leaves
    // every field as it was.
    if (!pjlMatchKeyword(keywords, value, &code)) {
        pjlUnknownValue(parser, variable, value);
        return -1;
    }
    if (allIcm) {
        setEveryIcm(parser, &ICM::ICMMETHOD, static_cast<BYTE>(code));
    } else if (allCmm) {
        setEveryIcm(parser, &ICM::CMMOBJ, static_cast<BYTE>(code));
    } else {
        // Code 3 gives COLORSELECT 1 and COLORSELECTTWIN 1; code 1 gives 1 and 2; code 2 gives 2
        // and 2.
        const bool twin = code == 3;  // TWIN prints as COLOR with the twin mark
        parser->data.COLORSELECT = twin ? 1 : static_cast<BYTE>(code);
        // Written for the other codes too, so that a later line without TWIN takes back the mark
        // of an earlier one.
        parser->data.COLORSELECTTWIN = twin ? 1 : 2;
    }
    return 0;
}

PJL_PARSER(qijl_optionswitch) {
    static const PjlField fields[] = {
        PJL_O("SAVEICDC", SAVEICDC), PJL_O("PASSTHROUGH", PASSTHROUGH),
        PJL_O("NOOPTIMIZE", NOOPTIMIZE), PJL_O("NOFORMJIMON", NOFORMJIMON)};
    return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
}

// The chapter variables: keywords for the switch, trays, duplex, media and kinds; numbers for
// the page numbers, starts and ends.
PJL_PARSER(qijl_chapter) {
    // The switch itself has no number and is matched whole; the names below share its first
    // letters but go on.
    if (std::strcmp(variable, "CHAPTERPRINT") == 0) {
        static const PjlField fields[] = {PJL_G("CHAPTERPRINT", CHAPTERPRINT)};
        return pjlParseKeyword(parser, fields, pjlCount(fields), variable, value, keywords);
    }
    // One numbered family: its stem and the highest number it takes. The place in the table below
    // also decides where the value goes, so adding or moving a stem means changing the tests on i
    // further down.
    struct Stem {
        const char* stem;
        int limit;
    };
    // Longer stems first, so that CHAPTERPAGESTARTn is not taken for CHAPTERPAGE.
    static const Stem stems[] = {{"CHAPTERPRINTTRAY", 8},  {"CHAPTERPRINTDUPLEX", 8},
                                 {"CHAPTERPRINTMEDIA", 8}, {"CHAPTERPAGENUMBER", 100},
                                 {"CHAPTERPAGETRAY", 100}, {"CHAPTERPAGESTART", 100},
                                 {"CHAPTERPAGEEND", 100},  {"CHAPTERPAGE", 100}};
    for (size_t i = 0; i < pjlCount(stems); ++i) {
        LONG n = 0;
        const size_t stemLength = std::strlen(stems[i].stem);
        if (std::strncmp(variable, stems[i].stem, stemLength) != 0)
            continue;
        // The letters match but what follows is not a number. "CHAPTERPAGETRAYX" fails at
        // CHAPTERPAGETRAY, is tried again at CHAPTERPAGE, where "TRAYX" is no number either, and
        // ends with -1.
        if (!pjlNumberedName(variable, stems[i].stem, &n)) {
            if (i + 1 < pjlCount(stems))
                continue;  // another stem may still serve the name
            return -1;
        }
        // Guards the indexes below. It also refuses a bare stem, which pjlNumberedName reports as
        // number 0.
        if (n < 1 || n > stems[i].limit)
            return -1;
        GLOBALQIJL& g = parser->global;
        // Bound for each stem, though the first three do not use it; their limit of 8 keeps the
        // index well within the 100 page entries that the other stems can reach.
        CHAPTERPAGEENTRY& entry = g.chapterPages[n - 1];
        // Leaves indexes 3, 5 and 6: NUMBER, START and END. "CHAPTERPAGEEND12" with the value 40
        // has i = 6 and n = 12 and sets chapterPages[11].CHAPTERPAGEEND to 40.
        if (i >= 3 && i != 4 && i != 7) {  // the numbers
            if (!pjlIsNumber(value)) {
                pjlUnknownValue(parser, variable, value);
                return -1;
            }
            // The fields are 16 bits wide, so larger numbers wrap: 40000 is stored as -25536.
            const SHORT number = static_cast<SHORT>(pjlToNumber(value));
            if (i == 3)
                entry.CHAPTERPAGENUMBER = number;
            else if (i == 5)
                entry.CHAPTERPAGESTART = number;
            else
                entry.CHAPTERPAGEEND = number;
            return 0;
        }
        // Indexes 0, 1, 2, 4 and 7 come here and take a keyword. The target is chosen only after
        // the match, so an unknown value changes nothing.
        ULONG_PTR code = 0;
        if (!pjlMatchKeyword(keywords, value, &code)) {
            pjlUnknownValue(parser, variable, value);
            return -1;
        }
        // The print stems write arrays of single bytes and the page stems a member of the page
        // entry: "CHAPTERPRINTTRAY3" goes to CHAPTERPRINTTRAY[2], "CHAPTERPAGETRAY3" to
        // chapterPages[2].CHAPTERPAGETRAY.
        BYTE* target = i == 0   ? &g.CHAPTERPRINTTRAY[n - 1]
                       : i == 1 ? &g.CHAPTERPRINTDUPLEX[n - 1]
                       : i == 2 ? &g.CHAPTERPRINTMEDIA[n - 1]
                       : i == 4 ? &entry.CHAPTERPAGETRAY
                                : &entry.CHAPTERPAGE;
        *target = static_cast<BYTE>(code);
        return 0;
    }
    // Reached when no stem fits the start of the name; nothing is logged.
    return -1;
}

PJL_PARSER(qijl_inkjet) {
    // Keywords and numbers are kept in separate tables because they are stored differently: a
    // keyword's code goes in as one byte, a number in the width of its field.
    static const PjlField words[] = {
        PJL_D("IJSCANTYPE", IJSCANTYPE), PJL_G("PAPERFEEDADJUST", PAPERFEEDADJUST),
        PJL_G("PAPERERRORCHECK", PAPERERRORCHECK), PJL_G("IJPAGESPOOL", IJPAGESPOOL)};
    static const PjlField numbers[] = {
        PJL_D("IJMULTIPASSNUM", IJMULTIPASSNUM), PJL_D("IJHEADGAMMAK", IJHEADGAMMAK),
        PJL_D("IJHEADGAMMAC", IJHEADGAMMAC),     PJL_D("IJHEADGAMMAM", IJHEADGAMMAM),
        PJL_D("IJHEADGAMMAY", IJHEADGAMMAY),     PJL_G("DRYINKTIMER", DRYINKTIMER)};
    // The table that holds the name decides how the value is read, so a name must stand in only
    // one of them. A name found in neither falls through to the keyword parser, which returns -1.
    if (pjlFindField(numbers, pjlCount(numbers), variable))
        return pjlParseNumber(parser, numbers, pjlCount(numbers), variable, value);
    return pjlParseKeyword(parser, words, pjlCount(words), variable, value, keywords);
}

PJL_PARSER(qijl_fold) {
    static const PjlField words[] = {PJL_G("FOLD", FOLD), PJL_G("EDGEFOLD", EDGEFOLD),
                                     PJL_G("FOLDOPENSIDE", FOLDOPENSIDE),
                                     PJL_G("PILINGFOLD", PILINGFOLD), PJL_G("STAMP", STAMP)};
    // The width is kept as text and not converted or checked here. The copy is bounded by the size
    // of the field, and one that reports failure is logged and fails the line.
    if (std::strcmp(variable, "FOLDWIDTH") == 0) {
        if (!qijl_strcpy(parser->global.FOLDWIDTH, sizeof parser->global.FOLDWIDTH, value)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return -1;
        }
        return 0;
    }
    // The remaining names take keywords; an unknown name gives -1 without a log line, an unknown
    // value gives -1 with one.
    return pjlParseKeyword(parser, words, pjlCount(words), variable, value, keywords);
}
