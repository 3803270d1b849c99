// The QIJL job header and page blocks. Lines are formatted into 256 bytes (cut to 255) and end
// in CR LF; enumerated values are written by the keyword their list pairs with the code, and a
// code without a keyword writes no line.
#include "driver/gr/mono/qivs/post/qijllib/qijl_writer.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_line.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlcmd.h"
#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"

namespace {

// Turns the filled job, settings and page records into PJL text in a caller's storage.
// PJL_WriteJobQIJL writes either the whole job header, job information first and settings after
// it, or, given the previous settings, just the lines whose values changed. PJL_WritePageQIJL does
// the same for a page block, comparing with the previous page when there is one. Both clear the
// storage first, then pass one LineWriter through the section writers, so the call order in the
// code is the line order in the output. Zero mostly means a value was not given and its line is
// left out.
constexpr size_t kLineSize = 256;

// Every line of a header, formatted into 256 bytes. A line too long for the 255 bytes a line
// may take loses the end of its text, never its CR LF: cut after the line end, it would run
// into the next line.
class LineWriter {
  public:
    explicit LineWriter(VSTOR* out) : out_(out) {}
    void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char buffer[kLineSize];
        va_list arguments;
        va_start(arguments, format);
        // The return value is the length the text wanted, not what fitted, so 256 or more means a
        // cut. The buffer then holds 255 characters; the last two give way to CR LF, which leaves
        // 253 of text.
        const int wanted = std::vsnprintf(buffer, sizeof buffer, format, arguments);
        va_end(arguments);
        size_t length = std::strlen(buffer);
        if (wanted >= static_cast<int>(kLineSize)) {
            length = kLineSize - 1 - 2;
            std::memcpy(buffer + length, "\r\n", 2);
            length += 2;
        }
        VSTOR_Write(out_, buffer, static_cast<DWORD>(length));
    }
    // "@PJL SET NAME = KEYWORD" for the code in the variable's own list.
    void keyword(const char* name, ULONG_PTR code) { keywordOf(name, name, code); }
    // Name and list are separate because many variables borrow another variable's keywords, as
    // FRONTCOVERPRINTMEDIA does with MEDIATYPE. The suffix is glued to the keyword without a
    // space, which is how the PORT forms of STAPLE and PUNCH are made.
    void keywordOf(const char* name, const char* list, ULONG_PTR code, const char* suffix = "") {
        if (const char* word = PJL_KeywordOfCode(PJL_KeywordsOf(list), code))
            line("@PJL SET %s = %s%s\r\n", name, word, suffix);
    }
    // DUPLEX serves as the shared ON/OFF list, so a change to that list would reach each variable
    // written through here.
    void onOff(const char* name, BYTE code) { keywordOf(name, "DUPLEX", code); }
    // A quoted text, its control characters left out and its value cut to fit the line.
    void quoted(const char* name, const char* value) {
        const std::string text = pjl_quoted_line(name, value, "\r\n", kLineSize - 1);
        VSTOR_Write(out_, text.data(), static_cast<DWORD>(text.size()));
    }
    // Takes lengths in 0.1 mm and writes millimetres: 2105 becomes 210.5.
    void tenths(const char* name, LONG value) {
        line("@PJL SET %s = %.1f\r\n", name, value / 10.0);
    }
    // Lets other writers append to the same storage. LineWriter holds back no text of its own, so
    // their lines fall in order between its own.
    VSTOR* storage() const { return out_; }

  private:
    VSTOR* out_;
};

// The writer's tray names: the roll trays and the cut trays are TRAY1 to TRAY4 again.
struct TrayName {
    const char* name;
    BYTE code;
};
// The order matters as well as the codes: trayName indexes the table directly for codes 29 to 32,
// so TRAY1 to TRAY10 must stay first and in sequence. A name may appear under several codes, but a
// code should appear once, since the scan stops at its first match.
const TrayName kTrayNames[] = {{"TRAY1", 1},   {"TRAY2", 2},    {"TRAY3", 3},     {"TRAY4", 4},
                               {"TRAY5", 5},   {"TRAY6", 6},    {"TRAY7", 7},     {"TRAY8", 8},
                               {"TRAY9", 9},   {"TRAY10", 10},  {"ALL", 11},      {"MULTI", 12},
                               {"MANUAL", 13}, {"LCT", 14},     {"LCT2", 15},     {"NONE", 16},
                               {"BYPASS", 17}, {"ENVFEED", 18}, {"INSERTER", 19}, {"INSERTER2", 33},
                               {"TRAY1", 20},  {"TRAY2", 21},   {"TRAY3", 22},    {"TRAY4", 23},
                               {"TRAY1", 29},  {"TRAY2", 30},   {"TRAY3", 31},    {"TRAY4", 32}};

// Gives the name to write for a tray code, or null when the code has none, 0 included; callers
// then leave the line out.
const char* trayName(BYTE code, const GLOBALQIJL& g) {
    // Must come before the table scan, which would answer MULTI and MANUAL for these two codes.
    if (code == 12 || code == 13)
        return "BYPASS";
    // Cut trays are numbered after the rolls. With ROLLPAPERNUMBER 2, code 29 gives index 2, which
    // is TRAY3, and code 30 gives TRAY4; with 0 rolls code 29 is TRAY1. An index outside the table
    // falls through to the scan, which finds the plain TRAY1 to TRAY4 entries.
    if (code >= 29 && code <= 32) {
        const long position = code - 29L + g.ROLLPAPERNUMBER;
        if (position >= 0 && position < static_cast<long>(sizeof kTrayNames / sizeof kTrayNames[0]))
            return kTrayNames[position].name;
    }
    for (const TrayName& t : kTrayNames) {
        if (t.code == code)
            return t.name;
    }
    return nullptr;
}

void trayLine(LineWriter& w, const char* name, BYTE code, const GLOBALQIJL& g) {
    if (const char* tray = trayName(code, g))
        w.line("@PJL SET %s = %s\r\n", name, tray);
}

// --- the job part ------------------------------------------------------------------------------

// The job name's printable characters, each double quote of a single-byte character turned
// into an apostrophe.
void printableJobName(char* name, size_t size, const char* jobName) {
    pjl_copy_printable(name, size, jobName);
    // Stepping with CharNextA skips the second byte of double-byte characters, so only a real
    // quote is replaced. A quote left in the name would end the quoted value early.
    for (char* c = name; *c; c = CharNextA(c)) {
        if (*c == '"')
            *c = '\'';
    }
}

