// The value parsers whose values are decimal numbers: each stores the number into the field
// named after the variable, cut to the field's width.
#include <cstring>

#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

// Each parser here turns one decimal text value into one stored field. The macro writes the common
// shape: its arguments after the parser name become a static table pairing variable names with
// fields, and pjlParseNumber gets that table with its length, the variable and the value. pjlCount
// takes the length from the table, so a new variable needs only a new entry. Numbers need no word
// table, hence the unused keywords. Parsers with a side effect, a range or several targets are
// written out by hand below; in all of them 0 is success and -1 a refused value.
#define PJL_NUMBER_PARSER(parserName, ...)                                       \
    PJL_PARSER(parserName) {                                                     \
        (void)keywords;                                                          \
        static const PjlField fields[] = {__VA_ARGS__};                          \
        return pjlParseNumber(parser, fields, pjlCount(fields), variable, value); \
    }

// The quoted name is what the variable is matched by, and the second argument is where the number
// goes. The two are written separately, so renaming a member of WMKINFO must leave the string as
// it is, or jobs using that variable no longer find their entry.
PJL_NUMBER_PARSER(
    qijl_wmkvalue, PJL_D("WMKPAGESTART", WMKINFO.WMKPAGESTART),
    PJL_D("WMKPAGEEND", WMKINFO.WMKPAGEEND), PJL_D("WMKTHICKNESS", WMKINFO.WMKTHICKNESS),
    PJL_D("WMKFONTPOINT", WMKINFO.WMKFONTPOINT),
    PJL_D("WMKFONTCOLORRED", WMKINFO.WMKFONTCOLORRED),
    PJL_D("WMKFONTCOLORGREEN", WMKINFO.WMKFONTCOLORGREEN),
    PJL_D("WMKFONTCOLORBLUE", WMKINFO.WMKFONTCOLORBLUE),
    PJL_D("WMKBACKGROUNDCOLORRED", WMKINFO.WMKBACKGROUNDCOLORRED),
    PJL_D("WMKBACKGROUNDCOLORGREEN", WMKINFO.WMKBACKGROUNDCOLORGREEN),
    PJL_D("WMKBACKGROUNDCOLORBLUE", WMKINFO.WMKBACKGROUNDCOLORBLUE),
    PJL_D("WMKBACKGROUNDTHICKNESS", WMKINFO.WMKBACKGROUNDTHICKNESS),
    PJL_D("WMKLINEPITCH", WMKINFO.WMKLINEPITCH), PJL_D("WMKANGLE", WMKINFO.WMKANGLE),
    PJL_D("WMKIMAGESIZE", WMKINFO.WMKIMAGESIZE), PJL_D("WMKINITNUM", WMKINFO.WMKINITNUM),
    PJL_D("WMKSHIFTX", WMKINFO.WMKSHIFTX), PJL_D("WMKSHIFTY", WMKINFO.WMKSHIFTY))

PJL_NUMBER_PARSER(
    qijl_papergeometry, PJL_P("SRCPAPERLENGTHDOT", SRCPAPERLENGTHDOT),
    PJL_P("SRCPAPERWIDTHDOT", SRCPAPERWIDTHDOT), PJL_P("SRCPAPERLENGTHMM", SRCPAPERLENGTHMM),
    PJL_P("SRCPAPERWIDTHMM", SRCPAPERWIDTHMM),
    PJL_P("SRCPAPERPRNLENGTHDOT", SRCPAPERPRNLENGTHDOT),
    PJL_P("SRCPAPERPRNWIDTHDOT", SRCPAPERPRNWIDTHDOT), PJL_P("SRCPRNXOFFSET", SRCPRNXOFFSET),
    PJL_P("SRCPRNYOFFSET", SRCPRNYOFFSET), PJL_S("DSTPAPERLENGTHDOT", DSTPAPERLENGTHDOT),
    PJL_S("DSTPAPERWIDTHDOT", DSTPAPERWIDTHDOT), PJL_S("DSTPAPERLENGTHMM", DSTPAPERLENGTHMM),
    PJL_S("DSTPAPERWIDTHMM", DSTPAPERWIDTHMM),
    PJL_S("DSTPAPERPRNLENGTHDOT", DSTPAPERPRNLENGTHDOT),
    PJL_S("DSTPAPERPRNWIDTHDOT", DSTPAPERPRNWIDTHDOT), PJL_S("DSTPRNXOFFSET", DSTPRNXOFFSET),
    PJL_S("DSTPRNYOFFSET", DSTPRNYOFFSET), PJL_D("SHIFTMARGINX", SHIFTMARGINX),
    PJL_D("SHIFTMARGINY", SHIFTMARGINY))

