// The print log's record: the log-start fields from the job settings, the sheets counted by
// paper size while the job prints, and the log-end totals. Enumerated settings are read through
// their job-language keywords, so the tables below name the values as the job text does.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_printlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_writer.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlcmd.h"

namespace {

constexpr size_t kJobNameSize = 256;  // the printable copy: at most 255 bytes
constexpr int kOtherSlot = 22;        // table 1's slot of every size without one of its own
constexpr BYTE kSecondSide = 2;       // GLOBALQIJL duplexSideToggle: 0 or 2 second, 1 first

// Only the exact value QIJL_ON counts as on; an unset or unexpected byte reads as off.
bool on(BYTE value) {
    return value == QIJL_ON;
}

// The keyword of a variable's code, or "" when the code has none.
const char* keyword(const char* variable, ULONG_PTR code) {
    // PJL_KeywordOfCode may give null; turning it into "" lets the callers hand the result
    // straight to strcmp.
    const char* name = PJL_KeywordOfCode(PJL_KeywordsOf(variable), code);
    return name != nullptr ? name : "";
}

// A code without a keyword compares as "", so it matches no setting named here. A negated test
// such as !is(..., "OFF") is therefore true for an unknown code as well as for the other keywords.
bool is(const char* variable, ULONG_PTR code, const char* value) {
    return std::strcmp(keyword(variable, code), value) == 0;
}

// One row of a translation table: the keyword as the job text spells it and the number the record
// stores for it.
struct KeywordValue {
    const char* keyword;
    DWORD value;
};

// Linear search in which the first match wins. A keyword missing from the table, "" included,
// yields otherwise, so an unlisted setting is recorded as 0 unless the caller asks for something
// else.
template <size_t N>
DWORD valueOf(const KeywordValue (&table)[N], const char* name, DWORD otherwise = 0) {
    for (const KeywordValue& entry : table) {
        if (std::strcmp(entry.keyword, name) == 0) {
            return entry.value;
        }
    }
    return otherwise;
}

// Values of the record's media1. Not every value is a single bit: the colours from GRAY to YELLOW
// are multiples of 0x200000, and a back side is its front value plus 0x100, so PLAIN 0x1 becomes
// 0x101 and THICK2 0x2000000 becomes 0x2000100. A new entry must not collide with such a sum.
const KeywordValue kMediaSet1[] = {
    {"PLAIN", 0x1},
    {"PLAINORRECYCLED", 0x1},
    {"RECYCLED", 0x2},
    {"THICK", 0x20},
    {"COLOR", 0x200},
    {"LETTERHEAD", 0x400},
    {"PREPRINTED", 0x800},
    {"PREPUNCHED", 0x8000},
    {"LABELS", 0x4000},
    {"BOND", 0x1000},
    {"CARDSTOCK", 0x2000},
    {"THIN", 0x20000},
    {"TABSTOCK", 0x10000},
    {"TRANSPARENCY", 0x10},
    {"SPECIAL", 0x4},
    {"GLOSSY", 0x40000},
    {"PLAINDUPLEXBACKSIDE", 0x101},
    {"THICKDUPLEXBACKSIDE", 0x120},
    {"TRANSLUCENT", 0x40},
    {"JPOST", 0x8},
    {"JPOSTDUPLEXBACKSIDE", 0x108},
    {"USERCOLOR1", 0x80000},
    {"USERCOLOR2", 0x100000},
    {"USED", 0x100},
    {"YELLOW", 0x1200000},
    {"GREEN", 0x1000000},
    {"BLUE", 0xE00000},
    {"PURPLE", 0xC00000},
    {"IVORY", 0xA00000},
    {"ORANGE", 0x800000},
    {"PINK", 0x600000},
    {"RED", 0x400000},
    {"GRAY", 0x200000},
    {"INKJETJPOST", 0x8000000},
    {"ENVELOPE", 0x10000000},
    {"THICK2", 0x2000000},
    {"FILM", 0x80},
    {"HGPLAIN", 0x4000000},
    {"SPECIAL2", 0x20000000},
    {"SPECIAL3", 0x40000000},
    {"THICKDUPLEXBACKSIDE2", 0x2000100},
};

// Values of media2, for the keywords that kMediaSet1 lacks. No keyword stands in both tables, so
// for one paper at most one of the two fields is nonzero. Here 0x100 alone is CUSTOM6, while 0x101
// and 0x100100 are back sides, so a value has to be compared whole and not bit by bit.
const KeywordValue kMediaSet2[] = {
    {"CUSTOM1", 0x8},
    {"CUSTOM2", 0x10},
    {"CUSTOM3", 0x20},
    {"COATED", 0x4},
    {"THICK3", 0x1},
    {"MIDDLETHICK", 0x2},
    {"THICKDUPLEXBACKSIDE3", 0x101},
    {"CUSTOM4", 0x40},
    {"CUSTOM5", 0x80},
    {"CUSTOM6", 0x100},
    {"CUSTOM7", 0x200},
    {"CUSTOM8", 0x400},
    {"PLAIN2", 0x800},
    {"THICKGLOSSY", 0x1000},
    {"SPECIAL4", 0x2000},
    {"SPECIAL5", 0x4000},
    {"SPECIAL6", 0x8000},
    {"GLOSSYCOATED", 0x10000},
    {"THICK4", 0x100000},
    {"THICKDUPLEXBACKSIDE4", 0x100100},
    {"THICKGLOSSYCOATED", 0x20000},
    {"MATCOATED", 0x40000},
    {"THICKMATCOATED", 0x80000},
    {"WATERPROOF", 0x200000},
};

// The two-position keywords and BOOKLET give 2, the corner ones 1; any other keyword, such as one
// for no staple, falls to valueOf's default 0.
const KeywordValue kStaple[] = {
    {"BOOKLET", 2}, {"LEFT2", 2},    {"RIGHT2", 2},       {"TOP2", 2},
    {"LEFTTOP", 1}, {"RIGHTTOP", 1}, {"LEFTTOPSLANT", 1}, {"RIGHTTOPSLANT", 1},
};

// Two-colour modes of COLORSELECT COLOR, by the image colour matching.
const KeywordValue kTwinColor[] = {
    {"BLACKANDRED", 0x101}, {"BLACKANDGREEN", 0x101}, {"BLACKANDBLUE", 0x101},
    {"REDANDBLACK", 0x101}, {"BLACKANDCYAN", 3},      {"BLACKANDMAGENTA", 5},
    {"BLACKANDYELLOW", 9},
};

// A paper size's name in the record and its counter: table 1 or 2 and the slot.
struct PaperSlot {
    // The PAPER keyword that paperSlot compares with.
    const char* keyword;
    const char* name;
    // 1 selects sheets1 of the record; any other value selects sheets2.
    int table;
    // Index into the chosen table. It must stay within 0 to 31, the range fillLog3 scales and adds
    // up.
    int slot;
};

// No two rows share a table and slot, so every listed size is counted apart. The rows of table 1
// use 0 to 31 except 22, which is kept for kUnknownPaper; a further size therefore needs a free
// slot of table 2.
const PaperSlot kPaperSlots[] = {
    {"LEDGER", "[11x17inch]", 1, 14},
    {"LEGAL", "[8.5x14inch]", 1, 16},
    {"LETTER", "[8.5x11inch]", 1, 15},
    {"HALFLETTER", "[5.5x8.5inch]", 1, 17},
    {"A3", "[A3]", 1, 3},
    {"JISB4", "[B4JIS]", 1, 10},
    {"FGL", "[8x13inch]", 1, 19},
    {"FOOLSCAP", "[8.5x13inch]", 1, 21},
    {"FOLIO", "[8.25x13inch]", 1, 20},
    {"A4", "[A4]", 1, 4},
    {"JISB5", "[B5JIS]", 1, 11},
    {"A5", "[A5]", 1, 5},
    {"JISB6", "[B6JIS]", 1, 12},
    {"A6", "[A6]", 1, 6},
    {"EXECUTIVE", "[7.25x10.5inch]", 1, 18},
    {"COM10", "[Com10]", 1, 29},
    {"MONARCH", "[Monarch]", 1, 30},
    {"C5", "[C5]", 2, 1},
    {"C6", "[C6]", 2, 0},
    {"DL", "[DLEnv]", 1, 31},
    {"JPOST", "[JapanesePostCard]", 1, 13},
    {"JPOSTD", "[JapanesePostCardDouble]", 1, 26},
    {"K8", "[8K]", 1, 27},
    {"K16", "[16K]", 1, 28},
    {"A3WIDE", "[12x18inch]", 1, 23},
    {"JISENVLONG3", "[JISEnvLong3]", 2, 14},
    {"JISENVLONG4", "[JISEnvLong4]", 2, 15},
    {"JISENVFOREIGN4", "[JISEnvForeign4]", 2, 16},
    {"A2", "[A2]", 1, 2},
    {"JISB3", "[B3JIS]", 1, 9},
    {"ANSIC", "[ANSI_C]", 1, 25},
    {"A0", "[A0]", 1, 0},
    {"A1", "[A1]", 1, 1},
    {"JISB1", "[B1JIS]", 1, 7},
    {"JISB2", "[B2JIS]", 1, 8},
    {"INCH9x12", "[9x12inch]", 2, 2},
    {"INCH18x24", "[18x24inch]", 2, 3},
    {"INCH21x30", "[21x30inch]", 2, 4},
    {"INCH22x34", "[22x34inch]", 2, 5},
    {"INCH24x36", "[24x36inch]", 2, 6},
    {"INCH30x42", "[30x42inch]", 2, 7},
    {"INCH34x44", "[34x44inch]", 2, 8},
    {"INCH36x48", "[36x48inch]", 2, 9},
    {"JISENVKAKU2", "[JISEnvKaku2]", 2, 13},
    {"JISENVFOREIGNLONG3", "[JISEnvForeignLong3]", 2, 17},
    {"GOVERNMENTLG", "[GovernmentLG]", 2, 18},
    {"ENGQUATRO", "[EngQuatro]", 2, 19},
    {"INCH11x14", "[11x14inch]", 2, 20},
    {"INCH13x19d2", "[13x19.2inch]", 2, 21},
    {"INCH13x19", "[13x19inch]", 1, 24},
    {"INCH12d6x19d2", "[12.6x19.2inch]", 2, 23},
    {"INCH12d6x18d5", "[12.6x18.5inch]", 2, 24},
    {"INCH13x18", "[13x18inch]", 2, 25},
    {"SRA3", "[SRA3]", 2, 26},
    {"SRA4", "[SRA4]", 2, 27},
    {"MM226x310", "[226x310mm]", 2, 28},
    {"MM310x432", "[310x432mm]", 2, 29},
};

// The fallback of paperSlot. Its empty keyword is never searched for, since it stands outside
// kPaperSlots.
const PaperSlot kUnknownPaper = {"", "[Unknown]", 1, kOtherSlot};

// Maps an output paper code to its row by keyword. The result refers to constant data, so it stays
// valid and needs no release, and it is never absent: an unlisted size is counted under
// "[Unknown]".
const PaperSlot& paperSlot(BYTE paper) {
    const char* name = keyword("PAPER", paper);
    for (const PaperSlot& slot : kPaperSlots) {
        if (std::strcmp(slot.keyword, name) == 0) {
            return slot;
        }
    }
    return kUnknownPaper;
}

// A heap copy of the text; false when it cannot be had.
bool setText(EDITMODULE* em, char*& field, const char* text) {
    // The text must not be null, as its length is taken at once; an empty text still gives a
    // one-byte copy.
    const size_t n = std::strlen(text);
    // The previous pointer is overwritten without being freed, so the field must not hold a text
    // yet. The zeroed block provides that at log start, and fillLog3 tests paperName before it
    // calls here.
    field = static_cast<char*>(edit_alloc(em, n + 1));
    if (field == nullptr) {
        return false;
    }
    std::memcpy(field, text, n + 1);
    return true;
}

// "2026/3/5" or "14:07:09": up to three decimal numbers; a missing part is 0.
void splitNumbers(const char* text, char separator, WORD (&parts)[3]) {
    // Walks the text one separator at a time. "2026/3/5" gives 2026, 3 and 5; "14:07" leaves no
    // separator after the second number, so at becomes null and the third part stays 0. A null or
    // empty text gives three zeros.
    const char* at = text;
    for (WORD& part : parts) {
        part = 0;
        if (at == nullptr || *at == '\0') {
            continue;
        }
        // Base 10 is stated because "08" or "09" would stop at the 0 if the leading zero were
        // taken for octal.
        part = static_cast<WORD>(std::strtoul(at, nullptr, 10));
        // The search starts at the number just read, so whatever else stands before the separator
        // is skipped.
        at = std::strchr(at, separator);
        if (at != nullptr) {
            ++at;
        }
    }
}

// Clears the whole structure before filling it, so the day of the week and the milliseconds, which
// the job text does not supply here, are 0.
void setJobTime(const GLOBALQIJL* g, SYSTEMTIME* time) {
    WORD date[3];
    WORD clock[3];
    splitNumbers(g->DATE, '/', date);
    splitNumbers(g->TIME, ':', clock);
    *time = SYSTEMTIME{};
    time->wYear = date[0];
    time->wMonth = date[1];
    time->wDay = date[2];
    time->wHour = clock[0];
    time->wMinute = clock[1];
    time->wSecond = clock[2];
}

// Copies the texts in turn and stops at the first failure. Those copied before it stay in the
// record and must be released through FreeRLOG. userId, userCode and telNo stay null when the job
// has nothing to put there.
bool setTexts(EDITMODULE* em, QDRVLOGRECORD* r) {
    const GLOBALQIJL* g = em->global;
    char jobName[kJobNameSize];
    // The job name goes through a printable copy bounded by the buffer. If nothing is left of it,
    // a single blank is recorded instead of an empty text.
    pjl_copy_printable(jobName, sizeof jobName, g->JOBNAME);
    bool ok = setText(em, r->hostName, g->host_computer_name) &&
              setText(em, r->loginName, g->host_login_name) &&
              setText(em, r->driverFileName, g->DRIVERFILENAME) &&
              setText(em, r->printerName, g->HOSTPRINTERNAME) &&
              setText(em, r->driverName, g->QIVSDRIVERNAME) &&
              setText(em, r->portName, g->HOSTPORTNAME) &&
              setText(em, r->jobName, jobName[0] != '\0' ? jobName : " ") &&
              setText(em, r->trackId, g->TRACKID) && setText(em, r->aplName, g->APLNAME) &&
              setText(em, r->authenticationUserName, g->AUTHENTICATIONUSERNAME);
    // A USERID of "?" counts as no user, and userId stays null.
    if (ok && std::strcmp(g->USERID, "?") != 0) {
        ok = setText(em, r->userId, g->USERID);
    }
    if (ok && g->USERCODE[0] != '\0') {
        ok = setText(em, r->userCode, g->USERCODE);
    }
    // The telephone number is taken only for a remote print, whatever TELNO holds otherwise.
    if (ok && on(g->REMOTEPRINT)) {
        ok = setText(em, r->telNo, g->TELNO);
    }
    return ok;
}

// Speed printing can be chosen in the first page's NUP or in the job-wide SPEEDPNUP; either one
// suffices.
bool speedNup(const GLOBALQIJL* g, const QIJLDATA* first) {
    return is("NUP", first->NUPPARAM.NUP, "SPEEDP1") || is("NUP", first->NUPPARAM.NUP, "SPEEDP2") ||
           is("NUP", g->SPEEDPNUP, "SPEEDP1") || is("NUP", g->SPEEDPNUP, "SPEEDP2");
}

// The n-up code, 0 when a booklet, DOUBLE or speed printing decides the layout instead; nupKindOf
// reports the last two.
DWORD nupOf(const EDITMODULE* em, const QIJLDATA* first) {
    const GLOBALQIJL* g = em->global;
    if (!is("BOOKLET", g->BOOKLET, "OFF") || is("NUP", first->NUPPARAM.NUP, "DOUBLE") ||
        speedNup(g, first)) {
        return 0;
    }
    // The record holds a code, not the number of pages: 2, 4, 9 and 16 pages become 1, 2, 3 and 4.
    // Any other count, 1 or 6 for instance, is recorded as 0.
    switch (em->pagesPerSheet) {
        case 2:
            return 1;
        case 4:
            return 2;
        case 9:
            return 3;
        case 16:
            return 4;
        default:
            return 0;
    }
}

// DOUBLE is tested first, so it wins when speed printing is set as well.
DWORD nupKindOf(const GLOBALQIJL* g, const QIJLDATA* first) {
    if (is("NUP", first->NUPPARAM.NUP, "DOUBLE")) {
        return 1;
    }
    return speedNup(g, first) ? 2 : 0;
}

// 0 is off. Otherwise LEVELCOLOR gives 2, and so does every mode on a printer whose type is not
// LASER; 1 remains for the other modes of a laser printer.
DWORD economyOf(const GLOBALQIJL* g, const QIJLDATA* first) {
    if (is("ECONOMODE", first->ECONOMODE, "OFF")) {
        return 0;
    }
    return is("ECONOMODE", first->ECONOMODE, "LEVELCOLOR") ||
                   !is("PRINTERTYPE", g->PRINTERTYPE, "LASER")
               ? 2
               : 1;
}

DWORD trayCodeOf(BYTE tray) {
    const char* name = keyword("TRAY", tray);
    // Codes 1 to 7 are recorded as they stand; only codes outside that range are translated by
    // keyword below.
    if (tray >= 1 && tray <= 7) {
        return tray;
    }
    // LCT and LCT2 share 100. A keyword missing here gives 0, the same value as ALL.
    const KeywordValue codes[] = {{"ALL", 0},    {"MULTI", 255},   {"MANUAL", 254}, {"LCT", 100},
                                  {"LCT2", 100}, {"ROLL1", 31},    {"ROLL2", 32},   {"ROLL3", 33},
                                  {"ROLL4", 34}, {"CUTTRAY1", 21}, {"CUTTRAY2", 22}};
    return valueOf(codes, name);
}

// Job kinds in the order they are tested; a later match wins.
DWORD jobKindOf(const GLOBALQIJL* g) {
    // Each test overwrites the one before, so the order is the priority. A job with both
    // PROOFPRINT and FORMJOB on gets 2 first and ends as 7; REUSABLESTOREDJOB, tested last, beats
    // all others.
    DWORD kind = 0;
    if (on(g->LOCALSTORAGEPRINT)) {
        kind = 1;
    }
    if (on(g->PROOFPRINT)) {
        kind = 2;
    }
    if (on(g->SECUREPRINT)) {
        kind = 3;
    }
    if (on(g->PAUSEDJOB)) {
        kind = 5;
    }
    // PAUSEDJOB and SAVEMODE together give 6. Alone, the first stays at 5 and the second gives 8
    // through the next test, which excludes a paused job so that 6 is not overwritten.
    if (on(g->PAUSEDJOB) && on(g->SAVEMODE)) {
        kind = 6;
    }
    if (on(g->SAVEMODE) && !on(g->PAUSEDJOB)) {
        kind = 8;
    }
    if (on(g->FORMJOB)) {
        kind = 7;
    }
    if (on(g->REUSABLESTOREDJOB)) {
        kind = 9;
    }
    return kind;
}

// Only 2, 4 and 9 are recorded as poster sizes, everything else as 1. The sheet totals do not use
// this field; fillLog3 reads the job setting itself.
DWORD posterOf(const QIJLDATA* first) {
    const LONG poster = first->POSTERPRNTPARAM.POSTERPRINT;
    return poster == 2 || poster == 4 || poster == 9 ? static_cast<DWORD>(poster) : 1;
}

// The code joins the fold kind and the binding side: BOOKLETC gives 3 or 4, BOOKLETF 1 or 2, with
// the lower number for RIGHT. Any binding other than RIGHT counts as the second case.
DWORD bookletOf(const GLOBALQIJL* g) {
    const bool right = is("BINDING", g->BINDING, "RIGHT");
    if (is("BOOKLET", g->BOOKLET, "BOOKLETC")) {
        return right ? 3 : 4;
    }
    if (is("BOOKLET", g->BOOKLET, "BOOKLETF")) {
        return right ? 1 : 2;
    }
    return 0;
}

// An unknown page language is logged as a warning and recorded as 0; it does not stop the log.
DWORD languageOf(EDITMODULE* em) {
    switch (em->options->pdlKind) {
        case EDT_PDL_QIVS:
            return 2;
        case EDT_PDL_ZUPL:
            return 6;
        default:
            edit_errlog(em, EDT_LOG_WARNING, "no PDL data");
            return 0;
    }
}

void setValues(EDITMODULE* em, const QIJLDATA* first, QDRVLOGRECORD* r) {
    const GLOBALQIJL* g = em->global;
    const bool bookletOff = is("BOOKLET", g->BOOKLET, "OFF");
    // The larger of the two counts is the number of copies: QTY 1 with COPIES 5 records 5.
    // fillLog3 later multiplies every sheet counter by this field, so it has to be set at log
    // start.
    r->copies = g->QTY > g->COPIES ? g->QTY : g->COPIES;
    // A booklet is recorded as not duplex even when the page setting says DUPLEX; its own field
    // carries the layout.
    r->duplex = bookletOff && on(first->DUPLEX) ? 1 : 0;
    r->nup = nupOf(em, first);
    r->staple = valueOf(kStaple, keyword("STAPLE", g->STAPLE));
    // Whether slip sheets print: the slip-sheet list has no ON, and its OFF and no value at all
    // say they do not.
    r->slipSheet = g->SLIPSHEETPRINT != 0 && !is("SLIPSHEETPRINT", g->SLIPSHEETPRINT, "OFF");
    r->economy = economyOf(g, first);
    r->tray = trayCodeOf(first->TRAY);
    r->media1 = valueOf(kMediaSet1, keyword("MEDIATYPE", first->MEDIATYPE));
    r->media2 = valueOf(kMediaSet2, keyword("MEDIATYPE", first->MEDIATYPE));
    r->jobKind = jobKindOf(g);
    r->jobBinder = on(g->JOBBINDER) ? 1 : 0;
    r->remote = on(g->REMOTEPRINT) ? 3 : 0;
    r->poster = posterOf(first);
    r->booklet = bookletOf(g);
    r->language = languageOf(em);
    r->nupKind = nupKindOf(g, first);
    r->perfectBind = on(g->PERFECTBIND) ? 1 : 0;
    r->ringBind = is("RINGBINDMODE", g->RINGBINDMODE, "PUNCH")  ? 1
                  : is("RINGBINDMODE", g->RINGBINDMODE, "RING") ? 2
                                                                : 0;
}

// The colour bits of one side: 1 for black, 2 cyan, 4 magenta and 8 yellow, so all four planes
// give 15. Outside COLOR the result is 1, or 0x101 in two-colour mode.
DWORD colorBitsOf(const QIJLDATA* s) {
    if (!is("COLORSELECT", s->COLORSELECT, "COLOR")) {
        return on(s->TWINCOLORMODE) ? 0x101 : 1;
    }
    // The two-colour values follow the same bits: BLACKANDCYAN is 1 + 2 = 3 and BLACKANDYELLOW 1 +
    // 8 = 9. A matching that is not in the table gives 0 and so adds nothing to the record.
    if (s->COLORSELECTTWIN == 1) {
        return valueOf(kTwinColor, keyword("IMAGECMMOBJ", s->ICMPARAM.objects[kQijlImage].CMMOBJ));
    }
    const COLORMODEPARAM& planes = s->COLORMODE;
    return (on(planes.PLANESELECTK) ? 0x1u : 0u) | (on(planes.PLANESELECTC) ? 0x2u : 0u) |
           (on(planes.PLANESELECTM) ? 0x4u : 0u) | (on(planes.PLANESELECTY) ? 0x8u : 0u);
}

// Adds one raw sheet. Copies, poster sheets and booklet folding are applied later by fillLog3.
void countSheet(QDRVLOGRECORD* r, BYTE paper) {
    const PaperSlot& slot = paperSlot(paper);
    (slot.table == 1 ? r->sheets1 : r->sheets2)[slot.slot] += 1;
}

// Null for a missing paper, a paper without pages or a null first page. The settings pointer may
// itself be null, so the caller's one test covers all these cases.
const PAGEQIJL* firstPageSettings(const EDTPAPER* paper) {
    return paper != nullptr && paper->pageCount > 0 && paper->pages[0] != nullptr
               ? paper->pages[0]->settings
               : nullptr;
}

// The second side of a duplex sheet counts only when its paper size differs from its
// neighbouring page's: the previous page, or the next one in reverse order.
bool secondSideCounts(const EDITMODULE* em, const EDTPAPER* paper) {
    // pages[0] and its settings are used unchecked; fillLog2 has already had them from
    // firstPageSettings.
    const EDTPAGE* page = paper->pages[0];
    const EDTPAGE* neighbour = em->global->ORDERLY == 2 /* REVERSE */ ? page->next : page->prev;
    // Without a neighbour to compare with, the side belongs to the sheet already counted.
    if (neighbour == nullptr || neighbour->settings == nullptr) {
        return false;
    }
    return neighbour->settings->outputPaperSize != page->settings->outputPaperSize;
}

// Turns a raw count into printed sheets. In a booklet fillLog2 counts every side, so the count is
// halved and rounded up: 5 sides, 2 copies, no poster give (5 + 1) / 2 * 2 = 6. With the booklet
// off the same input gives 5 * 2 = 10.
DWORD scaled(DWORD counter, bool bookletOff, DWORD copies, DWORD poster) {
    return (bookletOff ? counter : (counter + 1) / 2) * copies * poster;
}

}  // namespace