// Also stores the name in the global record, which is why the record is not const here. The 81
// bytes hold 80 characters and the NUL and fit the 82-byte field. A job without a printable name
// still gets its JOB line, just without NAME.
void writeJobName(LineWriter& w, GLOBALQIJL& g) {
    char name[81];
    printableJobName(name, sizeof name, g.JOBNAME);
    std::memcpy(g.job_command_name, name, sizeof name);
    if (name[0])
        w.line("@PJL JOB NAME = \"%s\"\r\n", name);
    else
        w.line("@PJL JOB\r\n");
}

// The name and password depend on their given flags, not on their text, so an empty value that was
// given is still written. Each charset goes out only together with its text, and a negative
// charset means none. The encryption method and setting are independent of both.
void writeAuthentication(LineWriter& w, const GLOBALQIJL& g) {
    if (g.AUTHENTICATIONUSERNAMEGIVEN == 1) {
        w.quoted("AUTHENTICATIONUSERNAME", g.AUTHENTICATIONUSERNAME);
        if (g.AUTHENTICATIONUSERNAMECHARSET >= 0)
            w.line("@PJL SET AUTHENTICATIONUSERNAMECHARSET = %d\r\n",
                   g.AUTHENTICATIONUSERNAMECHARSET);
    }
    if (g.AUTHENTICATIONPASSWORDGIVEN == 1) {
        w.quoted("AUTHENTICATIONPASSWORD", g.AUTHENTICATIONPASSWORD);
        if (g.AUTHENTICATIONPASSWORDCHARSET >= 0)
            w.line("@PJL SET AUTHENTICATIONPASSWORDCHARSET = %d\r\n",
                   g.AUTHENTICATIONPASSWORDCHARSET);
    }
    if (g.AUTHENTICATIONENCRYPTMETHODGIVEN != 0)
        w.line("@PJL SET AUTHENTICATIONENCRYPTMETHOD = %d\r\n", g.AUTHENTICATIONENCRYPTMETHOD);
    if (g.AUTHENTICATIONENCRYPTSETTING[0])
        w.line("@PJL SET AUTHENTICATIONENCRYPTSETTING = %s\r\n",
               pjl_clean_text(g.AUTHENTICATIONENCRYPTSETTING).c_str());
}

void writeStoredJob(LineWriter& w, const GLOBALQIJL& g) {
    if (g.PROOFPRINT == 1)
        w.line("@PJL PROOFJOB\r\n");
    if (g.SECUREPRINT == 1)
        w.line("@PJL SECUREJOB\r\n");
    // A paused job states SAVEMODE as ON or OFF, whichever it holds; any other job mentions it
    // only when it is on.
    if (g.PAUSEDJOB == 1) {
        w.line("@PJL PAUSEDJOB\r\n");
        w.onOff("SAVEMODE", g.SAVEMODE);
    } else if (g.SAVEMODE == 1) {
        w.line("@PJL SET SAVEMODE = ON\r\n");
    }
    // ACCESSMODE goes out only for a saved job, whichever branch above wrote the SAVEMODE line.
    if (g.SAVEMODE == 1)
        w.keyword("ACCESSMODE", g.ACCESSMODE);
    if (g.FORMJOB == 1) {
        w.line("@PJL FORMJOB\r\n");
        w.line("@PJL SET FORMNUMBER = %d\r\n", g.FORMNUMBER);
        w.quoted("FORMNAME", g.FORMNAME);
    }
    if (g.REUSABLESTOREDJOB == 1)
        w.line("@PJL REUSABLESTOREDJOB\r\n");
}

void writeIdentity(LineWriter& w, const GLOBALQIJL& g) {
    // The size is chosen so that the longest name exactly fills a line: 20 characters up to the
    // opening quote, 232 of name, the closing quote and CR LF make 255. A larger buffer would let
    // the cut in line() take the closing quote.
    char name[233];
    printableJobName(name, sizeof name, g.JOBNAME);
    if (name[0])
        w.line("@PJL SET JOBNAME = \"%s\"\r\n", name);
    if (g.LOCALSTORAGEPRINT == 1)
        w.line("@PJL SET DISKIMAGE = ON\r\n");
    if (g.OWNERID[0])
        w.quoted("OWNERID", g.OWNERID);
    if (g.JOBID[0])
        w.quoted("JOBID", g.JOBID);
    if (g.JOBPASSWORD2[0])
        w.quoted("JOBPASSWORD2", g.JOBPASSWORD2);
    if (g.JOBPASSWORD3[0])
        w.quoted("JOBPASSWORD3", g.JOBPASSWORD3);
    if (g.JOBPASSWORD4[0])
        w.quoted("JOBPASSWORD4", g.JOBPASSWORD4);
    // -1 marks a value that was not given, so 0 is a real method or setting and is written.
    if (g.JOBPASSWORDENCRYPTMETHOD != -1)
        w.line("@PJL SET JOBPASSWORDENCRYPTMETHOD = %d\r\n", g.JOBPASSWORDENCRYPTMETHOD);
    if (g.JOBPASSWORDENCRYPTSETTING != -1)
        w.line("@PJL SET JOBPASSWORDENCRYPTSETTING = %d\r\n", g.JOBPASSWORDENCRYPTSETTING);
    if (g.JOBPASSWORD[0])
        w.line("@PJL SET JOBPASSWORD = %s\r\n", pjl_clean_text(g.JOBPASSWORD).c_str());
    if (g.DATE[0])
        w.quoted("DATE", g.DATE);
    if (g.TIME[0])
        w.quoted("TIME", g.TIME);
}

