/*
 * Turns a dialog template in memory into a DialogTemplate, and writes one from fields. Parsing
 * runs one Reader over the header and then over as many items as the header announces; the Reader
 * carries a failure flag, so the field code reads straight on and the result is checked per item
 * and at the end. The writer appends little-endian words to a byte vector and raises the item
 * count in the header with each item added. Both handle the plain and the extended layout, which
 * differ in field order and widths.
 */
#include "platform/window/DialogTemplate.h"

#include <cstring>

namespace platform::window {

namespace {

// A cursor that never passes end_. The first read that does not fit clears ok_ and moves to the
// end; from then on every value read is 0, so callers need not test each field.
class Reader {
  public:
    Reader(const BYTE* start, size_t size) : p_(start), end_(start + size) {}
    bool ok() const { return ok_; }
    const BYTE* here() const { return p_; }
    WORD word() {
        WORD v = 0;
        take(&v, 2);
        return v;
    }
    DWORD dword() {
        DWORD v = 0;
        take(&v, 4);
        return v;
    }
    short shortValue() { return static_cast<short>(word()); }
    BYTE byte() {
        BYTE v = 0;
        take(&v, 1);
        return v;
    }
    // Templates align their parts on absolute addresses, as they lie in memory.
    void align(size_t to) {
        const auto at = reinterpret_cast<uintptr_t>(p_);
        // The outer remainder keeps an aligned address in place: for 4, an address ending in 6
        // gives (4 - 2) % 4 = 2 bytes, one ending in 8 gives (4 - 0) % 4 = 0.
        const size_t pad = (to - at % to) % to;
        if (size_t(end_ - p_) < pad) {
            ok_ = false;
            p_ = end_;
            return;
        }
        p_ += pad;
    }
    std::wstring string() {
        std::u16string units;
        // Ends at the zero word, which is consumed, or when the memory runs out; the second case
        // leaves ok_ false.
        while (ok_) {
            const WORD c = word();
            if (!ok_ || c == 0)
                break;
            units.push_back(char16_t(c));
        }
        std::wstring out;
        for (size_t i = 0; i < units.size(); ++i) {
            char32_t c = units[i];
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] < 0xE000) {
                // Joins a surrogate pair into one wchar_t: 0xD83D 0xDE00 gives 0x10000 + (0x3D <<
                // 10) + 0x200 = 0x1F600. A surrogate without its partner is kept as it is.
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            }
            out.push_back(wchar_t(c));
        }
        return out;
    }
    // menu and class arrays: 0 none, 0xFFFF then an ordinal, else a string.
    NameOrOrdinal nameOrOrdinal() {
        NameOrOrdinal n;
        // Only looks, because a word other than 0xFFFF is already the string's first character, or
        // its terminator for "none".
        const WORD first = peekWord();
        if (first == 0xFFFF) {
            word();
            n.isOrdinal = true;
            n.ordinal = word();
        } else {
            n.name = string();
        }
        return n;
    }
    void skip(size_t bytes) {
        if (size_t(end_ - p_) < bytes) {
            ok_ = false;
            p_ = end_;
            return;
        }
        p_ += bytes;
    }

  private:
    WORD peekWord() const {
        // Leaves ok_ alone: the 0 sends nameOrOrdinal into string(), whose own read then records
        // the failure.
        if (end_ - p_ < 2)
            return 0;
        WORD v;
        std::memcpy(&v, p_, 2);
        return v;
    }
    void take(void* out, size_t n) {
        if (!ok_ || size_t(end_ - p_) < n) {
            ok_ = false;
            p_ = end_;
            return;
        }
        std::memcpy(out, p_, n);
        p_ += n;
    }
    const BYTE* p_;
    const BYTE* end_;
    bool ok_ = true;
};

void readHeader(Reader& r, DialogTemplate& t, WORD& count) {
    const WORD first = r.word(), second = r.word();
    // In the plain form these two words are the low and high half of the style, so they must be
    // kept: 0x0000 and 0x80C8 become style 0x80C80000. The extended form also stores exStyle
    // before style, the plain one after it.
    t.extended = first == 1 && second == 0xFFFF;
    if (t.extended) {
        t.helpId = r.dword();
        t.exStyle = r.dword();
        t.style = r.dword();
    } else {
        t.style = DWORD(first) | (DWORD(second) << 16);
        t.exStyle = r.dword();
    }
    count = r.word();
    t.x = r.shortValue();
    t.y = r.shortValue();
    t.cx = r.shortValue();
    t.cy = r.shortValue();
    t.menu = r.nameOrOrdinal();
    t.cls = r.nameOrOrdinal();
    t.title = r.string();
    if (t.style & DS_SETFONT) {
        t.hasFont = true;
        t.pointSize = r.word();
        if (t.extended) {
            t.weight = r.word();
            t.italic = r.byte();
            t.charset = r.byte();
        }
        t.face = r.string();
    }
}

void readItem(Reader& r, bool extended, DialogItem& item) {
    r.align(4);
    if (extended) {
        item.helpId = r.dword();
        item.exStyle = r.dword();
        item.style = r.dword();
    } else {
        item.style = r.dword();
        item.exStyle = r.dword();
    }
    item.x = r.shortValue();
    item.y = r.shortValue();
    item.cx = r.shortValue();
    item.cy = r.shortValue();
    // The id has 32 bits in the extended form and 16 in the plain one.
    item.id = extended ? r.dword() : r.word();
    item.cls = r.nameOrOrdinal();
    item.title = r.nameOrOrdinal();
    // Creation data: its size word counts itself in DLGITEMTEMPLATE, not in the extended form.
    const BYTE* data = r.here();
    const WORD size = r.word();
    if (size) {
        // Points into the caller's memory, not to a copy, so that memory must outlive the item. It
        // starts at the size word: four bytes of data carry size 6 in the plain form and 4 in the
        // extended one, and both skip 4.
        item.data = data;
        r.skip(extended ? size : size - 2u);
    }
}

}  // namespace