PJL_NUMBER_PARSER(qijl_paperscale, PJL_D("PAPERSCALEW", PAPERSCALEW),
                  PJL_D("PAPERSCALEH", PAPERSCALEH))
PJL_NUMBER_PARSER(qijl_trimsideedgecut, PJL_G("TRIMSIDEEDGECUT", TRIMSIDEEDGECUT))
PJL_NUMBER_PARSER(qijl_posterstick, PJL_D("POSTERSTICKTAB", POSTERPRNTPARAM.POSTERSTICKTAB))
PJL_NUMBER_PARSER(qijl_optionvalue, PJL_O("BANDSIZE", BANDSIZE),
                  PJL_O("PHYSMEMRATIO", PHYSMEMRATIO), PJL_O("DEBUGPARAM1", DEBUGPARAM1),
                  PJL_O("DEBUGPARAM2", DEBUGPARAM2), PJL_O("DEBUGPARAM3", DEBUGPARAM3),
                  PJL_O("DEBUGPARAM4", DEBUGPARAM4), PJL_O("MODE1LIMIT", MODE1LIMIT),
                  PJL_O("QRPIRATIO", QRPIRATIO))
PJL_NUMBER_PARSER(qijl_formvalue, PJL_G("FORMPAGESTART", FORMPAGESTART),
                  PJL_G("FORMPAGEEND", FORMPAGEEND), PJL_G("FORMXOFFSET", FORMXOFFSET),
                  PJL_G("FORMYOFFSET", FORMYOFFSET))
PJL_NUMBER_PARSER(qijl_cropmarks, PJL_D("CROPMARKSLENGTHMM", CROPMARKSLENGTHMM))
PJL_NUMBER_PARSER(qijl_markingvalue, PJL_G("UCPPATTERNDENSITY", UCPPATTERNDENSITY),
                  PJL_G("DEVICECONTROLTYPE", DEVICECONTROLTYPE),
                  PJL_G("ERRORCORRECTIONLEVEL", ERRORCORRECTIONLEVEL))

PJL_PARSER(qijl_cutsize) {
    (void)keywords;
    // Written out instead of using PJL_NUMBER_PARSER because the call below passes one more
    // argument, for which the macro has no place.
    static const PjlField fields[] = {
        PJL_G("PERFECTBINDPAPERCUSTOMLENGTH", PERFECTBINDPAPERCUSTOMLENGTH),
        PJL_G("PERFECTBINDPAPERCUSTOMWIDTH", PERFECTBINDPAPERCUSTOMWIDTH),
        PJL_G("TRIPLECUTFINISHSIZECUSTOMLENGTH", TRIPLECUTFINISHSIZECUSTOMLENGTH),
        PJL_G("TRIPLECUTFINISHSIZECUSTOMWIDTH", TRIPLECUTFINISHSIZECUSTOMWIDTH),
        PJL_G("TOPCUT", TOPCUT), PJL_G("BOTTOMCUT", BOTTOMCUT), PJL_G("SIDEEDGECUT", SIDEEDGECUT),
        PJL_G("IMAGEVERTADJUSTMENT", IMAGEVERTADJUSTMENT),
        PJL_G("IMAGEHORIZADJUSTMENT", IMAGEHORIZADJUSTMENT),
        PJL_G("FINISHSIZEVERTADJUSTMENT", FINISHSIZEVERTADJUSTMENT),
        PJL_G("SINGLECUTFINISHSIZELENGTH", SINGLECUTFINISHSIZELENGTH)};
    // The explicit false sets this call apart: the other table parsers in these files leave that
    // argument out. Keep it when folding this parser into a shared form.
    return pjlParseNumber(parser, fields, pjlCount(fields), variable, value, false);
}

// COPIES and MEMORYSIZE each serve one variable and do not look at the name.
PJL_PARSER(qijl_copies) {
    (void)keywords;
    // The text is checked before it is converted, so a refused value is reported and COPIES keeps
    // what it held.
    if (!pjlIsNumber(value)) {
        pjlUnknownValue(parser, variable, value);
        return -1;
    }
    parser->global.COPIES = static_cast<DWORD>(pjlToNumber(value));
    return 0;
}