// Needs the global settings and the first job's settings, and a record without texts, as setText
// does not free old ones. On FALSE the record may be partly filled, and the texts copied so far
// still have to be freed.
BOOL fillLog1(EDITMODULE* em, EDTPRINTLOG* log) {
    if (em == nullptr || log == nullptr || em->global == nullptr || em->firstJob == nullptr ||
        em->firstJob->settings == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    QDRVLOGRECORD* r = &log->record;
    setJobTime(em->global, &r->jobTime);
    if (!setTexts(em, r)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    setValues(em, em->firstJob->settings, r);
    return TRUE;
}

BOOL fillLog2(EDITMODULE* em) {
    if (em == nullptr || em->printLog == nullptr || em->global == nullptr ||
        em->currJob == nullptr || em->currJob->settings == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    QDRVLOGRECORD* r = &em->printLog->record;
    const QIJLDATA* s = em->currJob->settings;
    // The bits gather over the whole job, so one coloured side is enough to mark it. They are
    // added before the paper is looked at, and so also for a side that then fails for want of a
    // first page.
    r->colorBits |= colorBitsOf(s);
    const EDTPAPER* paper = em->currPaper;
    const PAGEQIJL* first = firstPageSettings(paper);
    if (first == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    GLOBALQIJL* g = em->global;
    // Sides are paired only for plain duplex. Simplex sides and booklet sides skip this and are
    // all counted; fillLog3 halves the booklet ones.
    if (is("BOOKLET", g->BOOKLET, "OFF") && on(s->DUPLEX)) {
        // The toggle starts at 0 and then swings between 1 and 2. Three duplex sides of one size
        // go 0 to 1 (counted), 1 to 2 (not counted) and 2 to 1 (counted), which makes two sheets.
        // It lives in the global settings, so it carries over from call to call.
        const bool firstSide = g->duplexSideToggle != 1;
        g->duplexSideToggle = firstSide ? 1 : kSecondSide;
        if (!firstSide && !secondSideCounts(em, paper)) {
            return TRUE;
        }
    }
    countSheet(r, first->outputPaperSize);
    return TRUE;
}

// Completes the record in place. The counters are replaced by their scaled values, so it must run
// once per record and after the last fillLog2; a second run would multiply them again. It relies
// on copies as set by fillLog1.
BOOL fillLog3(EDITMODULE* em, EDTPRINTLOG* log) {
    if (em == nullptr || log == nullptr || em->global == nullptr || em->firstJob == nullptr ||
        em->firstJob->settings == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    QDRVLOGRECORD* r = &log->record;
    const GLOBALQIJL* g = em->global;
    const PAGEQIJL* firstPage = em->firstPage != nullptr ? em->firstPage->settings : nullptr;
    // A name already present is kept, since setText would lose the old copy.
    if (r->paperName == nullptr &&
        !setText(em, r->paperName,
                 paperSlot(firstPage != nullptr ? firstPage->outputPaperSize : 0).name)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    r->pages = static_cast<DWORD>(em->pageCount);
    const LONG poster = em->firstJob->settings->POSTERPRNTPARAM.POSTERPRINT;
    // Zero, negative values and 1 all mean no poster and multiply by 1.
    const DWORD p = poster < 2 ? 1 : static_cast<DWORD>(poster);
    const bool bookletOff = is("BOOKLET", g->BOOKLET, "OFF");
    DWORD total = 0;
    // Both tables have 32 slots and share the loop. A count of 3 with 2 copies and a poster of 4
    // becomes 3 * 2 * 4 = 24, and the total adds up these scaled values.
    for (int i = 0; i < 32; ++i) {
        r->sheets1[i] = scaled(r->sheets1[i], bookletOff, r->copies, p);
        r->sheets2[i] = scaled(r->sheets2[i], bookletOff, r->copies, p);
        total += r->sheets1[i] + r->sheets2[i];
    }
    // Remote prints and form jobs report a total of 0, while their counters by size keep the
    // scaled values.
    r->totalSheets = on(g->REMOTEPRINT) || on(g->FORMJOB) ? 0 : total;
    return TRUE;
}

// Leaves the record reusable: each pointer is cleared after its release, so a second call does not
// free the same text twice. Only the texts are released, not the block that holds the record.
void FreeRLOG(EDITMODULE* em, QDRVLOGRECORD* record) {
    if (em == nullptr || record == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    // This list must name every text field that setText fills, paperName from the log end
    // included. A new text field left out here would never be released.
    char** texts[] = {&record->hostName,       &record->loginName,
                      &record->driverFileName, &record->printerName,
                      &record->driverName,     &record->portName,
                      &record->jobName,        &record->paperName,
                      &record->userId,         &record->userCode,
                      &record->trackId,        &record->telNo,
                      &record->aplName,        &record->authenticationUserName};
    for (char** text : texts) {
        // Fields that were never filled are passed on as null.
        edit_free(em, *text);
        *text = nullptr;
    }
}
