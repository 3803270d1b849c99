/*
 * Turns the watermark, copy-guard and caption settings into "@PJL SET" lines. decorationLines
 * tries the copy guard, the text watermark and the image watermark in that order, keeps the first
 * that yields lines, and appends the captions. Each addition reads its settings through member,
 * translates option names with the keyword tables and collects its lines in a Lines object of its
 * own. An empty value there only omits its line, but a text that cannot be converted empties the
 * whole addition. A spoiled copy guard therefore makes way for the next watermark, and a spoiled
 * caption leaves the other one intact.
 */
#include "Decorations.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "JobLanguageText.h"
#include "Keywords.h"

namespace renderhook {

namespace {

// The render font styles of a watermark. Captions have no style of their own: they print
// upright (a caption's bold italic would be BOLDITALIC).
const Keyword kWatermarkStyles[] = {
    {"regular", "NORMAL"}, {"bold", "BOLD"}, {"italic", "ITALIC"}, {"bolditalic", "ITALICBOLD"}};

const Keyword kEffects[] = {
    {"none", "NONE"}, {"rectangle", "RECT"}, {"circle", "CIRCLE"}, {"outline", "OUTLINE"}};

const Keyword kPositions[] = {
    {"center", "CENTER"},           {"topleft", "LEFTTOP"},       {"topcenter", "CENTERTOP"},
    {"topright", "RIGHTTOP"},       {"bottomleft", "LEFTBOTTOM"}, {"bottomcenter", "CENTERBOTTOM"},
    {"bottomright", "RIGHTBOTTOM"},
};

// The components are kept as text because they go into the lines as they are.
struct Colour {
    const char* option;
    const char* red;
    const char* green;
    const char* blue;
};

const Colour kColours[] = {
    {"black", "0", "0", "0"},         {"red", "255", "0", "0"},      {"green", "0", "128", "0"},
    {"blue", "0", "0", "255"},        {"yellow", "255", "255", "0"}, {"purple", "128", "0", "128"},
    {"lightblue", "0", "191", "255"},
};

// Date layouts as caption codes; "_hhmm_colon" adds the time. The Japanese ones are written
// in UTF-8 here and reach the job only through a code page that holds them.
const Keyword kDateLayouts[] = {
    {"mmddyyyy_slash", "%m/%d/%Y"}, {"mmddyyyy_dot", "%m.%d.%Y"},
    {"ddmmyyyy_slash", "%d/%m/%Y"}, {"ddmmyyyy_dot", "%d.%m.%Y"},
    {"yyyymmdd_dot", "%Y.%m.%d"},   {"yyyymmdd_jpn", "%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5"},
};
// The time suffixes are split off by dateCodes before the rest is looked up in kDateLayouts, so
// the table needs no entry for each combination.
const char kTimeSuffix[] = "_hhmm_colon";
const char kJapaneseTimeSuffix[] = "_hhmm_jpn";
const char kJapaneseTime[] = " %H\xe6\x99\x82%M\xe5\x88\x86";

const Keyword kPageLayouts[] = {{"p_only", "%P"},
                                {"hyphen", "- %P -"},
                                {"p_dot", "P.%P"},
                                {"jpn_page", "%P\xe3\x83\x9a\xe3\x83\xbc\xe3\x82\xb8"}};

// A missing member, or one that is neither text nor integral, reads as empty, the same as an
// option not set. lineSafe turns control characters and quotes into blanks, so a value cannot end
// its line early.
std::string member(const Json::Value& settings, const char* name) {
    const Json::Value& v = settings[name];
    return v.isString() || v.isIntegral() ? lineSafe(v.asString()) : std::string();
}

// An optional minus and at least one digit: "-45" passes, while "", "-", "+5" and "1.5" do not.
bool isNumber(const std::string& s) {
    size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// Replaces only an empty value. A text such as "abc" is kept, and Lines::number then drops the
// line instead of using the fallback.
std::string numberOr(const std::string& value, const char* fallback) {
    return value.empty() ? fallback : value;
}

// The printer's text fields hold 259 bytes: a longer text would name another font or file.
constexpr size_t kTextBytes = 259;

// UTF-8 text in the machine's code page; false when a character is not in it.
bool toCodePage(const std::string& utf8, std::string& out) {
    out.clear();
    // The conversion call reports failure for a length of 0, so an empty text has to succeed here.
    if (utf8.empty())
        return true;
    // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail; without it, replacement characters could be
    // printed. The length is passed explicitly, so n counts no terminator.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return false;
    std::vector<WCHAR> wide(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    BOOL lost = FALSE;
    // The first call only measures and detects loss. WC_NO_BEST_FIT_CHARS prevents a silent swap
    // for a similar character, so a character outside the code page sets lost.
    const int m = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0,
                                      nullptr, &lost);
    if (m <= 0 || lost)
        return false;
    out.resize(static_cast<size_t>(m));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, &out[0], m, nullptr, nullptr);
    return true;
}

// The lines of one addition, built up; a text the code page lacks, or one too long for its
// field, spoils it.
class Lines {
  public:
    // The value is written as given, so a text must arrive already quoted. An empty one adds no
    // line, which is how an option without a keyword is left out.
    void set(const std::string& variable, const std::string& value) {
        if (!value.empty())
            text_ += "@PJL SET " + variable + " = " + value + "\r\n";
    }
    void number(const std::string& variable, const std::string& value) {
        if (isNumber(value))
            set(variable, value);
    }
    // A text the printer reads in the code page, quoted.
    void ansi(const std::string& variable, const std::string& utf8) {
        // The limit is checked after conversion because it counts code-page bytes: 100 kanji take
        // 300 bytes in UTF-8 but 200 in code page 932, and so fit. An empty text adds no line and
        // spoils nothing.
        std::string converted;
        if (!toCodePage(utf8, converted) || converted.size() > kTextBytes)
            spoiled_ = true;
        else if (!converted.empty())
            set(variable, "\"" + lineSafe(converted) + "\"");
    }
    std::string take() const { return spoiled_ ? std::string() : text_; }

