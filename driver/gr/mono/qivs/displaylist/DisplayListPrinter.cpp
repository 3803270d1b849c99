/*
 * Turns decoded streams and records into readable text on an ostream. printStream writes an item's
 * line and then its records through printRecord, which visits the record's body with Describe; the
 * small helpers format numbers, points, rectangles and names for it. Describe writes neither a
 * leading blank nor a closing newline, so printRecord alone frames the line. Nothing is validated
 * or changed here: what was decoded before a fault is printed first, and the error text comes
 * last.
 */
#include "driver/gr/mono/qivs/displaylist/DisplayListPrinter.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "common/foundation/StringUtil.h"
#include "common/foundation/Utf16.h"

namespace DisplayList {

namespace {

// digits is a minimum width filled with zeros: hex(5) gives 0x05, while hex(0x1234) still shows
// all four digits. The longest result, 0x with eight digits and the closing 0, takes 11 of the 16
// bytes.
std::string hex(uint32_t value, int digits = 2) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%0*X", digits, value);
    return text;
}

std::string rect(const RectL& r) {
    std::ostringstream s;
    s << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return s.str();
}

std::string point(const PointFx& p) {
    std::ostringstream s;
    s << "(" << p.x << "," << p.y << ")";
    return s.str();
}

// Job-language text as one readable line: control bytes and bytes above 0x7E escaped.
std::string quoted(const std::vector<uint8_t>& text) {
    std::string out = "\"";
    for (uint8_t c : text) {
        // The backslash and the double quote are escaped too, so that neither an escape nor the
        // closing quote can be confused with the text itself: a line feed comes out as \x0A, a
        // quote as \x22.
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof(esc), "\\x%02X", c);
            out += esc;
        }
    }
    return out + "\"";
}

// The name passes through wide characters to UTF-8. Unlike job text in quoted, its characters are
// not escaped.
std::string faceName(const std::u16string& name) {
    return "\"" + StringUtil::wideToUtf8(Utf16::toWide(name)) + "\"";
}

// A subpath begins with a newline and ends without one, so the list hangs below the record's line
// and the newline written by printRecord closes the last entry.
void subpaths(std::ostream& out, const std::vector<Subpath>& paths, const char* indent) {
    for (const Subpath& s : paths) {
        out << "\n" << indent << "move " << point(s.start);
        for (const PathElement& e : s.elements) {
            out << (e.curve ? " curve" : " line");
            for (const PointFx& p : e.points) {
                out << " " << point(p);
            }
        }
    }
}

// std::visit must be able to call this for every alternative of the record body, so a new body
// type needs an overload here before the file compiles, even if it has nothing to show.
struct Describe {
    std::ostream& out;

