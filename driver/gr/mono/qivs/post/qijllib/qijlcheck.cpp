// The checks that run after a text was read: the job selection, the job-global completions
// (booklet order, versions, copies, emulation switch, automatic mode, option string), the job
// completions with the special orders, and the page check.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "driver/gr/mono/qivs/post/qijllib/qijlauto.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlorient.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

namespace {

constexpr BYTE kOn = 1;
constexpr BYTE kOff = 2;

// --- the job-global check ---------------------------------------------------------------------

void reverseOrderForBookletStaple(GLOBALQIJL* g, const QIJLDATA& d) {
    // The rule holds for the two named models and for any model with STAPLEDIRECTION 2. Both
    // orders then become 2 for a stapled booklet, or for a stapled duplex job that is no booklet.
    // With duplex on, completeLayout later reads these values to switch WHITEPAPERSUPPRESS off.
    const bool model = std::strcmp(g->MACHINEID, "BELTAR-C2") == 0 ||
                       std::strcmp(g->MACHINEID, "BELTAR-C3") == 0 || g->STAPLEDIRECTION == 2;
    const bool bookletStaple = g->BOOKLET == 2 && g->STAPLE == 2;
    const bool duplexStaple = g->BOOKLET != 2 && g->STAPLE == 2 && d.DUPLEX == kOn;
    if (model && (bookletStaple || duplexStaple)) {
        g->ORDERLY = 2;
        g->DUPLEXORDERLY = 2;
    }
}

// Zero stands for "not set", so a value the job gave explicitly is kept.
void fillWhereZero(BYTE* field, BYTE value) {
    if (*field == 0)
        *field = value;
}

// Compares both versions as text, which orders them correctly while they keep the two-digit form.
// Anything above "02.00", such as "02.01", is refused. The newer defaults are used only when both
// are exactly "02.00"; one older version, say "01.50", is enough for the older set.
bool chkIqivsVer(GLOBALQIJL* g) {
    const int drawing = std::strcmp(g->ICDCVER, "02.00");
    const int language = std::strcmp(g->IQIJLVER, "02.00");
    if (drawing > 0 || language > 0) {
        POSTLOG_Exception("chkIqivsVer", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    const bool current = drawing == 0 && language == 0;
    fillWhereZero(&g->CHARCOMPRESSIONENABLE, current ? 2 : 1);
    fillWhereZero(&g->ENHANCEBOLDENABLE, current ? 2 : 1);
    fillWhereZero(&g->ICMPROCESSOR, current ? 1 : 2);
    fillWhereZero(&g->CHARPROCESSSPEC, current ? 3 : 2);
    return true;
}

// Distributes the requested count over COPIES, QTY and DRIVERCOPIES; the first matching case wins,
// so stapling outranks COLLATE. With 5 copies, a stapled job gets QTY 5 and COPIES 1, COLLATE 1
// keeps COPIES 5 with QTY 0, and COLLATE 6 gets DRIVERCOPIES 5 with COPIES 1. The count is saved
// first because most cases overwrite COPIES.
void chkCopies(GLOBALQIJL* g) {
    const DWORD copies = g->COPIES;
    g->DRIVERCOPIES = 1;
    if (g->PROOFPRINT == kOn || g->FRONTCOVERPRINT != 1 || g->STAPLE > 1 ||
        g->CHAPTERPRINT == kOn) {
        g->QTY = copies;
        g->COPIES = 1;
    } else if (g->SLIPSHEETPRINT != 1 || g->LOCALSTORAGEPRINT == kOn) {
        g->QTY = 0;
        g->COPIES = 1;
    } else if (g->COLLATE == 1) {
        g->QTY = 0;
    } else if (g->COLLATE == 3 || g->COLLATE == 4 || g->COLLATE == 5) {
        g->QTY = copies;
        g->COPIES = 1;
    } else if (g->COLLATE == 6) {
        g->DRIVERCOPIES = static_cast<LONG>(copies);
        g->COPIES = 1;
        g->QTY = 0;
    } else {
        g->COPIES = 1;
        g->QTY = 0;
    }
}

// Builds the switch sequence from the EMUCHANGEAFTER code. Code 1 leaves the string as it is.
// Codes 20 to 35 name a number with two digits: 20 gives P01, 28 gives P09, 29 gives P10 and 35
// gives P16. Codes 2 to 10 index the fixed names, 2 being QCS and 10 being QPS. Any other code, 0
// included, returns false and fails the job-global check.
bool setEmuChange(GLOBALQIJL* g) {
    static const char* const kFixed[] = {"QCS", "Q00", "QGL", "GL2", "Q16",
                                         "Q55", "Q98", "QTF", "QPS"};
    const int code = g->EMUCHANGEAFTER;
    char* s = g->emulation_switch;
    if (code == 1)
        return true;
    if (code >= 20 && code <= 28)
        std::snprintf(s, sizeof g->emulation_switch, "\033\x12!0,1,2@P0%d\033 ", code - 19);
    else if (code >= 29 && code <= 35)
        std::snprintf(s, sizeof g->emulation_switch, "\033\x12!0,1,2@P%d\033 ", code - 19);
    else if (code >= 2 && code <= 10)
        std::snprintf(s, sizeof g->emulation_switch, "\033\x12!-1,1,1@%s\033 ", kFixed[code - 2]);
    else
        return false;
    return true;
}

// A character that is no hex digit counts as 0 and is not reported.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Gives 1 for a set bit and 2 for a clear one, the same on and off values as kOn and kOff.
BYTE flagOf(BYTE byte, int bit) {
    return (byte >> bit) & 1 ? 1 : 2;
}

// Decodes the hex string OTHER into sizes and flags, then clears bits for features the job does
// not use and writes the string back. The flags are taken before the clearing, so they show what
// was given: a first byte e4 with CDCCOORD 2 leaves flags[0] at 1 while its bit 7 is cleared in
// the text.
bool chkOtherVal(PJLPARSER* parser, GLOBALQIJL* g) {
    const size_t length = std::strlen(g->OTHER);
    BYTE* flags = g->other_flags;
    // The limit also bounds the decoding: 33 characters make 16 whole bytes, exactly what the
    // bytes array holds.
    if (length > 33) {
        PjlDebugPrint(parser, PJL_LOG_ERROR, "chkOtherVal(): invalid OTHER value");
        return false;
    }
    // Fewer than 12 characters cannot supply bytes 0 to 5, so the string is left untouched and
    // defaults are used.
    if (length <= 11) {
        g->workmemsize = 0;
        g->band_limit = 2048;
        g->work_size = 0;
        g->bandsize = 256;
        for (int i : {0, 3, 4, 6, 7, 8})  // byte 0 bits 7, 0, 1; byte 1 bits 1, 0; byte 2 bit 7
            flags[i] = 2;
        flags[9] = 0;
        return true;
    }
    BYTE bytes[16] = {};
    // With an odd length the last character belongs to no byte; it is neither decoded nor
    // rewritten.
    const size_t count = length / 2;
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<BYTE>(hexDigit(g->OTHER[2 * i]) * 16 + hexDigit(g->OTHER[2 * i + 1]));
    g->workmemsize = bytes[4] * 256 + bytes[5];
    // Band sizes are powers of two times 256, so 0 gives 256 and 1 gives 512. The code 4 is the
    // exception: it gives 3072, not 4096, and raises the band limit with it.
    if (bytes[3] == 4) {
        g->bandsize = 3072;
        g->band_limit = 3072;
    } else {
        g->band_limit = 2048;
        g->bandsize = 256 << (bytes[3] & 31);
    }
    // Byte 6 exists only from 14 characters on, and byte 7 only from 16, hence the separate length
    // tests.
    g->work_size = length < 14 ? 0 : bytes[6] * 100;
    const int bits0[] = {7, 6, 5, 0, 1, 2};
    for (int i = 0; i < 6; ++i)
        flags[i] = flagOf(bytes[0], bits0[i]);
    flags[6] = flagOf(bytes[1], 1);
    flags[7] = flagOf(bytes[1], 0);
    flags[8] = flagOf(bytes[2], 7);
    flags[9] = bytes[2] & 31;
    if (length > 15) {
        flags[10] = flagOf(bytes[7], 7);
        flags[11] = flagOf(bytes[7], 5);
    }
    const QIJLDATA& d = parser->data;
    if (g->CDCCOORD == 2)
        bytes[0] &= ~0x80;
    if (d.FILLBLACKOVERPRINT == 1 && d.LINEBLACKOVERPRINT == 1 && d.TEXTBLACKOVERPRINT == 1 &&
        d.IMAGEBLACKOVERPRINT == 1)
        bytes[0] &= ~0x40;
    // True when emulation is 1 for the whole job, or else when every object's CMMOBJ is 1; a
    // single other object keeps the bit.
    bool noMatching = d.CMMEMULATE == 1;
    if (!noMatching) {
        noMatching = true;
        for (const ICM& icm : d.ICMPARAM.objects)
            noMatching = noMatching && icm.CMMOBJ == 1;
    }
    if (noMatching)
        bytes[0] &= ~0x04;
    if (g->IMGCOMPMODE == 1)
        bytes[0] &= ~(0x02 | 0x20);
    // Needs the final mode, so an automatic QIVSMODE of 99 must already have been resolved to 1 or
    // 3.
    if (g->QIVSMODE == 1)
        bytes[1] &= ~0x02;
    if (length > 15 && g->PRINTERSTAMP == kOff)
        bytes[7] &= ~0x80;
    static const char kHex[] = "0123456789abcdef";
    // The length does not change, so the terminating NUL stays in place. Upper-case digits come
    // back in lower case.
    for (size_t i = 0; i < count; ++i) {
        g->OTHER[2 * i] = kHex[bytes[i] >> 4];
        g->OTHER[2 * i + 1] = kHex[bytes[i] & 15];
    }
    return true;
}

// --- the job check ------------------------------------------------------------------------------

void applyCopyGuard(PJLPARSER* parser) {
    GLOBALQIJL& g = *parser->jobRecord;
    WMKINFO& w = parser->data.WMKINFO;
    w.WATERMARK = kOn;
    w.WMKANGLE = 45;
    w.WMKTILEROTATE = 3;
    w.WMKLINEPITCH = 57;
    w.WMKPOSITION = 8;
    w.WMKFONTPOINT = 57;
    w.WMKTHICKNESS = 100;
    if (parser->selection.DSTRESOLUTIONW == 600) {
        w.WMKFONTPATTERN = std::strcmp(g.MACHINEID, "ZOL-P2") == 0     ? 23
                           : std::strcmp(g.MACHINEID, "MIRVANE") == 0 ? 22
                                                                      : 15;
        w.WMKBACKGROUND = 3;
    } else {
        const bool mirvane = std::strcmp(g.MACHINEID, "MIRVANE") == 0;
        w.WMKFONTPATTERN = mirvane ? 31 : 27;
        w.WMKBACKGROUND = mirvane ? 8 : 7;
    }
    BYTE r = w.WMKFONTCOLORRED, gr = w.WMKFONTCOLORGREEN, b = w.WMKFONTCOLORBLUE;
    if (parser->data.COLORSELECT != 2) {
        const char* p = g.SPECIALORDERPARAM[0];
        if (!std::strcmp(p, "PATTERN1") || !std::strcmp(p, "PATTERN3") || !std::strcmp(p, "PATTERN5"))
            r = 0, gr = 0, b = 255;
        else if (!std::strcmp(p, "PATTERN2") || !std::strcmp(p, "PATTERN4") ||
                 !std::strcmp(p, "PATTERN6"))
            r = 255, gr = 0, b = 0;
        else
            return;
    } else {
        r = gr = b = 0;
    }
    w.WMKFONTCOLORRED = w.WMKBACKGROUNDCOLORRED = r;
    w.WMKFONTCOLORGREEN = w.WMKBACKGROUNDCOLORGREEN = gr;
    w.WMKFONTCOLORBLUE = w.WMKBACKGROUNDCOLORBLUE = b;
}

// The default copy-guard text "コピー禁止" in the ANSI code page.
void setCopyForbidden(char* text, size_t capacity) {
    // The length -1 makes the conversion include the NUL. On failure, for example when the buffer
    // is too small, the result is 0 and the text is emptied, as its content could not be relied
    // on.
    const int n = WideCharToMultiByte(CP_ACP, 0, L"\u30b3\u30d4\u30fc\u7981\u6b62", -1, text,
                                      static_cast<int>(capacity), nullptr, nullptr);
    if (n <= 0)
        text[0] = '\0';
}

// Both bytes are passed by value, which lets a caller swap the two fields by passing them in
// reverse.
void setPatternPair(WMKINFO& w, BYTE font, BYTE background) {
    w.WMKFONTPATTERN = font;
    w.WMKBACKGROUND = background;
}

// Reads options in front of the watermark text: "FNQ", then optionally four hex numbers in
// brackets. "FNQ[1,1,0,2]ABC" leaves the text ABC, picks the pair 109/104, swaps it to 104/109
// because s is 1, sets the tile rotation to 1 and the mask pattern to 3. Watermarks that are off
// or lack the prefix are left alone.
void applyDemoCopyGuard(PJLPARSER* parser, bool velmok) {
    WMKINFO& w = parser->data.WMKINFO;
    if (w.WATERMARK != kOn || std::strncmp(w.WMKCHAR, "FNQ", 3) != 0)
        return;
    char rest[260];
    // The tail is copied out first because it is later written back into the same WMKCHAR buffer.
    std::strcpy(rest, w.WMKCHAR + 3);
    unsigned p = 0, s = 0, r = 0, m = 0;
    char text[260] = {};
    const int read = rest[0] == '[' ? std::sscanf(rest, "[%x,%x,%x,%x]%259s", &p, &s, &r, &m, text)
                                    : 0;
    // Five items mean options and a text. Four items, or nothing after the prefix, take the
    // default text. In other cases the whole tail is the text, and the numbers are reset because a
    // broken bracket may have filled some of them.
    if (read == 5) {
        std::strcpy(w.WMKCHAR, text);
    } else if (read == 4 || rest[0] == '\0') {
        setCopyForbidden(w.WMKCHAR, sizeof w.WMKCHAR);
    } else {
        std::strcpy(w.WMKCHAR, rest);
        p = s = r = m = 0;
    }
    static const BYTE kDemo[][2] = {{106, 101}, {109, 104}, {105, 100}};
    static const BYTE kVelmok[][2] = {{105, 100}, {109, 104}, {106, 101}, {107, 102}};
    // The tables differ in order and length, so the index is checked against each one's own size;
    // larger numbers get a fixed pair.
    if (velmok)
        p < 4 ? setPatternPair(w, kVelmok[p][0], kVelmok[p][1]) : setPatternPair(w, 108, 103);
    else
        p < 3 ? setPatternPair(w, kDemo[p][0], kDemo[p][1]) : setPatternPair(w, 106, 101);
    if (s == 1)
        setPatternPair(w, w.WMKBACKGROUND, w.WMKFONTPATTERN);
    w.WMKTILEROTATE = r == 1 ? 3 : 1;
    // The value 11, written as b in the bracket, overrides the pair chosen above and makes both
    // colours black; the mask pattern then keeps its value. Values 0 to 10 become mask patterns 1
    // to 11, higher ones 1.
    if (m == 11) {
        setPatternPair(w, 111, 110);
        w.WMKFONTCOLORRED = w.WMKFONTCOLORGREEN = w.WMKFONTCOLORBLUE = 0;
        w.WMKBACKGROUNDCOLORRED = w.WMKBACKGROUNDCOLORGREEN = w.WMKBACKGROUNDCOLORBLUE = 0;
    } else {
        w.WMKMASKPATTERN = m <= 10 ? static_cast<BYTE>(m + 1) : 1;
    }
    w.WMKLINEPITCH = w.WMKFONTPOINT;
    w.WMKPOSITION = 8;
    w.WMKTHICKNESS = 100;
    w.WMKEFFECT = 1;
    w.WMKALG = 3;
    w.WMKPAGE = 1;
}

// Turns the job into a stored one with a single copy, overriding the counts that chkCopies worked
// out. An empty owner is filled from the first 16 characters of the host name, or with a fixed
// name if that is empty too, so OWNERID needs room for 17 bytes.
void applyForceDiskImage(GLOBALQIJL& g) {
    if (g.OWNERID[0] == '\0') {
        if (g.host_computer_name[0] != '\0') {
            const size_t n = std::min<size_t>(std::strlen(g.host_computer_name), 16);
            std::memcpy(g.OWNERID, g.host_computer_name, n);
            g.OWNERID[n] = '\0';
        } else
            std::strcpy(g.OWNERID, "VELMO");
    }
    g.LOCALSTORAGEPRINT = kOn;
    g.COPIES = 1;
    g.QTY = 0;
}

// Keeps a text the job supplied and puts in the default only when there is none; the pattern and
// layout are fixed in either case.
void applyKorumaseiki(WMKINFO& w) {
    if (w.WMKCHAR[0] == '\0')
        setCopyForbidden(w.WMKCHAR, sizeof w.WMKCHAR);
    setPatternPair(w, 106, 101);
    w.WMKLINEPITCH = w.WMKFONTPOINT;
    w.WMKTILEROTATE = 1;
    w.WMKMASKPATTERN = 1;
    w.WMKORDER = 1;
    w.WMKALG = 3;
    w.WMKTHICKNESS = 100;
    w.WMKEFFECT = 1;
    w.WMKPOSITION = 8;
    w.WMKPAGE = 1;
}

// The order names differ, so at most one branch applies, and an unknown name changes nothing.
void setSpecialOrder(PJLPARSER* parser) {
    GLOBALQIJL& g = *parser->jobRecord;
    const char* order = g.SPECIALORDER;
    WMKINFO& w = parser->data.WMKINFO;
    if (std::strcmp(order, "COPYGUARD") == 0)
        applyCopyGuard(parser);
    // The two names share one routine; the first letter tells it which pattern table to use.
    if (std::strcmp(order, "DEMOCOPYGUARD") == 0 || std::strcmp(order, "VELMOKCOPYGUARD") == 0)
        applyDemoCopyGuard(parser, order[0] == 'V');
    if (std::strcmp(order, "GMCOPYGUARD") == 0) {
        // Only bit 0 is added, other flags stay. The watermark is switched off when a parameter is
        // given and both patterns are still 1.
        w.copyGuardFlags |= 1;
        if (g.SPECIALORDERPARAM[0][0] != '\0' && w.WMKFONTPATTERN == 1 && w.WMKBACKGROUND == 1)
            w.WATERMARK = kOff;
    }
    if (std::strcmp(order, "FORCEDISKIMAGE") == 0)
        applyForceDiskImage(g);
    if (std::strcmp(order, "KORUMASEIKI") == 0)
        applyKorumaseiki(w);
}

void completeLayout(PJLPARSER* parser, GLOBALQIJL& g) {
    QIJLDATA& d = parser->data;
    PJLJOBSELECTION& sel = parser->selection;
    if (g.FILEMERGEPRINT == kOn || g.APICAPTUREPRINT == kOn)
        g.SAVEFORMDATA = kOff;
    // A booklet forces NUP to 2, but the SPEEDPNUP values 23 and 24 are applied afterwards and win
    // over it.
    if (g.BOOKLET != 1) {
        d.NUPPARAM.NUP = 2;
        d.NUPPARAM.NUPENCLOSURE = 1;
        d.NUPPARAM.NUPENCTYPE = 1;
        d.POSTERPRNTPARAM.POSTERPRINT = 0;
    }
    if (g.SPEEDPNUP == 23 || g.SPEEDPNUP == 24)
        d.NUPPARAM.NUP = g.SPEEDPNUP;
    const BYTE nup = d.NUPPARAM.NUP;
    // This test must come before the two below, which also set MIXEDDIRROTATION to 3; after them
    // it would fail and NUPLAYOUT would not be set.
    if ((nup == 22 || nup == 23 || nup == 24) && sel.MIXEDDIRROTATION != 3) {
        g.NUPLAYOUT = 3;
        sel.MIXEDDIRROTATION = 3;
    }
    if (g.PAGEPOSADJUST != 1)
        sel.MIXEDDIRROTATION = 3;
    if (g.ROTATIONENABLE == kOff) {
        sel.MIXEDDIRROTATION = 3;
        g.IMAGEDIRECTION = 1;
    }
    const bool duplex = d.DUPLEX == kOn;
    if ((g.ORDERLY == 2 && duplex) || (g.DUPLEXORDERLY == 2 && duplex) || g.BOOKLET != 1 ||
        g.COLLATE == 6)
        d.WHITEPAPERSUPPRESS = kOff;
    g.documentBodyTray =
        g.FRONTCOVERPRINT != 1 || g.SLIPSHEETPRINT != 1 ? sel.TRAY : static_cast<BYTE>(0);
    g.AUTOTRAYCHANGE = sel.TRAY == 11 ? kOn : kOff;
    if (d.SCALETYPE == 3)
        d.PAPERSCALEMODE = 6;
}

// Margins in dots become thousandths of a millimetre.
SHORT dotsToMicrons(SHORT dots, LONG resolution) {
    if (resolution <= 0)
        return dots;
    return static_cast<SHORT>(static_cast<LONG>(dots * 25.4 * 1000 / resolution));
}

void completeCopiesAndFonts(PJLPARSER* parser, GLOBALQIJL& g) {
    QIJLDATA& d = parser->data;
    const PJLJOBSELECTION& sel = parser->selection;
    d.resolutionCopy = sel.DSTRESOLUTIONW;
    // The margins are converted in place, so this must run once per job; a second run would
    // convert the converted values again.
    d.MARGINODD = dotsToMicrons(d.MARGINODD, sel.DSTPAPERRESOLUTIONW);
    d.MARGINEVEN = dotsToMicrons(d.MARGINEVEN, sel.DSTPAPERRESOLUTIONW);
    d.duplexCopy = d.DUPLEX;
    d.PAPER = sel.PAPER;
    d.TRAY = sel.TRAY;
    d.MEDIATYPE = sel.MEDIATYPE;
    BYTE& fontMode = d.FONTPARAM.TTFONTMODE;
    // Flag 7 is 2 when the OTHER string was short or had that bit clear. Font modes 1 and 5 are
    // then replaced by 2 with a warning, and the job goes on.
    if (g.other_flags[7] == 2 && (fontMode == 1 || fontMode == 5)) {
        PjlDebugPrint(parser, PJL_LOG_WARNING, "Invalid TTFONTMODE Value, force set to IMAGE.\r\n");
        fontMode = 2;
    }
    // A band size from the options overrides the one chkOtherVal derived, which is why that check
    // has to run before this one.
    if (parser->option.BANDSIZE != 0) {
        g.bandsize = parser->option.BANDSIZE;
        g.work_size = 0;
    }
    if (g.other_flags[11] == 2 && g.CDCCOORD != 2)
        g.JIMONCDCFORM = kOff;
}

}  // namespace

// Refuses a job without tray, paper, media type or resolution. The paper dimensions may be missing
// only when PAPER is 1. Depth values and rotation are not required: a zero there becomes 1.
int chkQijlJobInfo(PJLPARSER* parser) {
    PJLJOBSELECTION& s = parser->selection;
    if (s.TRAY == 0 || s.PAPER == 0 || s.MEDIATYPE == 0) {
        PjlDebugPrint(parser, PJL_LOG_ERROR, "chkQijlJobInfo(): no select paper param");
        return -1;
    }
    if (s.DSTRESOLUTIONW == 0 || s.DSTRESOLUTIONH == 0 || s.DSTPAPERRESOLUTIONW == 0 ||
        s.DSTPAPERRESOLUTIONH == 0) {
        PjlDebugPrint(parser, PJL_LOG_ERROR, "chkQijlJobInfo(): no dst resolution param");
        return -1;
    }
    if (s.PAPER != 1 && (s.DSTPAPERWIDTHDOT == 0 || s.DSTPAPERLENGTHDOT == 0 ||
                         s.DSTPAPERPRNWIDTHDOT == 0 || s.DSTPAPERPRNLENGTHDOT == 0)) {
        PjlDebugPrint(parser, PJL_LOG_ERROR, "chkQijlJobInfo(): no dst papersize param");
        return -1;
    }
    for (LONG* field : {&s.BITSPERDOT, &s.BITSPERDOTV, &s.DEPTHPERDOTS})
        if (*field == 0)
            *field = 1;
    if (s.MIXEDDIRROTATION == 0)
        s.MIXEDDIRROTATION = 1;
    return 0;
}

int chkGlobalQijlJobParam(PJLPARSER* parser, GLOBALQIJL* global) {
    if (!parser || !global)
        return -1;
    reverseOrderForBookletStaple(global, parser->data);
    if (!chkIqivsVer(global))
        return -1;
    chkCopies(global);
    if (!setEmuChange(global)) {
        POSTLOG_Exception("setEmuChange", __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
        return -1;
    }
    // The host is timed only for the automatic mode, since the measurement takes real time at
    // raised priority. It must come before chkOtherVal, which tests for mode 1.
    if (global->QIVSMODE == 99)
        global->QIVSMODE = static_cast<BYTE>(
            PJL_DecideRenderingMode(parser, PJL_MeasureHostSpeed(), global));
    if (!chkOtherVal(parser, global))
        return -1;
    return 0;
}

int chkQijlJobParam(HANDLE printer, PJLPARSER* parser) {
    if (!printer || !parser || !parser->jobRecord) {
        POSTLOG_Exception("chkQijlJobParam", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    GLOBALQIJL& g = *parser->jobRecord;
    completeLayout(parser, g);
    completeCopiesAndFonts(parser, g);
    // Special orders come last among the settings, so that their values replace those of the two
    // completions above.
    if (g.SPECIALORDER[0] != '\0')
        setSpecialOrder(parser);
    if (!savePassThroughQijl(parser))
        return -1;
    return 0;
}

// A page without source dimensions is refused before orientation and captions are touched, so a
// failed page leaves the remembered captions unchanged.
int chkQijlPageParam(PJLPARSER* parser) {
    PAGEQIJL& page = parser->page;
    if (page.SRCPAPERWIDTHDOT == 0 || page.SRCPAPERLENGTHDOT == 0) {
        PjlDebugPrint(parser, PJL_LOG_ERROR, "chkQijlPageParam(): invalid src papersize");
        return -1;
    }
    setPageOrientation(parser);
    mergePageCaptions(parser);
    return 0;
}

// Carries captions from page to page: what a page sets is remembered, and what it leaves out is
// filled from the last page that set it. If page 1 sets a caption text "A" and page 2 sets none,
// page 2 gets "A" too. Each field is carried separately, so a page may change only the text and
// keep the earlier shifts.
void mergePageCaptions(PJLPARSER* parser) {
    for (int i = 0; i < kQijlCaptionCount; ++i) {
        CAPPARAM& page = parser->page.captions[i];
        CAPPARAM& last = parser->lastPageCaptions[i];
        if (page.CAPTION != 0)
            last.CAPTION = page.CAPTION;
        else
            page.CAPTION = last.CAPTION;
        // An empty text means "not given", so a page cannot clear an earlier text by sending an
        // empty one.
        if (page.CAPCHAR[0] != '\0')
            std::memcpy(last.CAPCHAR, page.CAPCHAR, sizeof last.CAPCHAR);
        else
            std::memcpy(page.CAPCHAR, last.CAPCHAR, sizeof page.CAPCHAR);
        // The mark decides here, not the number, so a page can move a caption back to shift 0.
        if (page.CAPSHIFTXGIVEN == 1)
            last.CAPSHIFTX = page.CAPSHIFTX;
        else
            page.CAPSHIFTX = last.CAPSHIFTX;
        if (page.CAPSHIFTYGIVEN == 1)
            last.CAPSHIFTY = page.CAPSHIFTY;
        else
            page.CAPSHIFTY = last.CAPSHIFTY;
    }
}
