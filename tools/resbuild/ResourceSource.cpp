/*
 * Turns the readable resource source into resources with finished bytes, or throws SourceError at
 * the first fault. The constructor cuts the text into lines, and run walks them with a cursor,
 * at_, that body and textBlock share and move on. Both return with the cursor on their closing
 * line, "end" or "endtext", and the caller's loop steps past it. A field line is cut by split, its
 * number is worked out by value and number, and put appends the bytes to the resource's data.
 * Since fail takes its line number from at_, the cursor must stand on the line to be reported.
 */
#include "tools/resbuild/ResourceSource.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>

namespace resbuild {

namespace {

// The style and font names a template may use for its numbers.
const std::map<std::string, int64_t>& knownConstants() {
    // The values are 64-bit so that WS_POPUP stays positive (2147483648) and passes the unsigned
    // range check of a dword; in a signed 32-bit type it would be negative and refused.
    static const std::map<std::string, int64_t> constants = {{"WS_POPUP", 0x80000000},
                                                             {"WS_CHILD", 0x40000000},
                                                             {"WS_VISIBLE", 0x10000000},
                                                             {"WS_DISABLED", 0x08000000},
                                                             {"WS_CLIPSIBLINGS", 0x04000000},
                                                             {"WS_CAPTION", 0x00C00000},
                                                             {"WS_BORDER", 0x00800000},
                                                             {"WS_SYSMENU", 0x00080000},
                                                             {"WS_GROUP", 0x00020000},
                                                             {"WS_TABSTOP", 0x00010000},
                                                             {"DS_3DLOOK", 0x0004},
                                                             {"DS_FIXEDSYS", 0x0008},
                                                             {"DS_SETFONT", 0x0040},
                                                             {"DS_MODALFRAME", 0x0080},
                                                             {"DS_CONTROL", 0x0400},
                                                             {"DS_CENTER", 0x0800},
                                                             {"DS_SHELLFONT", 0x0048},
                                                             {"WS_EX_CONTROLPARENT", 0x00010000},
                                                             {"FW_NORMAL", 400},
                                                             {"FW_BOLD", 700},
                                                             {"DEFAULT_CHARSET", 1},
                                                             {"RT_DIALOG", 5},
                                                             {"RT_MANIFEST", 24}};
    return constants;
}

class Parser {
  public:
    Parser(const std::string& text, const std::string& origin) : origin_(origin) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // Dropping the carriage return makes CRLF and LF sources give the same words and the
            // same text-block bytes.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines_.push_back(line);
        }
    }

    std::vector<Resource> run() {
        std::vector<Resource> out;
        for (at_ = 0; at_ < lines_.size(); ++at_) {
            std::vector<std::string> words = split(lines_[at_]);
            if (words.empty())
                continue;
            if (words[0] != "resource")
                fail("\"resource\" expected");
            out.push_back(header(words));
            // The reference into out stays valid because nothing is added to out until body
            // returns.
            body(out.back());
        }
        return out;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        // The cursor counts from 0 and messages from 1, hence the + 1.
        throw SourceError(origin_ + ":" + std::to_string(at_ + 1) + ": " + what);
    }