void writeCopiesAndSheets(LineWriter& w, const GLOBALQIJL& g) {
    // JOBOFFSET is written for each full header, and COLLATE codes other than 3 and 4 come out as
    // OFF.
    w.line("@PJL SET JOBOFFSET = %s\r\n", g.COLLATE == 3   ? "ROTATE"
                                          : g.COLLATE == 4 ? "SHIFT"
                                                           : "OFF");
    if (g.COPIES != 0)
        w.line("@PJL SET COPIES = %u\r\n", g.COPIES);
    if (g.QTY != 0)
        w.line("@PJL SET QTY = %u\r\n", g.QTY);
    struct Sheet {
        const char* name;
        BYTE mode, tray, media;
        // Chooses what decides the tray line: for the covers a tray being given, for the slip
        // sheet the mode being something other than 0 or 1.
        bool trayAlways;
    } sheets[] = {
        {"FRONTCOVERPRINT", g.FRONTCOVERPRINT, g.FRONTCOVERPRINTTRAY, g.FRONTCOVERPRINTMEDIA, true},
        {"BACKCOVERPRINT", g.BACKCOVERPRINT, g.BACKCOVERPRINTTRAY, g.BACKCOVERPRINTMEDIA, true},
        {"SLIPSHEETPRINT", g.SLIPSHEETPRINT, g.SLIPSHEETPRINTTRAY, g.SLIPSHEETPRINTMEDIA, false}};
    for (const Sheet& s : sheets) {
        w.keyword(s.name, s.mode);
        const bool trays = s.trayAlways ? s.tray != 0 : (s.mode != 0 && s.mode != 1);
        // The medium depends on the tray test too: without it no MEDIA line follows, even when a
        // medium is set.
        if (!trays)
            continue;
        trayLine(w, (std::string(s.name) + "TRAY").c_str(), s.tray, g);
        if (s.media != 0)
            w.keywordOf((std::string(s.name) + "MEDIA").c_str(), "MEDIATYPE", s.media);
    }
}

// Writes only the measures that belong to the trim mode; other modes add nothing. The caller has
// already written the TRIMMODE line. In mode 5, size code 24 carries its own width and length, so
// those two lines follow the size keyword.
void writeTrimming(LineWriter& w, const GLOBALQIJL& g) {
    switch (g.TRIMMODE) {
        case 2:
            w.tenths("SIDEEDGECUT", g.SIDEEDGECUT);
            break;
        case 3:
            w.tenths("SINGLECUTFINISHSIZELENGTH", g.SINGLECUTFINISHSIZELENGTH);
            break;
        case 4:
            w.tenths("SIDEEDGECUT", g.SIDEEDGECUT);
            w.tenths("TOPCUT", g.TOPCUT);
            w.tenths("BOTTOMCUT", g.BOTTOMCUT);
            break;
        case 5:
            w.keywordOf("TRIPLECUTFINISHSIZE", "APLPAGESIZE", g.TRIPLECUTFINISHSIZE);
            if (g.TRIPLECUTFINISHSIZE == 24) {
                w.tenths("TRIPLECUTFINISHSIZECUSTOMWIDTH", g.TRIPLECUTFINISHSIZECUSTOMWIDTH);
                w.tenths("TRIPLECUTFINISHSIZECUSTOMLENGTH", g.TRIPLECUTFINISHSIZECUSTOMLENGTH);
            }
            w.tenths("FINISHSIZEVERTADJUSTMENT", g.FINISHSIZEVERTADJUSTMENT);
            break;
        default:
            break;
    }
}

void writeBinding(LineWriter& w, const GLOBALQIJL& g) {
    if (g.PERFECTBIND != 0) {
        w.keyword("PERFECTBIND", g.PERFECTBIND);
        // Code 2 writes its keyword alone; the sizes, trays, trimming and adjustments below are
        // for the other codes. The two image adjustments then go out even when they are 0.
        if (g.PERFECTBIND != 2) {
            if (g.PERFECTBINDPAPERSIZE != 0) {
                w.keywordOf("PERFECTBINDPAPERSIZE", "APLPAGESIZE", g.PERFECTBINDPAPERSIZE);
                if (g.PERFECTBINDPAPERSIZE == 24) {
                    w.tenths("PERFECTBINDPAPERCUSTOMLENGTH", g.PERFECTBINDPAPERCUSTOMLENGTH);
                    w.tenths("PERFECTBINDPAPERCUSTOMWIDTH", g.PERFECTBINDPAPERCUSTOMWIDTH);
                }
            }
            if (g.PERFECTBINDPAPERTRAY != 0)
                w.keywordOf("PERFECTBINDPAPERTRAY", "TRAY", g.PERFECTBINDPAPERTRAY);
            if (g.PERFECTBINDCOVERTRAY != 0)
                w.keyword("PERFECTBINDCOVERTRAY", g.PERFECTBINDCOVERTRAY);
            if (g.TRIMMODE != 0) {
                w.keyword("TRIMMODE", g.TRIMMODE);
                writeTrimming(w, g);
            }
            w.tenths("IMAGEVERTADJUSTMENT", g.IMAGEVERTADJUSTMENT);
            w.tenths("IMAGEHORIZADJUSTMENT", g.IMAGEHORIZADJUSTMENT);
            if (g.BINDPOSITION != 0)
                w.keyword("BINDPOSITION", g.BINDPOSITION);
        }
    }
    if (g.RINGBINDMODE != 0) {
        w.keyword("RINGBINDMODE", g.RINGBINDMODE);
        if (g.RINGBINDMODE != 1 && g.BINDPOSITION != 0)
            w.keyword("BINDPOSITION", g.BINDPOSITION);
    }
    if (g.TRIMTRIMMODE != 0)
        w.keyword("TRIMTRIMMODE", g.TRIMTRIMMODE);
    // Tested against -1 rather than 0, because a cut of 0 is a valid value and is written as 0.0.
    if (g.TRIMSIDEEDGECUT != -1)
        w.tenths("TRIMSIDEEDGECUT", g.TRIMSIDEEDGECUT);
    if (g.SEPARATIONSHEETMODE != 0) {
        w.keyword("SEPARATIONSHEETMODE", g.SEPARATIONSHEETMODE);
        if (g.SEPARATIONSHEETMODE != 1)
            w.line("@PJL SET SEPARATIONSHEETCYCLE = %d\r\n", g.SEPARATIONSHEETCYCLE);
    }
}

