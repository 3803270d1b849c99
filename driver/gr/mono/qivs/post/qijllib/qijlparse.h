// The value parsers of the variable table and what they share: where a variable's value lands
// (a record of the reader and the field's place and width), numbered names, keyword matching,
// the decimal number rule and the text copy rule.
#pragma once

#include <windows.h>

#include <cstddef>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlcmd.h"
#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"

// The records a value can land in.
enum PjlRecord : BYTE {
    kPjlGlobal,     // the working GLOBALQIJL
    kPjlData,       // the working QIJLDATA
    kPjlPage,       // the working PAGEQIJL
    kPjlOption,     // the working OPTIONQIJL
    kPjlSelection,  // the job selection of the reader
    kPjlParser      // the reader itself
};

// Where one variable's value lands: the field's record, offset and width in bytes (for a
// text, its capacity).
struct PjlField {
    const char* name;
    PjlRecord record;
    size_t offset;
    size_t width;
};

#define PJL_FIELD(name, record, type, path) \
    { name, record, offsetof(type, path), sizeof(static_cast<type*>(nullptr)->path) }
#define PJL_G(name, path) PJL_FIELD(name, kPjlGlobal, GLOBALQIJL, path)
#define PJL_D(name, path) PJL_FIELD(name, kPjlData, QIJLDATA, path)
#define PJL_P(name, path) PJL_FIELD(name, kPjlPage, PAGEQIJL, path)
#define PJL_O(name, path) PJL_FIELD(name, kPjlOption, OPTIONQIJL, path)
#define PJL_S(name, path) PJL_FIELD(name, kPjlSelection, PJLJOBSELECTION, path)
#define PJL_R(name, path) PJL_FIELD(name, kPjlParser, PJLPARSER, path)

template <typename T, size_t N>
constexpr size_t pjlCount(const T (&)[N]) {
    return N;
}

BYTE* pjlFieldAddress(PJLPARSER* parser, const PjlField& field);
// The field of the name (compared whole), or null.
const PjlField* pjlFindField(const PjlField* fields, size_t count, const char* name);
// Stores the low bytes of a number into a field of 1, 2 or 4 bytes.
void pjlStoreNumber(BYTE* address, size_t width, LONG value);

// A name of the stem followed by a number made of digits and '-' only (converted as a value
// number is); false when the name has another stem or other characters.
bool pjlNumberedName(const char* name, const char* stem, LONG* number);
// A name "prefix" n "suffix", n as above.
bool pjlNumberedNameWithSuffix(const char* name, const char* prefix, const char* suffix,
                               LONG* number);

// The code of the keyword the value equals, compared whole and case-sensitively.
bool pjlMatchKeyword(const PJLKEYWORD* keywords, const char* value, ULONG_PTR* code);
// "unknowun PJL value (cmd=%s, value=%s)", with or without its CR LF, at warning level.
void pjlUnknownValue(PJLPARSER* parser, const char* name, const char* value, bool crlf = true);

// Every character a decimal digit or '-' (the empty value passes).
bool pjlIsNumber(const char* value);
// The atoi conversion: an optional '-', then the digits up to the first other character.
// Numbers beyond 32 bits keep their low 32 bits.
LONG pjlToNumber(const char* value);

// Family K: the keyword's code into the field of the name, one byte.
int pjlParseKeyword(PJLPARSER* parser, const PjlField* fields, size_t count, const char* name,
                    const char* value, const PJLKEYWORD* keywords, bool crlf = true);
// Family N: the number into the field of the name, cut to the field's width.
int pjlParseNumber(PJLPARSER* parser, const PjlField* fields, size_t count, const char* name,
                   const char* value, bool crlf = true);

// The text copy: a value that begins with a double quote loses its first and last
// characters; the text is refused unless it is shorter than the capacity. 1 when stored, 0
// when refused (reported as "FALSE EXCEPTION").
int qijl_strcpy(char* destination, size_t capacity, const char* value);

// The list builders of the records: 0 on success, -1 on failure.
int setSubFontTable(PJLPARSER* parser, QIJLDATA* data, char* text);
int setDevFontIdStat(PJLPARSER* parser, QIJLDATA* data, char* text);
int putPaperFeedingStatus(PJLPARSER* parser, char* text);
void freeSubFontTable(PJLPARSER* parser, SUBFONTTABLE* list);
void freeDevFontIdStat(PJLPARSER* parser, DEVFONTID* list);
void freePaperFeedingStatus(PJLPARSER* parser, PAPERFFEDSTAT* list);

// The value parsers, as the variable table names them.
#define PJL_PARSER(name) \
    int name(PJLPARSER* parser, const char* variable, const char* value, const PJLKEYWORD* keywords)
PJL_PARSER(qijl_binding);
PJL_PARSER(qijl_bindposition);
PJL_PARSER(qijl_capmode);
PJL_PARSER(qijl_capstring);
PJL_PARSER(qijl_capvalue);
PJL_PARSER(qijl_chapter);
PJL_PARSER(qijl_collate);
PJL_PARSER(qijl_colorlist);
PJL_PARSER(qijl_copies);
PJL_PARSER(qijl_cropmarks);
PJL_PARSER(qijl_cutsize);
PJL_PARSER(qijl_devicevalue);
PJL_PARSER(qijl_fold);
PJL_PARSER(qijl_fonttable);
PJL_PARSER(qijl_formmode);
PJL_PARSER(qijl_formvalue);
PJL_PARSER(qijl_ignore);
PJL_PARSER(qijl_inkjet);
PJL_PARSER(qijl_jobinfo);
PJL_PARSER(qijl_jobswitch);
PJL_PARSER(qijl_lockstatus);
PJL_PARSER(qijl_margin);
PJL_PARSER(qijl_marking);
PJL_PARSER(qijl_markingvalue);
PJL_PARSER(qijl_mediatype);
PJL_PARSER(qijl_memorysize);
PJL_PARSER(qijl_mixeddirrotation);
PJL_PARSER(qijl_numvalue);
PJL_PARSER(qijl_nup);
PJL_PARSER(qijl_optionswitch);
PJL_PARSER(qijl_optionvalue);
PJL_PARSER(qijl_paperfeed);
PJL_PARSER(qijl_paperfeedingstatus);
PJL_PARSER(qijl_papergeometry);
PJL_PARSER(qijl_paperhandling);
PJL_PARSER(qijl_paperorient);
PJL_PARSER(qijl_paperscale);
PJL_PARSER(qijl_paperscalemode);
PJL_PARSER(qijl_papersize);
PJL_PARSER(qijl_perfectbind);
PJL_PARSER(qijl_perfectbindcovertray);
PJL_PARSER(qijl_posterprint);
PJL_PARSER(qijl_posterstick);
PJL_PARSER(qijl_printmarks);
PJL_PARSER(qijl_printqstring);
PJL_PARSER(qijl_punch);
PJL_PARSER(qijl_ringbindmode);
PJL_PARSER(qijl_rotationenable);
PJL_PARSER(qijl_scaletype);
PJL_PARSER(qijl_sheet);
PJL_PARSER(qijl_special);
PJL_PARSER(qijl_staple);
PJL_PARSER(qijl_tray);
PJL_PARSER(qijl_trimmode);
PJL_PARSER(qijl_trimsideedgecut);
PJL_PARSER(qijl_trimtrimmode);
PJL_PARSER(qijl_wmkmode);
PJL_PARSER(qijl_wmkstring);
PJL_PARSER(qijl_wmkvalue);
