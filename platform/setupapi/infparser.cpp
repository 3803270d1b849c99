/*
 * Turns the bytes of an INF into sections of lines, each an optional key and a list of fields. The
 * bytes are first brought to the machine's code page, then cut into logical lines with comments
 * removed and continuations joined. parseInf goes over those lines twice: the first pass checks
 * the section headers and collects the [Strings] values, the second splits each line and
 * substitutes the values. Each logical line carries its line number through both passes, so an
 * error can name its place.
 */
#include "platform/setupapi/infparser.h"

#include "platform/core/text.h"
#include "platform/text/codepage.h"

namespace platform::setupapi {

namespace {

// One physical line's worth of text after continuations are joined, with its number.
struct RawLine {
    std::string text;
    // The 1-based number of the first physical line, so an error in a continued line points to
    // where it begins.
    UINT number = 0;
};

// The text in the machine's code page.
std::string decode(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string units;
        // Starts after the mark and reads little-endian pairs; an odd last byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return wideToMultiByte(fromUtf16(units));
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return wideToMultiByte(fromUtf8(bytes.substr(3)));
    return bytes;
}

bool isBlank(char c) {
    // Counting "\r" as blank lets files with CRLF line ends be split at "\n" alone. 0x1A is the
    // old DOS end-of-file character.
    return c == ' ' || c == '\t' || c == '\r' || c == '\x1a';
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Strips the comment and reports whether the line ends in a continuation "\" (outside quotes).
std::string stripComment(const std::string& line, bool& continues) {
    bool quoted = false;
    size_t end = line.size();
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted) {
            end = i;
            break;
        }
    }
    std::string text = trim(line.substr(0, end));
    continues = !text.empty() && text.back() == '\\' && !quoted;
    if (continues)
        text.pop_back();
    return text;
}

std::vector<RawLine> joinLines(const std::string& text) {
    std::vector<RawLine> out;
    RawLine current;
    bool open = false;
    UINT number = 0;
    size_t at = 0;
    // "<=" also takes the empty piece after a final newline, which ends a continuation opened on
    // the last line.
    while (at <= text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        ++number;
        bool continues = false;
        std::string part = stripComment(text.substr(at, nl - at), continues);
        if (!open) {
            current = RawLine();
            current.number = number;
        }
        current.text += part;
        open = continues;
        // Empty lines are dropped here but still counted. parseInf relies on this when it reads
        // the first character of a line.
        if (!open && !current.text.empty())
            out.push_back(current);
        at = nl + 1;
    }
    // Reached when the text ends in a backslash with no newline after it; what was gathered still
    // counts as a line.
    if (open && !current.text.empty())
        out.push_back(current);
    return out;
}

// A token of a line: its raw text (quotes kept) split at separators outside quotes.
std::vector<std::string> splitOutsideQuotes(const std::string& text, char separator,
                                            size_t maxParts) {
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        // After maxParts - 1 cuts further separators stay in the last part: "a=b=c" with 2 gives
        // "a" and "b=c". The result has at least one part, so callers may use back().
        if (c == separator && !quoted && parts.size() + 1 < maxParts) {
            parts.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    parts.push_back(current);
    return parts;
}

using Strings = std::map<std::string, std::string>;

// Replaces %key% by its [Strings] value ("%%" is one "%"; an unknown key stays as written)
// and removes the quotes ("" inside quotes is one quote).
std::string resolve(const std::string& raw, const Strings& strings) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            if (quoted && i + 1 < raw.size() && raw[i + 1] == '"') {
                out += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (c == '%' && !quoted) {
            size_t close = raw.find('%', i + 1);
            if (close == std::string::npos) {
                out += c;
                continue;
            }
            std::string name = raw.substr(i + 1, close - i - 1);
            if (name.empty()) {
                out += '%';
            } else {
                auto it = strings.find(upperAscii(name));
                // The value is inserted as it is and not scanned again. An unknown key is copied
                // with both percent signs.
                out += it != strings.end() ? it->second : raw.substr(i, close - i + 1);
            }
            i = close;
            continue;
        }
        out += c;
    }
    return trim(out);
}

std::string unquote(const std::string& raw) {
    // With no strings to look up, a %name% inside a [Strings] entry stays as written, while "%%"
    // still becomes "%".
    return resolve(raw, Strings());
}

bool parseLine(const std::string& text, const Strings& strings, InfLine& line) {
    std::vector<std::string> halves = splitOutsideQuotes(text, '=', 2);
    std::string values = halves.back();
    line.hasKey = halves.size() == 2;
    if (line.hasKey)
        line.key = resolve(trim(halves[0]), strings);
    for (const std::string& raw : splitOutsideQuotes(values, ',', static_cast<size_t>(-1))) {
        // The length is checked after substitution, since a short %key% can stand for a long
        // value.
        line.fields.push_back(resolve(trim(raw), strings));
        if (line.fields.back().size() > kMaxLineText)
            return false;
    }
    // A keyless line that resolves to nothing, such as a bare pair of quotes, has no fields; "key
    // =" keeps one empty field.
    if (line.fields.size() == 1 && line.fields[0].empty() && !line.hasKey)
        line.fields.clear();
    return line.key.size() <= kMaxLineText;
}

}  // namespace