  private:
    std::string text_;
    // Never reset: after one bad text, take returns nothing, whatever else was added.
    bool spoiled_ = false;
};

// Where a watermark goes, how it is drawn and on which pages ("pwmk" or "piw").
void placement(const Json::Value& s, const std::string& prefix, Lines& lines) {
    // Repeating takes precedence over a position: with "_repeat" on, "_position" is not looked at.
    lines.set("WMKPOSITION",
              member(s, (prefix + "_repeat").c_str()) == "on"
                  ? "TILE"
                  : keywordOf(kPositions, member(s, (prefix + "_position").c_str())));
    const std::string opaque = member(s, (prefix + "_opaque").c_str());
    // A value other than "on" or "off" gives an empty string and so no line.
    lines.set("WMKALG", opaque == "on" ? "STAMP" : opaque == "off" ? "TRANSPARENT" : "");
    lines.set("WMKORDER",
              member(s, (prefix + "_perlogicalpage").c_str()) == "on" ? "PAGE" : "PAPER");
    // The first page alone is written as the range 1 to 1; a missing setting means all pages.
    if (member(s, (prefix + "_firstpageonly").c_str()) == "on") {
        lines.set("WMKPAGE", "VALUE");
        lines.set("WMKPAGESTART", "1");
        lines.set("WMKPAGEEND", "1");
    } else {
        lines.set("WMKPAGE", "ALL");
    }
}

std::string textWatermark(const Json::Value& s) {
    const std::string text = member(s, "pwmk_text");
    // A watermark that is switched on but has no text counts as off, which lets decorationLines go
    // on to the image.
    if (member(s, "pwmk_print") != "on" || text.empty())
        return {};
    Lines lines;
    lines.set("WATERMARK", "ON");
    lines.set("WMKKIND", "TEXT");
    lines.ansi("WMKCHAR", text);
    lines.ansi("WMKFONTNAME", member(s, "pwmk_renderfont"));
    lines.set("WMKFONTSTYLE", keywordOf(kWatermarkStyles, member(s, "pwmk_renderfontstyle")));
    // Size and density fall back to 72 and 50 when missing; the angle has no fallback, and its
    // line is left out.
    lines.number("WMKFONTPOINT", numberOr(member(s, "pwmk_fontsize"), "72"));
    lines.number("WMKTHICKNESS", numberOr(member(s, "pwmk_density"), "50"));
    lines.number("WMKANGLE", member(s, "pwmk_angle"));
    const std::string colour = member(s, "pwmk_color");
    // A colour outside the table matches nothing and adds none of the three lines; "purple" adds
    // 128, 0 and 128.
    for (const Colour& c : kColours) {
        if (colour == c.option) {
            lines.set("WMKFONTCOLORRED", c.red);
            lines.set("WMKFONTCOLORGREEN", c.green);
            lines.set("WMKFONTCOLORBLUE", c.blue);
        }
    }
    lines.set("WMKEFFECT", keywordOf(kEffects, member(s, "pwmk_textstyle")));
    placement(s, "pwmk", lines);
    return lines.take();
}

std::string imageWatermark(const Json::Value& s) {
    const std::string path = member(s, "piw_filepath");
    if (member(s, "piw_print") != "on" || path.empty())
        return {};
    Lines lines;
    lines.set("WATERMARK", "ON");
    lines.set("WMKKIND", "IMAGE");
    // A path the code page cannot hold, or one over 259 bytes, drops the image watermark as a
    // whole.
    lines.ansi("WMKIMAGE", path);
    lines.number("WMKIMAGESIZE", numberOr(member(s, "piw_size"), "100"));
    placement(s, "piw", lines);
    return lines.take();
}

std::string copyGuard(const Json::Value& s) {
    if (member(s, "pdcc_print") != "on")
        return {};
    Lines lines;
    lines.set("WATERMARK", "ON");
    lines.set("WMKKIND", "TEXT");
    // Quoted by hand, since set adds no quotes; plain ASCII needs no conversion.
    lines.set("WMKCHAR", "\"COPY\"");
    lines.ansi("WMKFONTNAME", member(s, "pdcc_copyguard_renderfont"));
    lines.set("WMKFONTSTYLE",
              keywordOf(kWatermarkStyles, member(s, "pdcc_copyguard_renderfontstyle")));
    lines.set("WMKFONTPOINT", "48");
    lines.set("WMKANGLE", "45");
    lines.set("WMKPOSITION", "TILE");
    lines.set("WMKFONTPATTERN", "UPPERPATTERN_NORMAL");
    lines.set("WMKBACKGROUND", "LOWERPATTERN_NORMAL");
    // Without a pattern path only this line is missing, but a path that cannot be converted
    // removes the whole copy guard.
    lines.ansi("IJDEPENDSFILENAME", member(s, "pdcc_pattern_filepath"));
    return lines.take();
}

// The caption codes of a date layout; empty for a layout without them.
std::string dateCodes(const std::string& layout) {
    // "mmddyyyy_slash_hhmm_colon" ends in the first suffix; the rest, "mmddyyyy_slash", gives
    // "%m/%d/%Y", and the result is "%m/%d/%Y %H:%M".
    for (const char* suffix : {kTimeSuffix, kJapaneseTimeSuffix}) {
        const std::string tail(suffix);
        // The layout must be longer than the suffix, so a bare suffix is not split into an empty
        // date and a time.
        if (layout.size() > tail.size() &&
            layout.compare(layout.size() - tail.size(), tail.size(), tail) == 0) {
            const std::string date =
                keywordOf(kDateLayouts, layout.substr(0, layout.size() - tail.size()));
            // Without this, an unknown date layout would print as a time alone.
            if (date.empty())
                return {};
            // Comparing pointers is enough here, because the loop's list holds the addresses of
            // these very arrays.
            return date + (suffix == kTimeSuffix ? " %H:%M" : kJapaneseTime);
        }
    }
    return keywordOf(kDateLayouts, layout);
}

// The machine clock where the date codes read it.
void clockLines(Lines& lines) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[16], time[16];
    // The remainders bound the digits of each field, so the date takes 10 characters and the time
    // 8, and both fit their buffers with the terminator.
    std::snprintf(date, sizeof date, "%04u/%02u/%02u", now.wYear % 10000u, now.wMonth % 100u,
                  now.wDay % 100u);
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", now.wHour % 100u, now.wMinute % 100u,
                  now.wSecond % 100u);
    lines.set("DATE", std::string("\"") + date + "\"");
    lines.set("TIME", std::string("\"") + time + "\"");
}