void writeHostAndTrays(LineWriter& w, const GLOBALQIJL& g) {
    if (g.documentBodyTray != 0)
        trayLine(w, "DOCBODYTRAY", g.documentBodyTray, g);
    if (g.IMAGEDIRECTION != 0)
        w.keyword("IMAGEDIRECTION", g.IMAGEDIRECTION);
    if (g.HOSTCHARSET[0])
        w.quoted("HOSTCHARSET", g.HOSTCHARSET);
    if (g.DISPCHARSET[0])
        w.quoted("DISPCHARSET", g.DISPCHARSET);
    if (g.HOSTCHARSET2GIVEN == 1)
        w.line("@PJL SET HOSTCHARSET2 = %d\r\n", g.HOSTCHARSET2);
    if (g.DISPCHARSET2GIVEN == 1)
        w.line("@PJL SET DISPCHARSET2 = %d\r\n", g.DISPCHARSET2);
    if (g.HOSTPRINTERNAME[0]) {
        char name[65];
        // The second argument counts the text without its NUL, so 64 needs the 65-byte array. This
        // differs from pjl_copy_printable, whose size includes the NUL.
        pjl_copy_string(name, 64, g.HOSTPRINTERNAME);
        w.quoted("HOSTPRINTERNAME", name);
    }
    w.line("@PJL SET MEMORYSIZE = %d\r\n", g.MEMORYSIZE);
    w.onOff("AUTOTRAYCHANGE", g.AUTOTRAYCHANGE);
    if (g.CHAPTERPRINT == 1) {
        w.line("@PJL SET CHAPTERPRINT = ON\r\n");
        // The arrays count from 0 and the variables from 1, so entry 0 becomes CHAPTERPRINTTRAY1.
        // Entries left at 0 are skipped one by one; a chapter may have a tray but no medium.
        for (int n = 0; n < kQijlChapterCount; ++n) {
            if (g.CHAPTERPRINTTRAY[n] != 0) {
                if (const char* tray = trayName(g.CHAPTERPRINTTRAY[n], g))
                    w.line("@PJL SET CHAPTERPRINTTRAY%d = %s\r\n", n + 1, tray);
            }
            if (g.CHAPTERPRINTDUPLEX[n] != 0) {
                if (const char* word =
                        PJL_KeywordOfCode(PJL_KeywordsOf("DUPLEX"), g.CHAPTERPRINTDUPLEX[n]))
                    w.line("@PJL SET CHAPTERPRINTDUPLEX%d = %s\r\n", n + 1, word);
            }
            if (g.CHAPTERPRINTMEDIA[n] != 0) {
                if (const char* word =
                        PJL_KeywordOfCode(PJL_KeywordsOf("MEDIATYPE"), g.CHAPTERPRINTMEDIA[n]))
                    w.line("@PJL SET CHAPTERPRINTMEDIA%d = %s\r\n", n + 1, word);
            }
        }
    }
    w.keyword("TABPOSITION", g.TABPOSITION);
    w.onOff("TABSTOCKSHIFTPRINT", g.TABSTOCKSHIFTPRINT);
    if (g.PRINTERSTAMP != 0)
        w.onOff("PRINTERSTAMP", g.PRINTERSTAMP);
    if (g.JAMRECOVERY != 0)
        w.onOff("JAMRECOVERY", g.JAMRECOVERY);
}

void writeFinishing(LineWriter& w, const GLOBALQIJL& g) {
    // Staple codes from 5 up are written as the keyword followed by PORT, lower ones as the plain
    // keyword.
    if (g.STAPLE != 0)
        w.keywordOf("STAPLE", "STAPLE", g.STAPLE, g.STAPLE >= 5 ? "PORT" : "");
    // Code 1 is OFF, codes 5 and 6 use their keyword as it stands, and other non-zero codes take
    // the PORT suffix. A new punch code therefore gets PORT unless it is added to the second test.
    if (g.PUNCH == 1)
        w.line("@PJL SET PUNCH = OFF\r\n");
    else if (g.PUNCH == 5 || g.PUNCH == 6)
        w.keyword("PUNCH", g.PUNCH);
    else if (g.PUNCH != 0)
        w.keywordOf("PUNCH", "PUNCH", g.PUNCH, "PORT");
    if (g.PUNCH != 0 && g.PUNCH != 1 && g.PUNCHHOLE != 0)
        w.keyword("PUNCHHOLE", g.PUNCHHOLE);
    if (g.FOLD != 0)
        w.keyword("FOLD", g.FOLD);
    if (g.USERID[0])
        w.quoted("USERID", g.USERID);
    if (g.FOLDWIDTH[0])
        w.line("@PJL SET FOLDWIDTH = %s\r\n", pjl_clean_text(g.FOLDWIDTH).c_str());
    if (g.EDGEFOLD == 1)
        w.line("@PJL SET EDGEFOLD = ON\r\n");
    if (g.FOLDOPENSIDE != 0)
        w.keyword("FOLDOPENSIDE", g.FOLDOPENSIDE);
    if (g.PILINGFOLD != 0)
        w.onOff("PILINGFOLD", g.PILINGFOLD);
    if (g.STAMP != 0)
        w.onOff("STAMP", g.STAMP);
    // The given flag decides, so a user code that was given empty still produces its line; the
    // billing code below works the same way.
    if (g.USERCODEGIVEN == 1)
        w.quoted("USERCODE", g.USERCODE);
    if (g.BILLINGCODEGIVEN == 1)
        w.quoted("BILLINGCODE", g.BILLINGCODE);
}

// Builds the DUPLEX_NUP number of PRINTINFO. A booklet code of 2 or 3 decides it alone. One page
// per sheet side gives 1 for duplex and 0 for simplex. Other layouts combine 0x200 (duplex) or
// 0x100 (simplex) with one bit for the group of NUP codes: NUP 4 with duplex gives 0x20200,
// printed as 00020200. A NUP code outside the groups, such as 0, keeps only the duplex or simplex
// bit.
DWORD duplexNup(const GLOBALQIJL& g, const QIJLDATA& d) {
    if (g.BOOKLET == 2)
        return 0x800;
    if (g.BOOKLET == 3)
        return 0x400;
    const BYTE nup = d.NUPPARAM.NUP;
    const bool duplex = d.DUPLEX == 1;
    if (nup == 1)
        return duplex ? 1 : 0;
    DWORD value = duplex ? 0x200 : 0x100;
    if (nup == 2 || nup == 3 || (nup >= 16 && nup <= 18) || (nup >= 22 && nup <= 24))
        value |= 0x10000;
    else if ((nup >= 4 && nup <= 7) || nup == 19)
        value |= 0x20000;
    else if ((nup >= 8 && nup <= 11) || nup == 20)
        value |= 0x100000;
    else if ((nup >= 12 && nup <= 15) || nup == 21)
        value |= 0x200000;
    return value;
}

