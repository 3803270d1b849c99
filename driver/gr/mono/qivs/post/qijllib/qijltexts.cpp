// The value parsers whose values are texts, paths and lists, and the one that ignores its
// value.
#include <cstring>

#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

namespace {

// Stores a text with the copy rule; a refusal is reported under the parser's own name.
int storeText(char* target, size_t capacity, const char* value, const char* parserName) {
    // The copy reports 1 for success; the parsers return 0 for success and -1 for failure, so the
    // result is turned round here.
    if (qijl_strcpy(target, capacity, value))
        return 0;
    // File and line are the same for every caller, so the parser name is what tells the reports
    // apart.
    POSTLOG_Exception(parserName, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    return -1;
}

// The texts of the job information, in the order the names are compared.
const PjlField kJobTexts[] = {
    PJL_G("USERID", USERID),
    PJL_G("OWNERID", OWNERID),
    PJL_G("JOBID", JOBID),
    PJL_G("JOBPASSWORD", JOBPASSWORD),
    PJL_G("JOBPASSWORD2", JOBPASSWORD2),
    PJL_G("JOBPASSWORD3", JOBPASSWORD3),
    PJL_G("JOBPASSWORD4", JOBPASSWORD4),
    PJL_G("TIME", TIME),
    PJL_G("MERGEFILEPATH", MERGEFILEPATH),
    PJL_G("MERGEFILENAME", MERGEFILENAME),
    PJL_G("USERCODE", USERCODE),
    PJL_G("BILLINGCODE", BILLINGCODE),
    PJL_G("TRACKID", TRACKID),
    PJL_G("JOBNAME", JOBNAME),
    PJL_G("HOSTPRINTERNAME", HOSTPRINTERNAME),
    PJL_G("QIVSDRIVERNAME", QIVSDRIVERNAME),
    PJL_G("QIVSININAME", QIVSININAME),
    PJL_G("APLNAME", APLNAME),
    PJL_G("ICDCVER", ICDCVER),
    PJL_G("IQIJLVER", IQIJLVER),
    PJL_G("MACHINEID", MACHINEID),
    PJL_G("DATE", DATE),
    PJL_G("TELNO", TELNO),
    PJL_G("TELLINE", TELLINE),
    PJL_G("QIVSVER", QIVSVER),
    PJL_G("DRIVERFILENAME", DRIVERFILENAME),
    PJL_G("LOGFILENAME", LOGFILENAME),
    PJL_G("HOSTCHARSET", HOSTCHARSET),
    PJL_G("DISPCHARSET", DISPCHARSET),
    PJL_G("OTHER", OTHER),
    PJL_G("FORMFILENAME", FORMFILENAME),
    PJL_G("IJDEPENDSFILENAME", IJDEPENDSFILENAME),
    // The two authentication texts take one character less than their buffers.
    {"AUTHENTICATIONUSERNAME", kPjlGlobal, offsetof(GLOBALQIJL, AUTHENTICATIONUSERNAME), 219},
    {"AUTHENTICATIONPASSWORD", kPjlGlobal, offsetof(GLOBALQIJL, AUTHENTICATIONPASSWORD), 219},
    PJL_G("AUTHENTICATIONENCRYPTSETTING", AUTHENTICATIONENCRYPTSETTING),
    PJL_G("FORMNAME", FORMNAME)};

// The numbers among the job information.
const PjlField kJobNumbers[] = {PJL_G("JOBPASSWORDENCRYPTMETHOD", JOBPASSWORDENCRYPTMETHOD),
                                PJL_G("JOBPASSWORDENCRYPTSETTING", JOBPASSWORDENCRYPTSETTING),
                                PJL_G("HOSTCHARSET2", HOSTCHARSET2),
                                PJL_G("DISPCHARSET2", DISPCHARSET2),
                                PJL_G("AUTHENTICATIONENCRYPTMETHOD", AUTHENTICATIONENCRYPTMETHOD)};

// The "given" field a number sets after a valid value.
void markNumberGiven(GLOBALQIJL& g, const char* name) {
    // The two JOBPASSWORDENCRYPT numbers have no such field and pass through without effect.
    if (std::strcmp(name, "HOSTCHARSET2") == 0)
        g.HOSTCHARSET2GIVEN = 1;
    else if (std::strcmp(name, "DISPCHARSET2") == 0)
        g.DISPCHARSET2GIVEN = 1;
    else if (std::strcmp(name, "AUTHENTICATIONENCRYPTMETHOD") == 0)
        g.AUTHENTICATIONENCRYPTMETHODGIVEN = 1;
}

// The "given" field a text sets before it is copied; it stays set when the text is refused.
void markTextGiven(GLOBALQIJL& g, const char* name) {
    // Names other than these four have no such field and change nothing.
    if (std::strcmp(name, "USERCODE") == 0)
        g.USERCODEGIVEN = 1;
    else if (std::strcmp(name, "BILLINGCODE") == 0)
        g.BILLINGCODEGIVEN = 1;
    else if (std::strcmp(name, "AUTHENTICATIONUSERNAME") == 0)
        g.AUTHENTICATIONUSERNAMEGIVEN = 1;
    else if (std::strcmp(name, "AUTHENTICATIONPASSWORD") == 0)
        g.AUTHENTICATIONPASSWORDGIVEN = 1;
}

}  // namespace

// Numbers are looked up before texts, and a name found in neither table returns -1 without a
// message. An accepted value goes into the working global record.
PJL_PARSER(qijl_jobinfo) {
    (void)keywords;
    if (pjlFindField(kJobNumbers, pjlCount(kJobNumbers), variable)) {
        const int result =
            pjlParseNumber(parser, kJobNumbers, pjlCount(kJobNumbers), variable, value);
        // A refused number must not count as given, so the mark waits for the result; a text is
        // marked before its copy.
        if (result == 0)
            markNumberGiven(parser->global, variable);
        return result;
    }
    // Only the first 11 characters are compared, so a name such as BILLINGCODE2 lands in the same
    // text and a later one replaces an earlier one.
    const char* name = std::strncmp(variable, "BILLINGCODE", 11) == 0 ? "BILLINGCODE" : variable;
    const PjlField* field = pjlFindField(kJobTexts, pjlCount(kJobTexts), name);
    if (!field)
        return -1;
    markTextGiven(parser->global, name);
    // The table's width is the capacity, and a text must be shorter than it: the two
    // authentication texts, at 219, take at most 218 characters.
    return storeText(reinterpret_cast<char*>(pjlFieldAddress(parser, *field)), field->width, value,
                     "qijl_jobinfo");
}

PJL_PARSER(qijl_wmkstring) {
    (void)keywords;
    WMKINFO& w = parser->data.WMKINFO;
    // The number may arrive in quotes, so it is first copied without them and only then checked; a
    // quoted 12 is stored as 12. An empty text passes the check and gives 0, and 1-2 passes but
    // converts to 1.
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
    // The name selects the buffer, and an unknown name leaves null, which is refused without a
    // message.
    char* target = std::strcmp(variable, "WMKCHAR") == 0       ? w.WMKCHAR
                   : std::strcmp(variable, "WMKIMAGE") == 0    ? w.WMKIMAGE
                   : std::strcmp(variable, "WMKFONTNAME") == 0 ? w.WMKFONTNAME
                                                               : nullptr;
    if (!target)
        return -1;
    // The capacity is written out because sizeof on the pointer would give the pointer's size. All
    // three buffers must hold at least 260 bytes.
    return storeText(target, 260, value, "qijl_wmkstring");
}

// SPECIALORDERPARAMn outside 1 to 6 has no text to go to: refused without a message.
PJL_PARSER(qijl_special) {
    (void)keywords;
    GLOBALQIJL& g = parser->global;
    if (std::strcmp(variable, "SPECIALORDER") == 0)
        return storeText(g.SPECIALORDER, sizeof g.SPECIALORDER, value, "qijl_special");
    LONG n = 0;
    // The name's number starts at 1 and the array at 0. The range test runs only after the name
    // was accepted, and since '-' is allowed in the number, it must also reject values below 1.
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
    // Unused places stay null and are skipped by the copy at the end, so one loop serves both a
    // single target and all of them.
    char* targets[kQijlObjectKinds] = {};
    // The general name sets the profile of every object kind, replacing any set before under a
    // specific name; a specific name that comes later replaces its own again.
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
    // The path is completed here before any target is touched, so a value that is too long leaves
    // the old paths as they were.
    char path[260];
    size_t length = 0;
    for (const char* c = value; *c; ++c) {
        if (*c == '"')
            continue;
        // One byte is kept for the terminator, so up to 259 characters fit. Quotes are skipped
        // before this test and do not count.
        if (length + 1 >= sizeof path) {
            POSTLOG_Exception("qijl_printqstring", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
            return -1;
        }
        path[length++] = *c;
    }
    path[length] = '\0';
    for (char* target : targets) {
        // The terminator is copied too. Each target must have room for the full 260 bytes, since
        // no size is checked here.
        if (target)
            std::memcpy(target, path, length + 1);
    }
    return 0;
}

PJL_PARSER(qijl_fonttable) {
    (void)keywords;
    // After the next check, false can only mean DEVFONTID, so the single flag is enough to choose
    // the builder.
    const bool subFonts = std::strcmp(variable, "SUBFONTTABLE") == 0;
    if (!subFonts && std::strcmp(variable, "DEVFONTID") != 0)
        return -1;
    // The builders take a writable text, so they get their own unquoted copy and the caller's
    // value is left alone.
    char* text = AllocUnquotedMem(parser, value);
    if (!text) {
        POSTLOG_Exception("qijl_fonttable", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    const int result = subFonts ? setSubFontTable(parser, &parser->data, text)
                                : setDevFontIdStat(parser, &parser->data, text);
    // The copy is released whether or not the builder succeeded, so the lists must not keep
    // pointers into it.
    FreeStrMem(parser, text);
    return result;
}

PJL_PARSER(qijl_paperfeedingstatus) {
    (void)keywords;
    if (std::strcmp(variable, "PAPERFEEDINGSTATUS") != 0)
        return -1;
    // A working copy is made for the same reason as in qijl_fonttable, and it too is freed on both
    // outcomes.
    char* text = AllocUnquotedMem(parser, value);
    if (!text) {
        POSTLOG_Exception("qijl_paperfeedingstatus", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    const int result = putPaperFeedingStatus(parser, text);
    FreeStrMem(parser, text);
    // A list that cannot be built is reported here as well as returned, whereas qijl_fonttable
    // only returns its builder's result.
    if (result != 0)
        POSTLOG_Exception("qijl_paperfeedingstatus", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    return result;
}

PJL_PARSER(qijl_ignore) {
    (void)parser;
    (void)variable;
    (void)value;
    (void)keywords;
    // Returning 0 makes the variable count as accepted, whatever its value, and nothing is stored.
    return 0;
}
