// The caption variables. Once the job text has set a caption, page texts change none; CAPTIONn,
// CAPCHARn and the shifts go to the page's caption while a page text is read and to the
// job's otherwise; the styles always go to the job.
#include <cstring>

#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

namespace {

bool readingPage(const PJLPARSER* parser) {
    return (parser->stateFlags & PJL_STATE_PAGE) != 0;
}

// Page text after job captions: every caption variable is ignored.
bool captionsLocked(const PJLPARSER* parser) {
    // Needs both flags: the job text itself may go on setting captions after its first CAPTIONn.
    return readingPage(parser) && (parser->stateFlags & PJL_STATE_JOBCAPTIONS) != 0;
}

// n counts from 1 and is not checked here; callers pass only numbers that captionNumber accepted.
CAPPARAM& captionOf(PJLPARSER* parser, LONG n) {
    return readingPage(parser) ? parser->page.captions[n - 1] : parser->data.captions[n - 1];
}

// The caption number behind a stem, 1 to 4.
bool captionNumber(const char* name, const char* stem, LONG* n) {
    // The range check is what makes the later [n - 1] indexing valid, so a name numbered 0 or 5
    // counts as no match. n may have been written even when the result is false.
    return pjlNumberedName(name, stem, n) && *n >= 1 && *n <= kQijlCaptionCount;
}

// Looks the value up in the variable's keyword table. An unknown value is reported and code keeps
// its old content, so callers store nothing after a false result.
bool keywordCode(PJLPARSER* parser, const char* name, const char* value,
                 const PJLKEYWORD* keywords, BYTE* code) {
    ULONG_PTR found = 0;
    if (!pjlMatchKeyword(keywords, value, &found)) {
        pjlUnknownValue(parser, name, value);
        return false;
    }
    *code = static_cast<BYTE>(found);
    return true;
}

bool numberOf(PJLPARSER* parser, const char* name, const char* value, LONG* number) {
    if (!pjlIsNumber(value)) {
        pjlUnknownValue(parser, name, value);
        return false;
    }
    *number = pjlToNumber(value);
    return true;
}

}  // namespace

PJL_PARSER(qijl_capmode) {
    // An ignored variable returns 0 like a stored one, so a locked caption does not count as an
    // error.
    if (captionsLocked(parser))
        return 0;
    CAPINFO& info = parser->data.CAPINFO;
    BYTE code = 0;
    LONG n = 0;
    if (std::strcmp(variable, "CAPORDER") == 0) {
        if (!keywordCode(parser, variable, value, keywords, &code))
            return -1;
        info.CAPORDER = code;
        return 0;
    }
    if (captionNumber(variable, "CAPTION", &n)) {
        // The flag is set even if the value then proves unknown, so a job text with a bad CAPTIONn
        // still locks the captions of later page texts.
        if (!readingPage(parser))
            parser->stateFlags |= PJL_STATE_JOBCAPTIONS;  // before the keyword is looked up
        if (!keywordCode(parser, variable, value, keywords, &code))
            return -1;
        captionOf(parser, n).CAPTION = code;
        return 0;
    }
    // The pointer to member selects the field by name first, so that one lookup and one store
    // serve all three style variables.
    BYTE CAPSTYLE::*member = nullptr;
    if (captionNumber(variable, "CAPFONTSTYLE", &n))
        member = &CAPSTYLE::CAPFONTSTYLE;
    else if (captionNumber(variable, "CAPEFFECT", &n))
        member = &CAPSTYLE::CAPEFFECT;
    else if (captionNumber(variable, "CAPPOSITION", &n))
        member = &CAPSTYLE::CAPPOSITION;
    else
        return -1;
    if (!keywordCode(parser, variable, value, keywords, &code))
        return -1;
    // Styles exist only in the job's data, so an unlocked page text that sets one changes the
    // job's style for that caption.
    info.styles[n - 1].*member = code;
    return 0;
}

PJL_PARSER(qijl_capstring) {
    (void)keywords;
    if (captionsLocked(parser))
        return 0;
    LONG n = 0;
    char* target = nullptr;
    size_t capacity = 0;
    if (captionNumber(variable, "CAPCHAR", &n)) {
        target = captionOf(parser, n).CAPCHAR;
        // sizeof does not evaluate its operand; it gives the size of the CAPCHAR array, which the
        // target pointer alone no longer carries.
        capacity = sizeof captionOf(parser, n).CAPCHAR;
    } else if (captionNumber(variable, "CAPFONTNAME", &n)) {
        target = parser->data.CAPINFO.styles[n - 1].CAPFONTNAME;
        capacity = sizeof parser->data.CAPINFO.styles[n - 1].CAPFONTNAME;
    } else {
        return -1;
    }
    // A text that qijl_strcpy refuses is logged and fails the variable with -1.
    if (!qijl_strcpy(target, capacity, value)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return -1;
    }
    return 0;
}

PJL_PARSER(qijl_capvalue) {
    (void)keywords;
    if (captionsLocked(parser))
        return 0;
    CAPINFO& info = parser->data.CAPINFO;
    LONG number = 0;
    LONG n = 0;
    if (std::strcmp(variable, "CAPINITPAGE") == 0) {
        if (!numberOf(parser, variable, value, &number))
            return -1;
        info.CAPINITPAGE = number;
        return 0;
    }
    const bool shiftX = captionNumber(variable, "CAPSHIFTX", &n);
    // The Y name is tried only when X did not match, so n still holds the number found for X.
    const bool shiftY = !shiftX && captionNumber(variable, "CAPSHIFTY", &n);
    if (shiftX || shiftY) {
        if (!numberOf(parser, variable, value, &number))
            return -1;
        // The GIVEN mark is stored with the number because 0 is a valid shift. mergePageCaptions
        // reads the mark to tell a page that set 0 from a page that set nothing.
        CAPPARAM& caption = captionOf(parser, n);
        (shiftX ? caption.CAPSHIFTX : caption.CAPSHIFTY) = number;
        (shiftX ? caption.CAPSHIFTXGIVEN : caption.CAPSHIFTYGIVEN) = 1;
        return 0;
    }
    if (captionNumber(variable, "CAPFONTPOINT", &n)) {
        if (!numberOf(parser, variable, value, &number))
            return -1;
        info.styles[n - 1].CAPFONTPOINT = number;
        return 0;
    }
    // The thickness and the three colour parts are single bytes and share one store at the end;
    // CAPFONTPOINT is handled apart because its number is stored without narrowing.
    BYTE CAPSTYLE::*member = nullptr;
    if (captionNumber(variable, "CAPFONTTHICKNESS", &n))
        member = &CAPSTYLE::CAPFONTTHICKNESS;
    else if (captionNumber(variable, "CAPFONTCOLORRED", &n))
        member = &CAPSTYLE::CAPFONTCOLORRED;
    else if (captionNumber(variable, "CAPFONTCOLORGREEN", &n))
        member = &CAPSTYLE::CAPFONTCOLORGREEN;
    else if (captionNumber(variable, "CAPFONTCOLORBLUE", &n))
        member = &CAPSTYLE::CAPFONTCOLORBLUE;
    else
        return -1;
    if (!numberOf(parser, variable, value, &number))
        return -1;
    info.styles[n - 1].*member = static_cast<BYTE>(number);
    return 0;
}