std::string upperAscii(std::string text) {
    // Changes just a to z, whatever the locale. Section names, keys and string names are all
    // compared in this form.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool parseInf(const std::string& bytes, InfFileText& out, DWORD& error, UINT& errorLine) {
    error = ERROR_SUCCESS;
    errorLine = 0;
    // Must stay alive and unchanged to the end of the function, because pending points into it.
    std::vector<RawLine> lines = joinLines(decode(bytes));

    // Sections first, and [Strings] before any substitution.
    struct Pending {
        std::string section;
        const RawLine* line;
    };
    std::vector<Pending> pending;
    Strings strings;
    std::string section;
    for (const RawLine& raw : lines) {
        if (raw.text.size() > kMaxLineText) {
            error = ERROR_GENERAL_SYNTAX;
            errorLine = raw.number;
            return false;
        }
        if (raw.text[0] == '[') {
            const size_t close = raw.text.find(']');
            // Only blanks may follow the bracket; a comment there is already gone.
            if (close == std::string::npos || !trim(raw.text.substr(close + 1)).empty()) {
                error = ERROR_BAD_SECTION_NAME_LINE;
                errorLine = raw.number;
                return false;
            }
            const std::string name = trim(raw.text.substr(1, close - 1));
            if (name.size() > kMaxSectionName) {
                error = ERROR_SECTION_NAME_TOO_LONG;
                errorLine = raw.number;
                return false;
            }
            section = upperAscii(name);
            // A header seen again continues its section. The name is listed once, in its first
            // spelling, and a section without lines exists too.
            if (!out.sections.count(section)) {
                out.sections[section];
                out.sectionOrder.push_back(name);
            }
            continue;
        }
        if (section.empty()) {
            error = ERROR_EXPECTED_SECTION_NAME;
            errorLine = raw.number;
            return false;
        }
        if (section == "STRINGS") {
            std::vector<std::string> halves = splitOutsideQuotes(raw.text, '=', 2);
            if (halves.size() == 2)
                strings[upperAscii(unquote(trim(halves[0])))] = unquote(trim(halves[1]));
        }
        // The lines of [Strings] are kept as well, so they can be read like those of another
        // section.
        pending.push_back({section, &raw});
    }
    // By now the strings are complete, so a line can use a %key% whose [Strings] section stands at
    // the end of the file. If a line fails here, out already holds the lines before it.
    for (const Pending& p : pending) {
        InfLine line;
        if (!parseLine(p.line->text, strings, line)) {
            error = ERROR_GENERAL_SYNTAX;
            errorLine = p.line->number;
            return false;
        }
        out.sections[p.section].push_back(std::move(line));
    }
    return true;
}

}  // namespace platform::setupapi