// Grades the page scale for PRINTINFO: 1 below 50 percent, 2 below 100, 3 at 100, 4 up to 200, 5
// above that. Scales are in 1/100 percent, so 10000 is 100 percent. SCALETYPE 1 counts as unscaled
// whatever the scales say.
int scaling(const QIJLDATA& d, const PAGEQIJL& p) {
    if (d.SCALETYPE == 1)
        return 3;
    // Corrects the scale for the change of resolution: 20000 from 300 to 600 dots per inch is
    // 20000 * 300 / 600 = 10000, unscaled in real size. SRCRESOLUTIONW pairs with
    // deviceResolutionH since both are the horizontal one. A device resolution of 0 leaves the
    // scale uncorrected instead of dividing by zero.
    const LONG h = p.deviceResolutionH ? p.horizontalScale * p.SRCRESOLUTIONW / p.deviceResolutionH
                                       : p.horizontalScale;
    const LONG v = p.deviceResolutionV ? p.verticalScale * p.SRCRESOLUTIONH / p.deviceResolutionV
                                       : p.verticalScale;
    const LONG dh = h > 10000 ? h - 10000 : 10000 - h;
    const LONG dv = v > 10000 ? v - 10000 : 10000 - v;
    // The axis further from 100 percent decides, and on a tie the smaller scale does: 9000 and
    // 11000 give 9000, grade 2.
    const LONG s = dh > dv ? h : dv > dh ? v : (h < v ? h : v);
    if (s < 5000)
        return 1;
    if (s < 10000)
        return 2;
    if (s > 20000)
        return 5;
    if (s > 10000)
        return 4;
    return 3;
}

// Adds one bit per feature group: 8 for a watermark, form overlay or page caption, 4 for a poster
// or booklet, 2 for covers, slip sheets or chapters. A watermark with a front cover gives 10,
// printed as 0000000A. The booklet, cover and slip sheet tests compare with code 1, so a code of 0
// sets the bit as well.
DWORD otherInfo(const GLOBALQIJL& g, const QIJLDATA& d, const PAGEQIJL& p) {
    DWORD value = 0;
    bool caption = false;
    for (const CAPPARAM& c : p.captions)
        caption = caption || c.CAPTION == 1;
    if (d.WMKINFO.WATERMARK == 1 || g.FORMOVERLAY == 1 || caption)
        value += 8;
    if (d.POSTERPRNTPARAM.POSTERPRINT != 0 || g.BOOKLET != 1)
        value += 4;
    if (g.FRONTCOVERPRINT != 1 || g.BACKCOVERPRINT != 1 || g.SLIPSHEETPRINT != 1 ||
        g.CHAPTERPRINT == 1)
        value += 2;
    return value;
}

void writeMarking(LineWriter& w, const GLOBALQIJL& g) {
    const struct {
        const char* name;
        BYTE code;
    } words[] = {{"MARKINGTYPE", g.MARKINGTYPE}, {"PATTERNADDITIONSTATUS", g.PATTERNADDITIONSTATUS},
                 {"UCPPATTERN", g.UCPPATTERN},   {"COPYGUARD", g.COPYGUARD},
                 {"COPYGUARDEX", g.COPYGUARDEX}, {"SECURITYTRACE", g.SECURITYTRACE},
                 {"PATTERNAREA", g.PATTERNAREA}, {"UCPPATTERNCOLOR", g.UCPPATTERNCOLOR}};
    // The table order is the line order. The words are split into groups because numeric lines
    // stand between them.
    for (const auto& word : words) {
        if (word.code != 0)
            w.keyword(word.name, word.code);
    }
    if (g.UCPPATTERNDENSITY != 0)
        w.line("@PJL SET UCPPATTERNDENSITY = %d\r\n", g.UCPPATTERNDENSITY);
    for (const auto& word : {std::make_pair("UCPFGEFFECT", g.UCPFGEFFECT),
                             std::make_pair("UCPBGEFFECT", g.UCPBGEFFECT),
                             std::make_pair("UCPMASKTYPE", g.UCPMASKTYPE)}) {
        if (word.second != 0)
            w.keyword(word.first, word.second);
    }
    // Here -1 means not given, so 0 is written, unlike the density above, where 0 leaves the line
    // out.
    if (g.DEVICECONTROLTYPE != -1)
        w.line("@PJL SET DEVICECONTROLTYPE = %d\r\n", g.DEVICECONTROLTYPE);
    for (const auto& word :
         {std::make_pair("TRACEINFO", g.TRACEINFO), std::make_pair("EMBEDMODE", g.EMBEDMODE),
          std::make_pair("PATTERNDENSITY", g.PATTERNDENSITY)}) {
        if (word.second != 0)
            w.keyword(word.first, word.second);
    }
    // The printer reads the level under this spelling.
    if (g.ERRORCORRECTIONLEVEL != -1)
        w.line("@PJL SET ERRORCORERECTIONLEVEL = %d\r\n", g.ERRORCORRECTIONLEVEL);
    for (const auto& word : {std::make_pair("REFRESHCOPY", g.REFRESHCOPY),
                             std::make_pair("EMBEDDINGPOSITION", g.EMBEDDINGPOSITION),
                             std::make_pair("EMBEDDINGBARCODEFORMAT", g.EMBEDDINGBARCODEFORMAT)}) {
        if (word.second != 0)
            w.keyword(word.first, word.second);
    }
}