bool parseDialogTemplate(const void* start, size_t size, DialogTemplate& out) {
    // Clears what an earlier parse left. After a false result, out may still hold the header and
    // the items read before the failure.
    out = DialogTemplate{};
    if (!start)
        return false;
    Reader r(static_cast<const BYTE*>(start), size);
    WORD count = 0;
    readHeader(r, out, count);
    // The count comes from the template itself, so the loop also stops at the first failed read;
    // the item cut short is not added.
    for (WORD i = 0; r.ok() && i < count; ++i) {
        DialogItem item;
        readItem(r, out.extended, item);
        if (r.ok())
            out.items.push_back(std::move(item));
    }
    return r.ok();
}

std::wstring itemClassName(const NameOrOrdinal& cls) {
    if (!cls.isOrdinal)
        return cls.name;
    switch (cls.ordinal) {
        case 0x0080:
            return L"Button";
        case 0x0081:
            return L"Edit";
        case 0x0082:
            return L"Static";
        case 0x0083:
            return L"ListBox";
        case 0x0084:
            return L"SCROLLBAR";
        case 0x0085:
            return L"ComboBox";
        default:
            return L"";
    }
}

}  // namespace platform::window

namespace platform::window {

DialogTemplateWriter::DialogTemplateWriter(const Header& h) : extended_(h.extended) {
    if (extended_) {
        word(1);
        word(0xFFFF);
        dword(0);  // help id
        dword(h.exStyle);
        dword(h.style);
    } else {
        dword(h.style);
        dword(h.exStyle);
    }
    // The place of the item count, offset 16 in the extended form and 8 in the plain one; itemHead
    // rewrites it there.
    countAt_ = bytes_.size();
    word(0);
    word(WORD(h.x));
    word(WORD(h.y));
    word(WORD(h.cx));
    word(WORD(h.cy));
    word(0);  // no menu
    word(0);  // the dialog class
    text(h.title);
    if (h.style & DS_SETFONT) {
        word(h.pointSize);
        if (extended_) {
            word(FW_NORMAL);
            bytes_.push_back(0);  // italic
            bytes_.push_back(DEFAULT_CHARSET);
        }
        text(h.face);
    }
}

void DialogTemplateWriter::word(WORD v) {
    bytes_.push_back(BYTE(v & 0xFF));
    bytes_.push_back(BYTE(v >> 8));
}

void DialogTemplateWriter::dword(DWORD v) {
    word(WORD(v & 0xFFFF));
    word(WORD(v >> 16));
}

void DialogTemplateWriter::text(const std::wstring& s) {
    for (wchar_t c : s) {
        if (c >= 0x10000) {
            const char32_t v = char32_t(c) - 0x10000;
            // The reverse of Reader::string: 0x1F600 less 0x10000 is 0xF600, whose upper bits give
            // 0xD83D and whose low ten bits give 0xDE00.
            word(WORD(0xD800 + (v >> 10)));
            word(WORD(0xDC00 + (v & 0x3FF)));
        } else {
            word(WORD(c));
        }
    }
    word(0);
}

void DialogTemplateWriter::align(size_t to) {
    // Pads by offset within the buffer while the Reader aligns by address; the two agree only if
    // the bytes start at a suitably aligned address.
    while (bytes_.size() % to)
        bytes_.push_back(0);
}

void DialogTemplateWriter::itemHead(DWORD style, DWORD exStyle, RECT r, DWORD id) {
    align(4);
    if (extended_) {
        dword(0);
        dword(exStyle);
        dword(style);
    } else {
        dword(style);
        dword(exStyle);
    }
    word(WORD(r.left));
    word(WORD(r.top));
    // The template holds a size, not the far corner: left 10 and right 60 are written as x 10, cx
    // 50.
    word(WORD(r.right - r.left));
    word(WORD(r.bottom - r.top));
    if (extended_)
        dword(id);
    else
        word(WORD(id));
    // The count is put together low byte first and split again, so 0x00FF becomes 0x0100, stored
    // as 00 01.
    const WORD count = WORD(bytes_[countAt_] | (bytes_[countAt_ + 1] << 8)) + 1;
    bytes_[countAt_] = BYTE(count & 0xFF);
    bytes_[countAt_ + 1] = BYTE(count >> 8);
}

void DialogTemplateWriter::itemTail(const std::wstring& title) {
    text(title);
    word(0);  // no creation data
}

void DialogTemplateWriter::addItem(DWORD style, DWORD exStyle, RECT r, DWORD id, WORD classOrdinal,
                                   const std::wstring& title) {
    itemHead(style, exStyle, r, id);
    word(0xFFFF);
    word(classOrdinal);
    itemTail(title);
}

void DialogTemplateWriter::addItem(DWORD style, DWORD exStyle, RECT r, DWORD id,
                                   const std::wstring& cls, const std::wstring& title) {
    itemHead(style, exStyle, r, id);
    text(cls);
    itemTail(title);
}

}  // namespace platform::window