// Same steps as qijl_copies, but the target is a SHORT, so the number is narrowed on the way in.
PJL_PARSER(qijl_memorysize) {
    (void)keywords;
    if (!pjlIsNumber(value)) {
        pjlUnknownValue(parser, variable, value);
        return -1;
    }
    // Only the low 16 bits are kept: 65537 would be stored as 1.
    parser->global.MEMORYSIZE = static_cast<SHORT>(pjlToNumber(value));
    return 0;
}

// Besides storing the number, the two millimetre margins raise a flag telling that the job gave
// them. This lets a margin set explicitly to 0 be told from one that was not set.
PJL_PARSER(qijl_margin) {
    (void)keywords;
    static const PjlField fields[] = {
        PJL_D("MARGINODDMM", MARGINODDMM), PJL_D("MARGINEVENMM", MARGINEVENMM),
        PJL_D("MARGINODD", MARGINODD),     PJL_D("MARGINEVEN", MARGINEVEN),
        PJL_D("BOOKSHIFT", NUPPARAM.BOOKSHIFT),
        PJL_D("BOOKSHIFTMARGIN", NUPPARAM.BOOKSHIFTMARGIN),
        PJL_D("CREEPINGINNERMOST", CREEPINGINNERMOST),
        PJL_D("CREEPINGOUTERMOST", CREEPINGOUTERMOST)};
    // The result is held back rather than returned at once, because the flags below may be raised
    // only after the number was accepted. Raised earlier, they would mark a margin as given
    // although its value was refused.
    const int result = pjlParseNumber(parser, fields, pjlCount(fields), variable, value);
    // MARGINODD and MARGINEVEN are different variables from the MM ones; strcmp compares the whole
    // name, so they leave the flags alone.
    if (result == 0 && std::strcmp(variable, "MARGINODDMM") == 0)
        parser->data.MARGINODDMMGIVEN = 1;
    if (result == 0 && std::strcmp(variable, "MARGINEVENMM") == 0)
        parser->data.MARGINEVENMMGIVEN = 1;
    return result;
}

// BRUSHMAGNIFICATION takes only 1 to 32.
PJL_PARSER(qijl_devicevalue) {
    (void)keywords;
    static const PjlField fields[] = {PJL_G("QRPIVALUE", QRPIVALUE),
                                      PJL_G("CDCBITBLTVER", CDCBITBLTVER)};
    // BRUSHMAGNIFICATION stays out of the table because it has a range to check; every other name
    // takes the table path.
    if (std::strcmp(variable, "BRUSHMAGNIFICATION") != 0)
        return pjlParseNumber(parser, fields, pjlCount(fields), variable, value);
    if (!pjlIsNumber(value)) {
        pjlUnknownValue(parser, variable, value);
        return -1;
    }
    // Kept as a LONG until the range is checked. Cut to a BYTE first, 257 would become 1 and pass.
    const LONG magnification = pjlToNumber(value);
    // 0 and 33 are both refused, and the field keeps its earlier value.
    if (magnification < 1 || magnification > 32)
        return -1;
    parser->global.BRUSHMAGNIFICATION = static_cast<BYTE>(magnification);
    return 0;
}

