#include "JobLanguageText.h"

#include <json/json.h>

#include <cctype>
#include <memory>
#include <utility>

#include "Decorations.h"
#include "Keywords.h"

namespace renderhook {

namespace {

// Sizes without a keyword of their own (12x18 and the user's sizes) go as CUSTOM: the printer
// takes their measures from the page geometry.
const Keyword kPapers[] = {
    {"a3", "A3"},
    {"a4", "A4"},
    {"a5", "A5"},
    {"a6", "A6"},
    {"b4jis", "JISB4"},
    {"b5jis", "JISB5"},
    {"11x17", "LEDGER"},
    {"legal", "LEGAL"},
    {"letter", "LETTER"},
    {"executive", "EXECUTIVE"},
    {"5.5x8.5", "HALFLETTER"},
    {"8.5x13", "FOLIO"},
    {"12x18", "CUSTOM"},
    {"sra3", "SRA3"},
    {"com10env", "COM10"},
    {"monarchenv", "MONARCH"},
    {"dlenv", "DL"},
    {"c5env", "C5"},
    {"c6env", "C6"},
    {"postcard", "JPOST"},
    {"custompapersize", "CUSTOM"},
    {"custompapersize1", "CUSTOM"},
    {"custompapersize2", "CUSTOM"},
    {"custompapersize3", "CUSTOM"},
};

const Keyword kTrays[] = {
    {"autotray", "ALL"}, {"tray1", "TRAY1"},           {"tray2", "TRAY2"},      {"tray3", "TRAY3"},
    {"tray4", "TRAY4"},  {"largecapacitytray", "LCT"}, {"bypasstray", "MULTI"},
};

const Keyword kMediaTypes[] = {
    {"plain", "PLAIN"},
    {"recycled", "RECYCLED"},
    {"thin", "THIN"},
    {"thick", "THICK"},
    {"thick2", "THICK2"},
    {"thick3", "THICK3"},
    {"bond", "BOND"},
    {"cardstock", "CARDSTOCK"},
    {"letterhead", "LETTERHEAD"},
    {"preprinted", "PREPRINTED"},
    {"prepunchedtab", "TABSTOCK"},
    {"color", "COLOR"},
    {"labels", "LABELS"},
    {"transparency", "TRANSPARENCY"},
    {"envelope", "ENVELOPE"},
    {"+custom1", "CUSTOM1"},
    {"+custom2", "CUSTOM2"},
    {"+custom3", "CUSTOM3"},
    {"+custom4", "CUSTOM4"},
    {"+custom5", "CUSTOM5"},
    {"+custom6", "CUSTOM6"},
    {"+custom7", "CUSTOM7"},
    {"+custom8", "CUSTOM8"},
};

const Keyword kOrientations[] = {{"portrait", "PORTRAIT"}, {"landscape", "LANDSCAPE"}};

// The binding edge of a portrait page; a short-edge binding is the top one either way.
const Keyword kBindings[] = {
    {"longedgeleftortop", "LEFT"},
    {"longedgerightortop", "RIGHT"},
    {"shortedgetoporleft", "TOP"},
    {"shortedgetoporright", "TOP"},
};

// A saddle stitch is the booklet staple.
const Keyword kStaples[] = {
    {"off", "OFF"},      {"topleft", "LEFTTOP"},  {"topright", "RIGHTTOP"}, {"dualleft", "LEFT2"},
    {"dualtop", "TOP2"}, {"dualright", "RIGHT2"}, {"saddle", "BOOKLET"},
};

const Keyword kOnOff[] = {{"off", "OFF"}, {"on", "ON"}};

const Keyword kPageOrders[] = {{"off", "NORMAL"}, {"on", "REVERSE"}};

const Keyword kOutputBins[] = {
    {"internaltray", "INNER"},
    {"finishershifttray", "FINISHERSHIFT"},
    {"finisherprooftray", "FINISHERPROOF"},
};

// Pages per sheet, each in the first order (left to right, then down). The job language has no
// six-up layout: that value gives no line and the pages print one to a sheet.
const Keyword kLayouts[] = {
    {"1pagepersheet", "OFF"},     {"2pagespersheet", "2IN1P1"},   {"4pagespersheet", "4IN1P1"},
    {"9pagespersheet", "9IN1P1"}, {"16pagespersheet", "16IN1P1"},
};

// The hole patterns; two holes are the metric pattern unless the 2/3-hole (inch) unit is
// installed.
const Keyword kHoles[] = {{"2holes", "JP2"}, {"3holes", "US3"}, {"4holes", "EU4"}};

// The job name field holds 259 bytes; a longer name would be refused whole.
constexpr size_t kJobNameBytes = 259;

bool parseObject(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
}

// A string or integral member as text; empty otherwise.
std::string memberText(const Json::Value& root, const char* name) {
    const Json::Value& v = root[name];
    if (v.isString() || v.isIntegral())
        return v.asString();
    return {};
}

bool allDigits(const std::string& s) {
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return !s.empty();
}

std::string quoted(const std::string& value) {
    return value.empty() ? std::string() : "\"" + value + "\"";
}

// Cut to at most n bytes, never inside a UTF-8 sequence.
std::string cutUtf8(const std::string& value, size_t n) {
    if (value.size() <= n)
        return value;
    size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
        --end;
    return value.substr(0, end);
}

// "600x600dpi": the first number is across the page, the second down it; one number is both.
std::string resolution(const std::string& value, bool down) {
    size_t across = 0;
    while (across < value.size() && std::isdigit(static_cast<unsigned char>(value[across])))
        ++across;
    if (across == 0)
        return {};
    if (!down || across == value.size() || value[across] != 'x')
        return value.substr(0, across);
    size_t end = across + 1;
    while (end < value.size() && std::isdigit(static_cast<unsigned char>(value[end])))
        ++end;
    return end > across + 1 ? value.substr(across + 1, end - across - 1) : value.substr(0, across);
}

// The rules: the value of one line from the settings and the setting's own value (already
// line-safe); empty when the setting gives no line.
using Rule = std::string (*)(const Json::Value& settings, const std::string& value);

std::string copiesRule(const Json::Value&, const std::string& v) {
    return allDigits(v) ? v : std::string();
}

// An application asks for uncollated copies through the public field alone ("dmCollate"), the
// driver's screens through the feature; either one turns collating off. Collated sets are
// sorted by the printer.
std::string collateRule(const Json::Value& settings, const std::string&) {
    const std::string feature = memberText(settings, "collate");
    const std::string field = memberText(settings, "dmCollate");
    if (feature == "off" || field == "0")
        return "OFF";
    return feature == "on" || field == "1" ? "SORT" : std::string();
}

std::string duplexRule(const Json::Value&, const std::string& v) {
    if (v == "off")
        return "OFF";
    return keywordOf(kBindings, v).empty() ? std::string() : "ON";
}

std::string bindingRule(const Json::Value&, const std::string& v) {
    return keywordOf(kBindings, v);
}

std::string paperRule(const Json::Value&, const std::string& v) {
    return keywordOf(kPapers, v);
}

std::string trayRule(const Json::Value&, const std::string& v) {
    return keywordOf(kTrays, v);
}

std::string mediaTypeRule(const Json::Value&, const std::string& v) {
    return keywordOf(kMediaTypes, v);
}

std::string orientationRule(const Json::Value&, const std::string& v) {
    return keywordOf(kOrientations, v);
}

std::string acrossRule(const Json::Value&, const std::string& v) {
    return resolution(v, false);
}

std::string downRule(const Json::Value&, const std::string& v) {
    return resolution(v, true);
}

std::string stapleRule(const Json::Value&, const std::string& v) {
    return keywordOf(kStaples, v);
}

std::string punchHoleRule(const Json::Value& settings, const std::string& v) {
    if (v == "2holes" && memberText(settings, "option_punchunit") == "punch2_3")
        return "US2";
    return keywordOf(kHoles, v);
}

// The sample model has no punch position: the printer places the holes.
std::string punchRule(const Json::Value& settings, const std::string& v) {
    if (v == "off")
        return "OFF";
    return punchHoleRule(settings, v).empty() ? std::string() : "ON";
}

std::string outputBinRule(const Json::Value&, const std::string& v) {
    return keywordOf(kOutputBins, v);
}

std::string onOffRule(const Json::Value&, const std::string& v) {
    return keywordOf(kOnOff, v);
}

std::string pageOrderRule(const Json::Value&, const std::string& v) {
    return keywordOf(kPageOrders, v);
}

std::string layoutRule(const Json::Value&, const std::string& v) {
    return keywordOf(kLayouts, v);
}

std::string jobNameRule(const Json::Value&, const std::string& v) {
    return quoted(cutUtf8(v, kJobNameBytes));
}

std::string textRule(const Json::Value&, const std::string& v) {
    return quoted(v);
}

// The printer's memory in megabytes: "512mb" is 512.
std::string memoryRule(const Json::Value&, const std::string& v) {
    const size_t digits = v.size() > 2 ? v.size() - 2 : 0;
    if (digits == 0 || v.compare(digits, 2, "mb") != 0 || !allDigits(v.substr(0, digits)))
        return {};
    return v.substr(0, digits);
}

// The print log's file, named only while the driver's logging is on.
std::string logFileRule(const Json::Value& settings, const std::string& v) {
    return memberText(settings, "loggingmode") == "on" ? quoted(v) : std::string();
}

struct Mapping {
    const char* setting;
    const char* command;  // "SET", or "COMMENT" for a value the job language has no name for
    const char* variable;
    TextScope scope;
    Rule rule;
};

// The settings of the sample models that the job language reads, and the driver's print-log
// switch and file. The page text holds what lands in the page's own record; everything else is
// the job's. A job code has no variable: it
// reaches the printer as a comment, which the job language passes through to the job header.
const Mapping kMappings[] = {
    {"copies", "SET", "COPIES", TextScope::Job, copiesRule},
    {"collate", "SET", "COLLATE", TextScope::Job, collateRule},
    {"duplex", "SET", "DUPLEX", TextScope::Job, duplexRule},
    {"duplex", "SET", "BINDING", TextScope::Job, bindingRule},
    {"documentsize", "SET", "PAPER", TextScope::Job, paperRule},
    {"standardpages_inputtray", "SET", "TRAY", TextScope::Job, trayRule},
    {"standardpages_mediatype", "SET", "MEDIATYPE", TextScope::Job, mediaTypeRule},
    {"resolution", "SET", "DSTRESOLUTIONW", TextScope::Job, acrossRule},
    {"resolution", "SET", "DSTRESOLUTIONH", TextScope::Job, downRule},
    {"staple", "SET", "STAPLE", TextScope::Job, stapleRule},
    {"punch", "SET", "PUNCH", TextScope::Job, punchRule},
    {"punch", "SET", "PUNCHHOLE", TextScope::Job, punchHoleRule},
    {"outputtray", "SET", "OUTBIN", TextScope::Job, outputBinRule},
    {"memory", "SET", "MEMORYSIZE", TextScope::Job, memoryRule},
    {"layout", "SET", "NUP", TextScope::Job, layoutRule},
    {"tonersaving", "SET", "ECONOMODE", TextScope::Job, onOffRule},
    {"reverseorder", "SET", "ORDERLY", TextScope::Job, pageOrderRule},
    {"jobname", "SET", "JOBNAME", TextScope::Job, jobNameRule},
    {"usercode", "SET", "USERCODE", TextScope::Job, textRule},
    {"jobcode", "COMMENT", "JOBCODE", TextScope::Job, textRule},
    {"loggingmode", "SET", "LOGGING", TextScope::Job, onOffRule},
    {"loggingfilename", "SET", "LOGFILENAME", TextScope::Job, logFileRule},
    {"documentsize", "SET", "APLPAGESIZE", TextScope::Page, paperRule},
    {"orientation", "SET", "APLPAGELAYOUT", TextScope::Page, orientationRule},
};

// ---- the job selection and the source page ----

// The page geometry the graphics module adds to the settings: the page in its orientation, in
// device dots and 0.1 mm, and the device resolution. Present only as a whole.
struct PageGeometry {
    std::string widthDot, lengthDot, widthMm10, lengthMm10, printableWidthDot, printableLengthDot,
        offsetXDot, offsetYDot, resolution;
};

bool pageGeometry(const Json::Value& root, PageGeometry& g) {
    const std::pair<const char*, std::string*> members[] = {
        {"paperwidthdot", &g.widthDot},
        {"paperlengthdot", &g.lengthDot},
        {"paperwidthmm10", &g.widthMm10},
        {"paperlengthmm10", &g.lengthMm10},
        {"printablewidthdot", &g.printableWidthDot},
        {"printablelengthdot", &g.printableLengthDot},
        {"printoffsetxdot", &g.offsetXDot},
        {"printoffsetydot", &g.offsetYDot},
        {"deviceresolution", &g.resolution},
    };
    for (const auto& [name, value] : members) {
        *value = memberText(root, name);
        if (!allDigits(*value))
            return false;
    }
    return true;
}

std::string setLine(const char* variable, const std::string& value) {
    return std::string("@PJL SET ") + variable + " = " + value + "\r\n";
}

// The paper as it is fed (short edge first, so in portrait), its printable area and the
// resolutions; the versions of the drawing data and of this text.
std::string jobSelectionLines(const Json::Value& root, const PageGeometry& page) {
    PageGeometry paper = page;
    if (memberText(root, "orientation") == "landscape") {
        std::swap(paper.widthDot, paper.lengthDot);
        std::swap(paper.widthMm10, paper.lengthMm10);
        std::swap(paper.printableWidthDot, paper.printableLengthDot);
        std::swap(paper.offsetXDot, paper.offsetYDot);
    }
    std::string text;
    if (resolution(memberText(root, "resolution"), false).empty())
        text += setLine("DSTRESOLUTIONW", paper.resolution) +
                setLine("DSTRESOLUTIONH", paper.resolution);
    text += setLine("DSTPAPERRESOLUTIONW", paper.resolution) +
            setLine("DSTPAPERRESOLUTIONH", paper.resolution) +
            setLine("DSTPAPERWIDTHDOT", paper.widthDot) +
            setLine("DSTPAPERLENGTHDOT", paper.lengthDot) +
            setLine("DSTPAPERWIDTHMM", paper.widthMm10) +
            setLine("DSTPAPERLENGTHMM", paper.lengthMm10) +
            setLine("DSTPAPERPRNWIDTHDOT", paper.printableWidthDot) +
            setLine("DSTPAPERPRNLENGTHDOT", paper.printableLengthDot) +
            setLine("DSTPRNXOFFSET", paper.offsetXDot) +
            setLine("DSTPRNYOFFSET", paper.offsetYDot) + setLine("ICDCVER", "\"02.00\"") +
            setLine("IQIJLVER", "\"02.00\"") + setLine("DEFAULTPAPERFEED", "SEF");
    return text;
}

// The application's page as the graphics module drew it.
std::string sourcePageLines(const PageGeometry& page) {
    return setLine("SRCPAPERWIDTHDOT", page.widthDot) +
           setLine("SRCPAPERLENGTHDOT", page.lengthDot) +
           setLine("SRCPAPERWIDTHMM", page.widthMm10) +
           setLine("SRCPAPERLENGTHMM", page.lengthMm10) +
           setLine("SRCPAPERPRNWIDTHDOT", page.printableWidthDot) +
           setLine("SRCPAPERPRNLENGTHDOT", page.printableLengthDot) +
           setLine("SRCPRNXOFFSET", page.offsetXDot) + setLine("SRCPRNYOFFSET", page.offsetYDot) +
           setLine("SRCRESOLUTIONW", page.resolution) + setLine("SRCRESOLUTIONH", page.resolution);
}

}  // namespace

std::string lineSafe(const std::string& value) {
    std::string safe = value;
    for (char& c : safe) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '"')
            c = ' ';
    }
    return safe;
}

std::string jobLanguageText(const std::string& settingsJson, TextScope scope) {
    Json::Value root;
    if (!parseObject(settingsJson, root))
        return {};
    std::string text;
    for (const Mapping& m : kMappings) {
        if (m.scope != scope)
            continue;
        const std::string value = m.rule(root, lineSafe(memberText(root, m.setting)));
        if (!value.empty())
            text += std::string("@PJL ") + m.command + " " + m.variable + " = " + value + "\r\n";
    }
    if (scope == TextScope::Job)
        text += decorationLines(root);
    PageGeometry geometry;
    if (pageGeometry(root, geometry))
        text +=
            scope == TextScope::Job ? jobSelectionLines(root, geometry) : sourcePageLines(geometry);
    return text;
}

}  // namespace renderhook
