// The value parsers whose values are texts, paths and lists, and the one that ignores its
// value.
#include <cstring>

#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

namespace {

// Stores a text with the copy rule; a refusal is reported under the parser's own name.
int storeText(char* target, size_t capacity, const char* value, const char* parserName) {
    if (qijl_strcpy(target, capacity, value))
        return 0;
    POSTLOG_Exception(parserName, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    return -1;
}

#define PJL_TEXT(name, path) PJL_G(name, path)

// The texts of the job information, in the order the names are compared.
const PjlField kJobTexts[] = {
    PJL_TEXT("USERID", USERID), PJL_TEXT("OWNERID", OWNERID), PJL_TEXT("JOBID", JOBID),
    PJL_TEXT("JOBPASSWORD", JOBPASSWORD), PJL_TEXT("JOBPASSWORD2", JOBPASSWORD2),
    PJL_TEXT("JOBPASSWORD3", JOBPASSWORD3), PJL_TEXT("JOBPASSWORD4", JOBPASSWORD4),
    PJL_TEXT("TIME", TIME), PJL_TEXT("MERGEFILEPATH", MERGEFILEPATH),
    PJL_TEXT("MERGEFILENAME", MERGEFILENAME), PJL_TEXT("USERCODE", USERCODE),
    PJL_TEXT("BILLINGCODE", BILLINGCODE), PJL_TEXT("TRACKID", TRACKID),
    PJL_TEXT("JOBNAME", JOBNAME), PJL_TEXT("HOSTPRINTERNAME", HOSTPRINTERNAME),
    PJL_TEXT("QIVSDRIVERNAME", QIVSDRIVERNAME), PJL_TEXT("QIVSININAME", QIVSININAME),
    PJL_TEXT("APLNAME", APLNAME), PJL_TEXT("ICDCVER", ICDCVER), PJL_TEXT("IQIJLVER", IQIJLVER),
    PJL_TEXT("MACHINEID", MACHINEID), PJL_TEXT("DATE", DATE), PJL_TEXT("TELNO", TELNO),
    PJL_TEXT("TELLINE", TELLINE), PJL_TEXT("QIVSVER", QIVSVER),
    PJL_TEXT("DRIVERFILENAME", DRIVERFILENAME), PJL_TEXT("LOGFILENAME", LOGFILENAME),
    PJL_TEXT("HOSTCHARSET", HOSTCHARSET), PJL_TEXT("DISPCHARSET", DISPCHARSET),
    PJL_TEXT("OTHER", OTHER), PJL_TEXT("FORMFILENAME", FORMFILENAME),
    PJL_TEXT("IJDEPENDSFILENAME", IJDEPENDSFILENAME),
    // The two authentication texts take one character less than their buffers.
    {"AUTHENTICATIONUSERNAME", kPjlGlobal, offsetof(GLOBALQIJL, AUTHENTICATIONUSERNAME), 219},
    {"AUTHENTICATIONPASSWORD", kPjlGlobal, offsetof(GLOBALQIJL, AUTHENTICATIONPASSWORD), 219},
    PJL_TEXT("AUTHENTICATIONENCRYPTSETTING", AUTHENTICATIONENCRYPTSETTING),
    PJL_TEXT("FORMNAME", FORMNAME)};

// The numbers among the job information.
const PjlField kJobNumbers[] = {
    PJL_G("JOBPASSWORDENCRYPTMETHOD", JOBPASSWORDENCRYPTMETHOD),
    PJL_G("JOBPASSWORDENCRYPTSETTING", JOBPASSWORDENCRYPTSETTING),
    PJL_G("HOSTCHARSET2", HOSTCHARSET2), PJL_G("DISPCHARSET2", DISPCHARSET2),
    PJL_G("AUTHENTICATIONENCRYPTMETHOD", AUTHENTICATIONENCRYPTMETHOD)};

// The "given" field a number sets after a valid value.
void markNumberGiven(GLOBALQIJL& g, const char* name) {
    if (std::strcmp(name, "HOSTCHARSET2") == 0)
        g.HOSTCHARSET2GIVEN = 1;
    else if (std::strcmp(name, "DISPCHARSET2") == 0)
        g.DISPCHARSET2GIVEN = 1;
    else if (std::strcmp(name, "AUTHENTICATIONENCRYPTMETHOD") == 0)
        g.AUTHENTICATIONENCRYPTMETHODGIVEN = 1;
}

// The "given" field a text sets before it is copied; it stays set when the text is refused.
void markTextGiven(GLOBALQIJL& g, const char* name) {
    if (std::strcmp(name, "USERCODE") == 0)
        g.USERCODEGIVEN = 1;
    else if (std::strcmp(name, "BILLINGCODE") == 0)
        g.BILLINGCODEGIVEN = 1;
    else if (std::strcmp(name, "AUTHENTICATIONUSERNAME") == 0)
        g.AUTHENTICATIONUSERNAMEGIVEN = 1;
    else if (std::strcmp(name, "AUTHENTICATIONPASSWORD") == 0)
        g.AUTHENTICATIONPASSWORDGIVEN = 1;
}

// A copy of the value without its enclosing quotes, from the reader's heap.
char* listCopy(PJLPARSER* parser, const char* value) {
    return AllocUnquotedMem(parser, value);
}

}  // namespace

PJL_PARSER(qijl_jobinfo) {
    (void)keywords;
    if (pjlFindField(kJobNumbers, pjlCount(kJobNumbers), variable)) {
        const int result =
            pjlParseNumber(parser, kJobNumbers, pjlCount(kJobNumbers), variable, value);
        if (result == 0)
            markNumberGiven(parser->global, variable);
        return result;
    }
    const char* name = std::strncmp(variable, "BILLINGCODE", 11) == 0 ? "BILLINGCODE" : variable;
    const PjlField* field = pjlFindField(kJobTexts, pjlCount(kJobTexts), name);
    if (!field)
        return -1;
    markTextGiven(parser->global, name);
    return storeText(reinterpret_cast<char*>(pjlFieldAddress(parser, *field)), field->width,
                     value, "qijl_jobinfo");
}

PJL_PARSER(qijl_wmkstring) {
    (void)keywords;
    WMKINFO& w = parser->data.WMKINFO;
    if (std::strcmp(variable, "WMKINITNUMSTR") == 0) {
        char number[256];
        if (storeText(number, sizeof number, value, "qijl_wmkstring") != 0)
            return -1;
        if (!pjlIsNumber(number)) {
            pjlUnknownValue(parser, variable, value);
            return -1;
        }
        w.WMKINITNUM = pjlToNumber(number);
        return 0;
    }
    char* target = std::strcmp(variable, "WMKCHAR") == 0       ? w.WMKCHAR
                   : std::strcmp(variable, "WMKIMAGE") == 0    ? w.WMKIMAGE
                   : std::strcmp(variable, "WMKFONTNAME") == 0 ? w.WMKFONTNAME
                                                               : nullptr;
    if (!target)
        return -1;
    return storeText(target, 260, value, "qijl_wmkstring");
}

// SPECIALORDERPARAMn outside 1 to 6 has no text to go to: refused without a message.
PJL_PARSER(qijl_special) {
    (void)keywords;
    GLOBALQIJL& g = parser->global;
    if (std::strcmp(variable, "SPECIALORDER") == 0)
        return storeText(g.SPECIALORDER, sizeof g.SPECIALORDER, value, "qijl_special");
    LONG n = 0;
    if (!pjlNumberedName(variable, "SPECIALORDERPARAM", &n) || n < 1 ||
        n > kQijlSpecialOrderParamCount)
        return -1;
    return storeText(g.SPECIALORDERPARAM[n - 1], sizeof g.SPECIALORDERPARAM[n - 1], value,
                     "qijl_special");
}

// Profile paths: every double quote is left out, wherever it stands.
PJL_PARSER(qijl_printqstring) {
    (void)keywords;
    QIJLDATA& d = parser->data;
    char* targets[kQijlObjectKinds] = {};
    if (std::strcmp(variable, "COLORPROFILE") == 0) {
        for (int i = 0; i < kQijlObjectKinds; ++i)
            targets[i] = d.ICMPARAM.objects[i].COLORPROFILE;
    } else if (std::strcmp(variable, "IMAGECOLORPROFILE") == 0) {
        targets[0] = d.ICMPARAM.objects[kQijlImage].COLORPROFILE;
    } else if (std::strcmp(variable, "TEXTCOLORPROFILE") == 0) {
        targets[0] = d.ICMPARAM.objects[kQijlText].COLORPROFILE;
    } else if (std::strcmp(variable, "FILLCOLORPROFILE") == 0) {
        targets[0] = d.ICMPARAM.objects[kQijlFill].COLORPROFILE;
    } else if (std::strcmp(variable, "LINECOLORPROFILE") == 0) {
        targets[0] = d.ICMPARAM.objects[kQijlLine].COLORPROFILE;
    } else if (std::strcmp(variable, "DITHERFILE") == 0) {
        targets[0] = d.DITHERFILE;
    } else {
        POSTLOG_Exception("qijl_printqstring", __FILE__, __LINE__, "error");
        return -1;
    }
    char path[260];
    size_t length = 0;
    for (const char* c = value; *c; ++c) {
        if (*c == '"')
            continue;
        if (length + 1 >= sizeof path) {
            POSTLOG_Exception("qijl_printqstring", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
            return -1;
        }
        path[length++] = *c;
    }
    path[length] = '\0';
    for (char* target : targets) {
        if (target)
            std::memcpy(target, path, length + 1);
    }
    return 0;
}

PJL_PARSER(qijl_fonttable) {
    (void)keywords;
    const bool subFonts = std::strcmp(variable, "SUBFONTTABLE") == 0;
    if (!subFonts && std::strcmp(variable, "DEVFONTID") != 0)
        return -1;
    char* text = listCopy(parser, value);
    if (!text) {
        POSTLOG_Exception("qijl_fonttable", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    const int result = subFonts ? setSubFontTable(parser, &parser->data, text)
                                : setDevFontIdStat(parser, &parser->data, text);
    FreeStrMem(parser, text);
    return result;
}

PJL_PARSER(qijl_paperfeedingstatus) {
    (void)keywords;
    if (std::strcmp(variable, "PAPERFEEDINGSTATUS") != 0)
        return -1;
    char* text = listCopy(parser, value);
    if (!text) {
        POSTLOG_Exception("qijl_paperfeedingstatus", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    const int result = putPaperFeedingStatus(parser, text);
    FreeStrMem(parser, text);
    if (result != 0)
        POSTLOG_Exception("qijl_paperfeedingstatus", __FILE__, __LINE__,
                          POSTLOG_FALSE_EXCEPTION);
    return result;
}

PJL_PARSER(qijl_ignore) {
    (void)parser;
    (void)variable;
    (void)value;
    (void)keywords;
    return 0;
}