void writeJobTail(LineWriter& w, const GLOBALQIJL& g, const QIJLDATA& d, const PAGEQIJL& p) {
    if (g.OTHER[0])
        w.line("@PJL COMMENT OTHER = \"%s\"\r\n", pjl_clean_text(g.OTHER).c_str());
    const WMKINFO& wmk = d.WMKINFO;
    // The comment is written for a watermark of kind 1 unless both its font pattern and its
    // background are code 1.
    if (wmk.WATERMARK == 1 && wmk.WMKKIND == 1 &&
        (wmk.WMKFONTPATTERN != 1 || wmk.WMKBACKGROUND != 1))
        w.line("@PJL COMMENT COPYGUARD\r\n");
    w.line("@PJL SET PRINTINFO = \"DUPLEX_NUP=%08X/SCALING=%d/OTHER=%08X\"\r\n",
           static_cast<unsigned>(duplexNup(g, d)), scaling(d, p),
           static_cast<unsigned>(otherInfo(g, d, p)));
    if (g.host_computer_name[0])
        w.quoted("HOSTNAME", g.host_computer_name);
    if (g.host_login_name[0])
        w.quoted("HOSTLOGINNAME", g.host_login_name);
    if (g.HOSTPORTNAME[0]) {
        char port[65];
        pjl_copy_string(port, 64, g.HOSTPORTNAME);
        w.quoted("HOSTPORTNAME", port);
    }
    // The text INVALID stands for having no track id, so it is treated like an empty one.
    if (g.TRACKID[0] && std::strcmp(g.TRACKID, "INVALID") != 0)
        w.quoted("TRACKID", g.TRACKID);
    if (g.PAPERFEEDADJUST != 0)
        w.onOff("PAPERFEEDADJUST", g.PAPERFEEDADJUST);
    if (g.PAPERERRORCHECK != 0)
        w.onOff("PAPERERRORCHECK", g.PAPERERRORCHECK);
    writeMarking(w, g);
}

// Writes the job information in a fixed order that starts with the JOB line. The kept pass-through
// lines come straight after it and go directly to the storage; this works because the lines before
// them are already there.
void pjl_write_job_info(LineWriter& w, GLOBALQIJL& g, const QIJLDATA& d, const PAGEQIJL& p) {
    writeJobName(w, g);
    if (g.passThroughHead)
        flushPassThroughQijl(&g, w.storage());
    writeAuthentication(w, g);
    writeStoredJob(w, g);
    writeIdentity(w, g);
    writeCopiesAndSheets(w, g);
    writeBinding(w, g);
    writeHostAndTrays(w, g);
    writeFinishing(w, g);
    writeJobTail(w, g, d, p);
}

// --- the settings part -------------------------------------------------------------------------

void writeEconomy(LineWriter& w, const QIJLDATA& d) {
    w.keyword("ECONOMODEFILL", d.ECONOMODEFILL);
    w.keyword("ECONOMODELINE", d.ECONOMODELINE);
    w.keyword("ECONOMODETEXT", d.ECONOMODETEXT);
    w.keyword("ECONOMODEIMAGE", d.ECONOMODEIMAGE);
}

void writePlanes(LineWriter& w, const QIJLDATA& d) {
    w.line("@PJL SET DATAMODE = %s\r\n", d.COLORSELECTTWIN == 1 ? "TWIN" : "COLOR");
    w.onOff("PLANESELECTK", d.COLORMODE.PLANESELECTK);
    w.onOff("PLANESELECTC", d.COLORMODE.PLANESELECTC);
    w.onOff("PLANESELECTM", d.COLORMODE.PLANESELECTM);
    w.onOff("PLANESELECTY", d.COLORMODE.PLANESELECTY);
}

// Writes the duplex state, the binding that belongs to it and, if a binding was set, the margins.
// Simplex jobs take SIMPLEXBINDING but look it up in the BINDING list. Margins are left out unless
// BOOKLET is 1 and there is no poster.
void writeDuplex(LineWriter& w, const GLOBALQIJL& g, const QIJLDATA& d) {
    bool binding = false;
    if (d.DUPLEX == 1) {
        w.line("@PJL SET DUPLEX = ON\r\n");
        if (g.BINDING != 0) {
            w.keyword("BINDING", g.BINDING);
            binding = true;
        }
    } else {
        w.line("@PJL SET DUPLEX = OFF\r\n");
        if (g.SIMPLEXBINDING != 0) {
            w.keywordOf("SIMPLEXBINDING", "BINDING", g.SIMPLEXBINDING);
            binding = true;
        }
    }
    if (binding && g.BOOKLET == 1 && d.POSTERPRNTPARAM.POSTERPRINT == 0) {
        // A margin given in 0.1 mm wins over the one converted from dots, which is in thousandths
        // of a millimetre by now: 125 tenths gives 12.5, and 5000 thousandths gives 5.0. The job
        // check must have run first, or MARGINODD would still be in dots.
        w.line("@PJL SET MARGINODD = %.1f\r\n",
               d.MARGINODDMMGIVEN == 1 ? d.MARGINODDMM / 10.0 : d.MARGINODD / 1000.0);
        w.line("@PJL SET MARGINEVEN = %.1f\r\n",
               d.MARGINEVENMMGIVEN == 1 ? d.MARGINEVENMM / 10.0 : d.MARGINEVEN / 1000.0);
    }
}

void writeMediaNames(LineWriter& w, const GLOBALQIJL& g) {
    for (int n = 0; n < kQijlMediaNameCount; ++n) {
        const MEDIANAMESLOT& slot = g.mediaNames[n];
        if (slot.MEDIANAME[0]) {
            const std::string name = "MEDIA" + std::to_string(n + 1) + "NAME";
            w.quoted(name.c_str(), slot.MEDIANAME);
        }
        // Name and charset are independent: either can go out without the other, and charset 0
        // counts as not given.
        if (slot.MEDIANAMECHARSET != 0)
            w.line("@PJL SET MEDIA%dNAMECHARSET = %d\r\n", n + 1, slot.MEDIANAMECHARSET);
    }
}