namespace {

// A colour adjustment without an object word sets the member of every object kind.
struct AllObjects {
    const char* name;
    // A pointer to member lets one loop write whichever adjustment the row names, in any CPARAM.
    // It fits BYTE members only.
    BYTE CPARAM::*member;
};

// The M and C names of luminosity and contrast share one member, so when a job sends both, the
// later one wins.
const AllObjects kAllObjects[] = {
    {"MLUMINOSITY", &CPARAM::LUMIOBJ},   {"CLUMINOSITY", &CPARAM::LUMIOBJ},
    {"MCONTRAST", &CPARAM::CONTOBJ},     {"CCONTRAST", &CPARAM::CONTOBJ},
    {"SATURATION", &CPARAM::SATUOBJ},    {"COLORBALANCER", &CPARAM::CLBROBJ},
    {"COLORBALANCEG", &CPARAM::CLBGOBJ}, {"COLORBALANCEB", &CPARAM::CLBBOBJ}};

// Gives the six table entries of one object kind. #kind turns the argument into text that joins
// the suffix: PJL_CPARAM(TEXT, kQijlText) yields "TEXTLUMIOBJ" bound to
// COLORMODE.objects[kQijlText].LUMIOBJ, and so on. There is no comma after the last entry; the
// place of use supplies it.
#define PJL_CPARAM(kind, index)                                                  \
    PJL_D(#kind "LUMIOBJ", COLORMODE.objects[index].LUMIOBJ),                          \
        PJL_D(#kind "CONTOBJ", COLORMODE.objects[index].CONTOBJ),                      \
        PJL_D(#kind "SATUOBJ", COLORMODE.objects[index].SATUOBJ),                      \
        PJL_D(#kind "CLBROBJ", COLORMODE.objects[index].CLBROBJ),                      \
        PJL_D(#kind "CLBGOBJ", COLORMODE.objects[index].CLBGOBJ),                      \
        PJL_D(#kind "CLBBOBJ", COLORMODE.objects[index].CLBBOBJ)

}  // namespace

// Names that address all object kinds are tried first, the rest go to the table. "SATURATION" with
// "40" misses four rows of kAllObjects, matches the fifth and sets SATUOBJ to 40 in each object;
// "TEXTSATUOBJ" matches no row and changes the text object alone.
PJL_PARSER(qijl_numvalue) {
    (void)keywords;
    static const PjlField fields[] = {
        PJL_G("RESETMETHODPARAM", RESETMETHODPARAM),
        PJL_G("AUTHENTICATIONUSERNAMECHARSET", AUTHENTICATIONUSERNAMECHARSET),
        PJL_G("AUTHENTICATIONPASSWORDCHARSET", AUTHENTICATIONPASSWORDCHARSET),
        PJL_G("FORMNUMBER", FORMNUMBER), PJL_P("SRCRESOLUTIONH", SRCRESOLUTIONH),
        PJL_P("SRCRESOLUTIONW", SRCRESOLUTIONW), PJL_S("DSTRESOLUTIONH", DSTRESOLUTIONH),
        PJL_S("DSTRESOLUTIONW", DSTRESOLUTIONW),
        PJL_S("DSTPAPERRESOLUTIONH", DSTPAPERRESOLUTIONH),
        PJL_S("DSTPAPERRESOLUTIONW", DSTPAPERRESOLUTIONW), PJL_S("BITSPERDOT", BITSPERDOT),
        PJL_S("BITSPERDOTV", BITSPERDOTV), PJL_S("DEPTHPERDOTS", DEPTHPERDOTS),
        PJL_D("IMGACCENTPHOTODYNAMICRANGEPARAM", IMGACCENTPHOTODYNAMICRANGEPARAM),
        PJL_D("GRAYVALUEDIFFLEVEL", GRAYVALUEDIFFLEVEL), PJL_D("IMGTHRESHOLD", IMGTHRESHOLD),
        PJL_D("IMGSHRINK", IMGSHRINK), PJL_CPARAM(IMAGE, kQijlImage),
        PJL_CPARAM(TEXT, kQijlText), PJL_CPARAM(FILL, kQijlFill),
        PJL_CPARAM(LINE, kQijlLine), PJL_D("CTHICKNESS", COLORMODE.CTHICKNESS),
        PJL_D("MTHICKNESS", COLORMODE.MTHICKNESS), PJL_D("COLORTONE", COLORMODE.COLORTONE),
        PJL_D("MONOTONE", COLORMODE.MONOTONE), PJL_D("CWACS", CWACS),
        PJL_D("MINLINEWIDTH", MINLINEWIDTH), PJL_D("FILLECONOMODE", FILLECONOMODE),
        PJL_D("LINEECONOMODE", LINEECONOMODE), PJL_D("TEXTECONOMODE", TEXTECONOMODE),
        PJL_D("IMAGEECONOMODE", IMAGEECONOMODE)};
    for (const AllObjects& all : kAllObjects) {
        if (std::strcmp(variable, all.name) != 0)
            continue;
        // Checked before the loop over the objects, so a refused value changes none of them.
        if (!pjlIsNumber(value)) {
            pjlUnknownValue(parser, variable, value);
            return -1;
        }
        // Overwrites what single-object variables set before, so order in the job matters:
        // TEXTSATUOBJ after SATURATION refines it, before SATURATION it is lost. The cast keeps
        // the low 8 bits, so 300 is stored as 44.
        for (CPARAM& object : parser->data.COLORMODE.objects)
            object.*all.member = static_cast<BYTE>(pjlToNumber(value));
        return 0;
    }
    return pjlParseNumber(parser, fields, pjlCount(fields), variable, value);
}