    void operator()(const RectRecord& r) {
        out << "kind " << (r.head.kind & kPaintKindMask) << " " << rect(r.head.rect);
        // decodeRect reads a second rectangle only for kinds that are not clips, so its absence is
        // normal.
        if (r.second) {
            out << " second " << rect(*r.second);
        }
    }
    void operator()(const PathRecord& r) {
        out << "flags " << hex(r.head.flags) << " bounds " << rect(r.head.bounds) << " size count "
            << r.head.sizeCount << " subpaths " << r.subpaths.size();
        subpaths(out, r.subpaths, "      ");
    }
    void operator()(const ScanlineRecord& r) {
        out << "flags " << hex(r.head.flags) << " bounds " << rect(r.head.bounds) << " spans "
            << r.spans.size();
        for (const IdlSpan32& s : r.spans) {
            out << " " << s.y << ":" << s.left << ".." << s.right;
        }
    }
    // The pixel figure is the number of bytes stored. For a compressed image that is the
    // compressed length, not the row size times the rows.
    void operator()(const StretchBltRecord& r) {
        const IdlStretchBltHead& h = r.head;
        out << "flags A " << hex(h.flagsA) << " format " << hex(h.format) << " flags B "
            << hex(h.flagsB) << " dest " << rect(h.dest) << " source (" << h.srcX << "," << h.srcY
            << ") " << h.srcWidth << "x" << h.rows << " to (" << h.destX << "," << h.destY << ") "
            << h.destWidth << "x" << h.destHeight << " palette " << r.palette.size() << " pixels "
            << r.pixels.size();
        if (!r.toneTable.empty()) {
            out << " tone table";
        }
    }
    void operator()(const SetColorRecord& r) {
        out << "flags " << hex(r.head.flags);
        // A gray colour fills only the first of the three bytes, so it prints as two digits.
        // Otherwise the three bytes are packed with the first one highest: 0x12, 0x34, 0x56 print
        // as 0x123456.
        const bool gray = (r.head.flags & ColorFlags::kKindMask) == ColorFlags::kGray;
        for (const auto& c : r.colours) {
            out << " " << (gray ? hex(c[0]) : hex(c[0] << 16 | c[1] << 8 | c[2], 6));
        }
    }
    void operator()(const IdlSetRop& r) { out << "rop " << hex(r.rop); }
    void operator()(const IdlSetBackgroundMode& r) {
        out << (r.mode == kBackgroundOpaque ? "opaque" : "transparent");
    }
    // The casts to int here and in the next few overloads make a byte-sized field print as a
    // number; a stream would show it as a character.
    void operator()(const IdlSetLineStyle& r) {
        out << "unit " << int(r.styleUnit) << " width " << r.width << " pattern "
            << hex(r.pattern, 8);
    }
    void operator()(const IdlLineStyleShift& r) { out << "phase " << int(r.phase); }
    void operator()(const IdlSetLineCap& r) { out << "cap " << int(r.cap); }
    void operator()(const IdlSetLineJoin& r) {
        out << "join " << int(r.join) << " miter limit " << r.miterLimit;
    }
    // Leaves the field text empty, which printRecord takes as the sign to write no blank after the
    // length.
    void operator()(const IdlResetClip&) {}
    void operator()(const DefineBrushRecord& r) {
        out << "flags " << hex(r.head.flags) << " size " << int(r.head.size) << " data "
            << r.head.dataLength;
    }
    void operator()(const DefineFontRecord& r) {
        out << "flags " << hex(r.head.flags, 4) << " em " << r.head.emX << "x" << r.head.emY
            << " face " << faceName(r.faceName);
    }
    void operator()(const PutCharRecord& r) {
        out << "code " << hex(r.head.code, 4) << " at (" << r.head.x << "," << r.head.y << ")";
    }
    void operator()(const PutStringRecord& r) {
        out << "flags " << hex(r.head.flags) << " at (" << r.head.x << "," << r.head.y << ") codes";
        for (uint16_t code : r.codes) {
            out << " " << hex(code, 4);
        }
    }
    void operator()(const PutCharBitmapRecord& r) {
        const IdlPutCharBitmapHead& h = r.head;
        out << "sub-id '" << char(h.subId) << "' flags " << hex(h.flags) << " code "
            << hex(h.code, 4) << " rect " << rect(h.rect) << " origin (" << h.originX << ","
            << h.originY << ") " << h.width << "x" << h.height << " bitmap " << r.bitmap.size();
        // The outline is optional and independent of the bitmap. Its subpaths go on lines of their
        // own, so it has to come last.
        if (r.outline) {
            out << " outline size count " << r.outline->path.sizeCount;
            subpaths(out, r.outline->path.subpaths, "      ");
        }
    }
    void operator()(const RegistCharBitmapRecord& r) {
        out << "code " << hex(r.head.code, 4) << " " << r.head.width << "x" << r.head.height
            << " data " << r.data.size();
    }
    void operator()(const PutStringExRecord& r) {
        out << "flags " << hex(r.head.flags) << " at (" << r.head.x << "," << r.head.y
            << ") glyphs";
        for (const IdlGlyphEntry& g : r.glyphs) {
            out << " " << hex(g.code, 4) << "+(" << g.dx << "," << g.dy << ")";
        }
    }
    void operator()(const DefineFontExRecord& r) {
        const IdlDefineFontExHead& h = r.head;
        out << "flags " << hex(h.flags, 4) << " weight " << h.weight << " escapement "
            << h.escapement << " em " << h.emX << "x" << h.emY << " leading " << h.internalLeading
            << " face " << faceName(r.faceName);
    }
    void operator()(const IdlPageStart& r) {
        out << r.width << "x" << r.height << " at " << r.resolution << "/" << r.resolution2
            << " dpi";
    }
    void operator()(const IdlPageEnd&) {}
    void operator()(const IdlComment& r) { out << "length " << int(r.length); }
};

void printRecord(std::ostream& out, const DecodedRecord& r) {
    // The fields are collected first because the blank between the length and the fields depends
    // on whether there are any.
    std::ostringstream fields;
    std::visit(Describe{fields}, r.body);
    out << "  " << r.offset << " " << recordName(static_cast<uint8_t>(r.id)) << " (" << r.length
        << ")" << (fields.str().empty() ? "" : " ") << fields.str() << "\n";
}

}  // namespace

void printRecords(std::ostream& out, const DecodedRecords& records) {
    for (const DecodedRecord& r : records.records) {
        printRecord(out, r);
    }
    // A fault does not suppress the records read before it; they show how far the decoding came.
    if (!records.ok()) {
        out << "error: " << records.error << "\n";
    }
}

void printStream(std::ostream& out, const DecodedStream& stream) {
    for (const DecodedItem& item : stream.items) {
        out << item.offset << " " << hex(item.type) << " " << itemName(item.type) << " ("
            << item.length << ")";
        const auto type = static_cast<ItemType>(item.type);
        // Only the bodies of these three item types are shown as text; other items show just their
        // type, name and length.
        if (type == ItemType::JobText || type == ItemType::JobTextSecond ||
            type == ItemType::PageText) {
            out << " " << quoted(item.body);
        }
        // The item's line must end before its records, since printRecord closes its own line but
        // does not open one.
        out << "\n";
        for (const DecodedRecord& r : item.records) {
            printRecord(out, r);
        }
    }
    if (!stream.ok()) {
        out << "error: " << stream.error << "\n";
    }
}

}  // namespace DisplayList