void writeSettings(LineWriter& w, const GLOBALQIJL& g, const QIJLDATA& d, const PAGEQIJL& p) {
    trayLine(w, "TRAY", d.TRAY, g);
    // Media code 42 gets no line, here or in writeChangedSettings; keep the two in step.
    if (d.MEDIATYPE != 42)
        w.keyword("MEDIATYPE", d.MEDIATYPE);
    writeMediaNames(w, g);
    if (d.OUTBIN != 0)
        w.keyword("OUTBIN", d.OUTBIN);
    if (d.PAPERFACE != 0)
        w.keyword("PAPERFACE", d.PAPERFACE);
    if (d.WHITEPAPERSUPPRESS != 0)
        w.onOff("WHITEPAPERSUPPRESS", d.WHITEPAPERSUPPRESS);
    w.onOff("DRAWLINEBOLD", d.DRAWLINEBOLD);
    w.keyword("SMOOTHING", d.SMOOTHING);
    w.keyword("ECONOMODE", d.ECONOMODE);
    // The settings per object kind matter only under economy mode 2, so other modes leave them
    // out.
    if (d.ECONOMODE == 2)
        writeEconomy(w, d);
    w.keyword("QUALITYMODE", d.QUALITYMODE);
    // COLORSELECT picks the DATAMODE line: 2 gives TWIN or GRAYSCALE, 1 gives TWIN or COLOR
    // followed by the four planes, and other codes give none.
    if (d.COLORSELECT == 2)
        w.line("@PJL SET DATAMODE = %s\r\n", d.TWINCOLORMODE == 1 ? "TWIN" : "GRAYSCALE");
    else if (d.COLORSELECT == 1)
        writePlanes(w, d);
    if (d.VAGUEJUDGMENT != 0)
        w.onOff("VAGUEJUDGMENT", d.VAGUEJUDGMENT);
    w.line("@PJL SET FIRSTPAGEORDER = ON\r\n");
    // A mixed-direction result of 0 (an invalid MIXEDDIRROTATION) has no keyword: no line.
    w.keyword("MIXEDDIRROTATION", p.mixedDirRotation);
    writeDuplex(w, g, d);
    w.onOff("PAGESEPARATION", d.PAGESEPARATION);
}

// Writes only settings that differ from the previous part, so it relies on those having been
// written before. For values whose 0 means not given, a change to 0 writes nothing and the earlier
// line stays the last word.
void writeChangedSettings(LineWriter& w, const GLOBALQIJL& g, const QIJLDATA& prev,
                          const QIJLDATA& d) {
    if (d.TRAY != prev.TRAY) {
        // A new tray brings the automatic tray change setting with it, written ahead of the tray
        // line although that setting itself is not compared.
        w.onOff("AUTOTRAYCHANGE", g.AUTOTRAYCHANGE);
        trayLine(w, "TRAY", d.TRAY, g);
    }
    if (d.MEDIATYPE != prev.MEDIATYPE && d.MEDIATYPE != 42)
        w.keyword("MEDIATYPE", d.MEDIATYPE);
    if (d.OUTBIN != prev.OUTBIN && d.OUTBIN != 0)
        w.keyword("OUTBIN", d.OUTBIN);
    if (d.PAPERFACE != prev.PAPERFACE && d.PAPERFACE != 0)
        w.keyword("PAPERFACE", d.PAPERFACE);
    if (d.WHITEPAPERSUPPRESS != prev.WHITEPAPERSUPPRESS && d.WHITEPAPERSUPPRESS != 0)
        w.onOff("WHITEPAPERSUPPRESS", d.WHITEPAPERSUPPRESS);
    if (d.DRAWLINEBOLD != prev.DRAWLINEBOLD)
        w.onOff("DRAWLINEBOLD", d.DRAWLINEBOLD);
    if (d.SMOOTHING != prev.SMOOTHING)
        w.keyword("SMOOTHING", d.SMOOTHING);
    const bool objectsDiffer =
        d.ECONOMODEFILL != prev.ECONOMODEFILL || d.ECONOMODELINE != prev.ECONOMODELINE ||
        d.ECONOMODETEXT != prev.ECONOMODETEXT || d.ECONOMODEIMAGE != prev.ECONOMODEIMAGE;
    if (d.ECONOMODE != prev.ECONOMODE) {
        w.keyword("ECONOMODE", d.ECONOMODE);
        if (d.ECONOMODE == 2)
            writeEconomy(w, d);
    } else if (d.ECONOMODE == 2 && objectsDiffer) {
        // The mode itself is unchanged but an object kind differs, so ON is stated again ahead of
        // the four object lines.
        w.line("@PJL SET ECONOMODE = ON\r\n");
        writeEconomy(w, d);
    }
    if (d.QUALITYMODE != prev.QUALITYMODE)
        w.keyword("QUALITYMODE", d.QUALITYMODE);
    if (d.COLORSELECT != prev.COLORSELECT) {
        if (d.COLORSELECT == 2)
            w.line("@PJL SET DATAMODE = GRAYSCALE\r\n");
        else if (d.COLORSELECT == 1)
            writePlanes(w, d);
    }
    if (d.VAGUEJUDGMENT != prev.VAGUEJUDGMENT && d.VAGUEJUDGMENT != 0)
        w.onOff("VAGUEJUDGMENT", d.VAGUEJUDGMENT);
    // The binding and margins are written again only when the duplex state itself changes.
    if (d.DUPLEX != prev.DUPLEX)
        writeDuplex(w, g, d);
    if (d.PAGESEPARATION != prev.PAGESEPARATION)
        w.onOff("PAGESEPARATION", d.PAGESEPARATION);
}

// --- the page block -----------------------------------------------------------------------------

double millimetres(LONG tenths, LONG dots, LONG resolution) {
    if (tenths != 0)
        return tenths / 10.0;
    return resolution ? static_cast<double>(dots) / resolution * 25.4 : 0.0;
}

// When one bit per dot goes with a depth of 2 or more, the depth is the number reported:
// BITSPERDOT 1 with DEPTHPERDOTS 4 gives 4.
LONG bitsPerDot(const PAGEQIJL& p) {
    return p.DEPTHPERDOTS >= 2 && p.BITSPERDOT == 1 ? p.DEPTHPERDOTS : p.BITSPERDOT;
}