    // The words of a line up to its comment; a quoted word keeps its quotes.
    std::vector<std::string> split(const std::string& line) const {
        std::vector<std::string> words;
        size_t i = 0;
        while (i < line.size()) {
            // The cast is needed because isspace is undefined for negative values, which the bytes
            // of UTF-8 text can be where char is signed.
            if (std::isspace(static_cast<unsigned char>(line[i]))) {
                ++i;
                continue;
            }
            if (line[i] == '#')
                break;
            size_t start = i;
            if (line[i] == '"') {
                // A backslash skips the character after it, so \" does not close the word. A
                // closing quote that is missing, or escaped at the line's end, leaves i at or past
                // the end, which the next check catches.
                for (++i; i < line.size() && line[i] != '"'; ++i)
                    if (line[i] == '\\')
                        ++i;
                if (i >= line.size())
                    fail("unterminated string");
                ++i;
            } else {
                while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
                       line[i] != '#')
                    ++i;
            }
            words.push_back(line.substr(start, i - start));
        }
        return words;
    }

    std::u16string utf16(const std::string& utf8) const {
        std::u16string out;
        for (size_t i = 0; i < utf8.size();) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            // The lead byte gives the length of the sequence: below 0x80 one byte, from 0xE0
            // three, from 0xF0 four, otherwise two. Continuation bytes (0x80 to 0xBF) cannot lead,
            // and a sequence must not run past the end of the text.
            const size_t count = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if ((lead >= 0x80 && lead < 0xC0) || lead > 0xF4 || i + count > utf8.size())
                fail("text is not UTF-8");
            // The mask keeps the payload bits of the lead byte. For C3 A9 it is 0x7F >> 2 = 0x1F,
            // which leaves 3, and the loop then makes 3 << 6 | 0x29 = 0xE9.
            char32_t c = count == 1 ? lead : lead & (0x7F >> count);
            for (size_t k = 1; k < count; ++k) {
                const auto next = static_cast<unsigned char>(utf8[i + k]);
                if ((next & 0xC0) != 0x80)
                    fail("text is not UTF-8");
                c = (c << 6) | (next & 0x3F);
            }
            i += count;
            if (c >= 0x10000) {
                // Code points above 0xFFFF take a surrogate pair: U+1F600 leaves 0xF600, which
                // gives 0xD83D and 0xDE00.
                c -= 0x10000;
                out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
            } else {
                out.push_back(static_cast<char16_t>(c));
            }
        }
        return out;
    }

    std::string unquote(const std::string& word) const {
        if (word.size() < 2 || word.front() != '"' || word.back() != '"')
            fail("quoted text expected");
        std::string out;
        // The bounds leave out both quotes. A backslash gives the next character as it stands, so
        // \n becomes the letter n and not a line break.
        for (size_t i = 1; i + 1 < word.size(); ++i) {
            if (word[i] == '\\')
                ++i;
            out.push_back(word[i]);
        }
        return out;
    }

    int64_t number(const std::string& word) const {
        auto constant = knownConstants().find(word);
        if (constant != knownConstants().end())
            return constant->second;
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it, so an old ERANGE would otherwise
        // refuse a good number. Base 0 reads 0x10 as 16 and 010 as 8.
        errno = 0;
        const long long value = std::strtoll(word.c_str(), &end, 0);
        // An empty word needs its own test, since strtoll stops at once on its terminator and
        // would pass it as 0.
        if (word.empty() || *end != '\0' || errno == ERANGE)
            fail("number expected: " + word);
        return value;
    }

    // A value: numbers and constant names joined by "|", from words[from] on.
    int64_t value(const std::vector<std::string>& words, size_t from) const {
        // Joining the words first makes "WS_CHILD | DS_SETFONT" and "WS_CHILD|DS_SETFONT" read
        // alike.
        std::string joined;
        for (size_t i = from; i < words.size(); ++i)
            joined += words[i];
        if (joined.empty())
            fail("value expected");
        int64_t result = 0;
        size_t start = 0;
        // The <= lets a trailing bar through to number as an empty piece, which fails there; with
        // < a value such as "1|" would be accepted.
        while (start <= joined.size()) {
            const size_t bar = joined.find('|', start);
            result |= number(joined.substr(start, bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        return result;
    }

    ResourceKey key(const std::string& word) const {
        ResourceKey k;
        const std::string text = word.front() == '"' ? unquote(word) : word;
        // An unquoted word that starts with a digit is an id, while a quoted "5" is a name. Other
        // constants, such as FW_BOLD, are not looked up here and become names.
        const bool digits =
            word.front() != '"' && std::isdigit(static_cast<unsigned char>(text[0]));
        if (digits || text == "RT_DIALOG" || text == "RT_MANIFEST") {
            const int64_t id = number(text);
            if (id < 1 || id > 0xFFFF)
                fail("an id is 1 to 65535");
            k.id = static_cast<uint16_t>(id);
            return k;
        }
        if (text.empty())
            fail("empty name");
        k.named = true;
        // Upper-casing covers a to z alone; other letters are kept as written.
        for (char16_t c : utf16(text))
            k.name.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c);
        return k;
    }

    Resource header(const std::vector<std::string>& words) const {
        if (words.size() != 3 && !(words.size() == 5 && words[3] == "language"))
            fail("resource <type> <name> [language <id>] expected");
        Resource r;
        r.type = key(words[1]);
        r.name = key(words[2]);
        // Without the language words the resource keeps the default set in its declaration.
        if (words.size() == 5) {
            const int64_t language = number(words[4]);
            if (language < 0 || language > 0xFFFF)
                fail("a language is 0 to 65535");
            r.language = static_cast<uint16_t>(language);
        }
        return r;
    }

    // Writes the low byte first. Negative values arrive in two's complement, so -2 in two bytes
    // becomes FE FF.
    static void put(std::vector<uint8_t>& data, uint64_t value, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i)
            data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    void numberField(Resource& r, const std::vector<std::string>& words, size_t bytes,
                     bool isSigned) const {
        // The label in words[1] must be there but is neither checked nor stored; it serves the
        // reader of the source.
        if (words.size() < 3)
            fail(words[0] + " <label> <value> expected");
        const int64_t v = value(words, 2);
        // For two bytes the range is -32768 to 32767 signed and 0 to 65535 unsigned. The size has
        // to stay below 8, because a shift by 64 bits is undefined.
        const int64_t low = isSigned ? -(int64_t(1) << (8 * bytes - 1)) : 0;
        const int64_t high = isSigned ? (int64_t(1) << (8 * bytes - 1)) - 1
                                      : static_cast<int64_t>((uint64_t(1) << (8 * bytes)) - 1);
        if (v < low || v > high)
            fail("value out of range for " + words[0]);
        put(r.data, static_cast<uint64_t>(v), bytes);
    }

    void textBlock(Resource& r) {
        const size_t start = at_;
        for (++at_; at_ < lines_.size(); ++at_) {
            std::vector<std::string> words = split(lines_[at_]);
            if (words.size() == 1 && words[0] == "endtext")
                return;
            // The raw line is stored, not its words, so indentation and "#" stay in the text. Each
            // line ends in a line feed, the last one too.
            r.data.insert(r.data.end(), lines_[at_].begin(), lines_[at_].end());
            r.data.push_back('\n');
        }
        // The search has run off the end of the lines, so the cursor goes back to the "text" line
        // for the message.
        at_ = start;
        fail("text without endtext");
    }

    void field(Resource& r, const std::vector<std::string>& words) {
        const std::string& kind = words[0];
        if (kind == "byte" || kind == "word" || kind == "dword") {
            numberField(r, words, kind == "byte" ? 1 : kind == "word" ? 2 : 4, false);
        } else if (kind == "short" || kind == "long") {
            numberField(r, words, kind == "short" ? 2 : 4, true);
        } else if (kind == "sz") {
            if (words.size() != 3)
                fail("sz <label> \"text\" expected");
            for (char16_t c : utf16(unquote(words[2])))
                put(r.data, c, 2);
            // The terminator is a full UTF-16 unit, so an empty string still takes two bytes.
            put(r.data, 0, 2);
        } else if (kind == "ordinal") {
            if (words.size() < 3)
                fail("ordinal <label> <id> expected");
            const int64_t id = value(words, 2);
            if (id < 0 || id > 0xFFFF)
                fail("an ordinal is 0 to 65535");
            // The 0xFFFF word marks what follows as an ordinal, where a string could stand
            // instead: 0x80 is written FF FF 80 00.
            put(r.data, 0xFFFF, 2);
            put(r.data, static_cast<uint64_t>(id), 2);
        } else if (kind == "align") {
            // A missing operand becomes 0 and is refused with the other bad sizes, which also
            // keeps 0 out of the remainder below.
            const int64_t to = words.size() == 2 ? number(words[1]) : 0;
            if (to != 2 && to != 4 && to != 8)
                fail("align 2, 4 or 8 expected");
            // Alignment counts from the start of this resource's data; 21 bytes aligned to 4 gain
            // three zeros, and 24 gain none.
            while (r.data.size() % static_cast<size_t>(to) != 0)
                r.data.push_back(0);
        } else if (kind == "text" && words.size() == 1) {
            textBlock(r);
        } else {
            fail("unknown field: " + kind);
        }
    }

    void body(Resource& r) {
        const size_t start = at_;
        for (++at_; at_ < lines_.size(); ++at_) {
            std::vector<std::string> words = split(lines_[at_]);
            if (words.empty())
                continue;
            if (words.size() == 1 && words[0] == "end")
                return;
            field(r, words);
        }
        // As in textBlock, the message names the line that opened the block, not the end of the
        // source.
        at_ = start;
        fail("resource without end");
    }

    std::string origin_;
    std::vector<std::string> lines_;
    size_t at_ = 0;
};

}  // namespace

std::vector<Resource> parseResources(const std::string& text, const std::string& origin) {
    return Parser(text, origin).run();
}

}  // namespace resbuild