// The number n becomes part of each variable's name, as in CAPTION1 and CAPCHAR1, which keeps the
// settings of two captions apart.
std::string caption(const Json::Value& s, int n, const std::string& codes, const char* position) {
    const std::string i = std::to_string(n);
    Lines lines;
    lines.set("CAPTION" + i, "ON");
    lines.ansi("CAPCHAR" + i, codes);
    lines.set("CAPPOSITION" + i, position);
    lines.ansi("CAPFONTNAME" + i, member(s, "phf_renderfont"));
    lines.set("CAPFONTPOINT" + i, "10");
    lines.set("CAPFONTSTYLE" + i, "NORMAL");
    // Without a thickness a caption would be drawn in white: full black.
    lines.set("CAPFONTTHICKNESS" + i, "255");
    // Caption 1 is the one captions uses for the date, so the clock is sent at most once and only
    // along with the date codes.
    if (n == 1)
        clockLines(lines);
    return lines.take();
}

std::string captions(const Json::Value& s) {
    std::string text;
    // An unknown format gives no codes, and the caption is then left out even though its print
    // switch is on.
    const std::string date = dateCodes(member(s, "phf_dateandtime_format"));
    if (member(s, "phf_dateandtime_print") == "on" && !date.empty())
        text += caption(s, 1, date, "UPPERRIGHT");
    const std::string page = keywordOf(kPageLayouts, member(s, "phf_pagenumber_format"));
    // The page number is caption 2 even when no date is printed, so its variables do not depend on
    // the other caption.
    if (member(s, "phf_pagenumber_print") == "on" && !page.empty())
        text += caption(s, 2, page, "LOWERCENTER");
    return text;
}

}  // namespace

std::string decorationLines(const Json::Value& settings) {
    // One watermark record: the copy guard takes it first, then the text watermark.
    std::string watermark = copyGuard(settings);
    if (watermark.empty())
        watermark = textWatermark(settings);
    if (watermark.empty())
        watermark = imageWatermark(settings);
    // The captions use variables of their own and are added whichever watermark was chosen, or
    // none.
    return watermark + captions(settings);
}

}  // namespace renderhook