// A null previous page means the first one, which states all its values; later pages state only
// differences. The chapter lines at the end are the exception: they are not compared and go out
// for each page whose chapterFlag is 1.
void writePage(LineWriter& w, const PAGEQIJL* prev, const PAGEQIJL& p, const GLOBALQIJL& g) {
    if (!prev || prev->outputOrientation != p.outputOrientation)
        w.keywordOf("APLPAGELAYOUT", "APLPAGELAYOUT", p.outputOrientation);
    // The same size keyword is written under both PAPER and APLPAGESIZE. A size code of 0 leaves
    // both out.
    if (p.outputPaperSize != 0 && (!prev || prev->outputPaperSize != p.outputPaperSize)) {
        w.keywordOf("PAPER", "APLPAGESIZE", p.outputPaperSize);
        w.keywordOf("APLPAGESIZE", "APLPAGESIZE", p.outputPaperSize);
    }
    const bool customChanged = !prev || prev->pageWidth != p.pageWidth ||
                               prev->pageLength != p.pageLength ||
                               prev->deviceResolutionH != p.deviceResolutionH ||
                               prev->deviceResolutionV != p.deviceResolutionV;
    // Only size code 24 needs explicit dimensions. The resolutions are part of the comparison
    // because the dimensions may be computed from dots.
    if (p.outputPaperSize == 24 && customChanged) {
        w.line("@PJL SET CUSTOMWIDTH = %.1f\r\n",
               millimetres(p.width, p.pageWidth, p.deviceResolutionH));
        w.line("@PJL SET CUSTOMLENGTH = %.1f\r\n",
               millimetres(p.length, p.pageLength, p.deviceResolutionV));
    }
    if (!prev || prev->deviceResolutionH != p.deviceResolutionH)
        w.line("@PJL SET RESOLUTION = %d\r\n", p.deviceResolutionH);
    if (!prev)
        w.line("@PJL SET BITSPERDOT = %d\r\n", bitsPerDot(p));
    else if (prev->BITSPERDOT != p.BITSPERDOT)
        w.line("@PJL SET BITSPERDOT = %d\r\n", p.BITSPERDOT);
    if (!prev || prev->PAGEORIGINX != p.PAGEORIGINX)
        w.line("@PJL SET PAGEORIGINX = %d\r\n", p.PAGEORIGINX);
    if (!prev || prev->PAGEORIGINY != p.PAGEORIGINY)
        w.line("@PJL SET PAGEORIGINY = %d\r\n", p.PAGEORIGINY);
    if (!prev || prev->rotate != p.rotate)
        w.line("@PJL SET ROTATE = %s\r\n", !p.rotate ? "OFF" : g.FORMJOB == 1 ? "LEFT" : "RIGHT");
    if (p.chapterFlag != 1)
        return;
    const CHAPTERPAGEENTRY* entry = p.chapterEntry;
    // A flagged page without an entry, or with an entry that sets no CHAPTERPAGE, says OFF and
    // stops before the entry is read further.
    if (!entry || entry->CHAPTERPAGE == 0) {
        w.line("@PJL SET CHAPTERPAGE = OFF\r\n");
        return;
    }
    w.keywordOf("CHAPTERPAGE", "CHAPTERPAGE#", entry->CHAPTERPAGE);
    // Chapter page code 3 is written without a tray.
    if (entry->CHAPTERPAGE != 3)
        w.keywordOf("CHAPTERPAGETRAY", "CHAPTERPAGETRAY#", entry->CHAPTERPAGETRAY);
}

// Checks and empties the storage before a write, logging the failure if either step does not
// succeed. The null check has to come first, as the clear uses the pointer.
bool startStorage(VSTOR* storage, const char* function) {
    if (!storage) {
        POSTLOG_Exception(function, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return false;
    }
    if (!VSTOR_ClearData(storage)) {
        POSTLOG_Exception(function, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    return true;
}

}  // namespace

// Returns 0 on success and -1 on a missing argument or a failed clear. Storage is cleared before
// the records are checked, so a missing record leaves it empty. With a previous part the result
// may also be empty, when nothing changed, and is still 0.
int PJL_WriteJobQIJL(VSTOR* storage, GLOBALQIJL* global, QIJLDATA* previous, QIJLDATA* current,
                     PAGEQIJL* page) {
    if (!startStorage(storage, "PJL_WriteJobQIJL"))
        return -1;
    if (!global || !current) {
        POSTLOG_Exception("PJL_WriteJobQIJL", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    PAGEQIJL noPage;
    // The page is optional; a default one stands in, since the PRINTINFO and mixed-direction lines
    // read page fields.
    if (!page) {
        PJL_DefaultPageQijl(&noPage);
        page = &noPage;
    }
    LineWriter w(storage);
    if (previous) {
        writeChangedSettings(w, *global, *previous, *current);
        return 0;
    }
    pjl_write_job_info(w, *global, *current, *page);
    writeSettings(w, *global, *current, *page);
    return 0;
}

// The previous page may be null, which asks for a full block; the current page and the global
// record are required. Returns 0, or -1 with the failure logged.
int PJL_WritePageQIJL(VSTOR* storage, PAGEQIJL* previous, PAGEQIJL* current, GLOBALQIJL* global) {
    if (!startStorage(storage, "PJL_WritePageQIJL"))
        return -1;
    if (!current || !global) {
        POSTLOG_Exception("PJL_WritePageQIJL", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    LineWriter w(storage);
    writePage(w, previous, *current, *global);
    return 0;
}

// Copies text without control characters other than tab. Size counts the NUL, so at most size - 1
// bytes of text arrive. Returns 0 when there is no room or no source, with the destination emptied
// if it can be, and 1 otherwise, even when the text was cut.
int pjl_copy_printable(char* destination, size_t size, const char* source) {
    if (!destination || size == 0)
        return 0;
    destination[0] = '\0';
    if (!source)
        return 0;
    size_t at = 0;
    for (const char* c = source; *c && at + 1 < size;) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        // A double-byte character is copied whole or ends the copy. With size 5 and three bytes
        // already copied, two more would leave no room for the NUL (3 + 2 >= 5), so the text stops
        // at three. Its second byte also skips the control character test.
        if (IsDBCSLeadByte(byte)) {
            if (c[1] == '\0' || at + 2 >= size)
                break;  // a NUL ends the string there
            destination[at++] = c[0];
            destination[at++] = c[1];
            c += 2;
            continue;
        }
        if (byte == '\t' || byte >= 0x20)
            destination[at++] = *c;
        ++c;
    }
    destination[at] = '\0';
    return 1;
}

// Copies at most n bytes, cut between characters, and adds a NUL, so the destination needs n + 1
// bytes. Control characters are kept. A null argument is logged and returns 0 with the destination
// untouched.
int pjl_copy_string(char* destination, size_t n, const char* source) {
    if (!destination || !source) {
        POSTLOG_Exception("pjl_copy_string", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const char* end = source;
    while (*end) {
        const char* next = CharNextA(end);
        // Measures to the end of the next character, not its start. With n 4 and a double-byte
        // character after three single bytes, the end would be at 5, so three bytes are copied and
        // no half character is left.
        if (static_cast<size_t>(next - source) > n)
            break;
        end = next;
    }
    std::memcpy(destination, source, static_cast<size_t>(end - source));
    destination[end - source] = '\0';
    return 1;
}
