// Dialog templates in memory: DLGTEMPLATE and DLGTEMPLATEEX with their items, read field by
// field against the end of the memory they lie in.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace platform::window {

// A name or an ordinal, as the menu, class and title arrays hold them.
struct NameOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::wstring name;
};

struct DialogItem {
    DWORD helpId = 0, style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrOrdinal cls, title;
    const BYTE* data = nullptr;  // creation data, with its size word; null when none
};

struct DialogTemplate {
    bool extended = false;
    DWORD helpId = 0, style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu, cls;
    std::wstring title;
    bool hasFont = false;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::wstring face;
    std::vector<DialogItem> items;
};

// False when the template runs past the memory it lies in (size bytes from its start).
bool parseDialogTemplate(const void* start, size_t size, DialogTemplate& out);
// The window class an item's class array names.
std::wstring itemClassName(const NameOrOrdinal& cls);

}  // namespace platform::window

namespace platform::window {

// Writes a dialog template field by field, as DLGTEMPLATE or DLGTEMPLATEEX with its items;
// the bytes are meant to lie at a 4-byte aligned address.
class DialogTemplateWriter {
  public:
    struct Header {
        bool extended = false;
        DWORD style = 0, exStyle = 0;
        short x = 0, y = 0, cx = 0, cy = 0;
        std::wstring title;
        WORD pointSize = 0;  // with DS_SETFONT in style
        std::wstring face;
    };
    explicit DialogTemplateWriter(const Header& header);
    // An item of a predefined class (0x80 "Button" ... 0x85 "ComboBox") or of a class by name.
    void addItem(DWORD style, DWORD exStyle, RECT unitsRect, DWORD id, WORD classOrdinal,
                 const std::wstring& title);
    void addItem(DWORD style, DWORD exStyle, RECT unitsRect, DWORD id, const std::wstring& cls,
                 const std::wstring& title);
    const std::vector<BYTE>& bytes() const { return bytes_; }

  private:
    void word(WORD v);
    void dword(DWORD v);
    void text(const std::wstring& s);
    void align(size_t to);
    void itemHead(DWORD style, DWORD exStyle, RECT r, DWORD id);
    void itemTail(const std::wstring& title);
    bool extended_;
    size_t countAt_;
    std::vector<BYTE> bytes_;
};

}  // namespace platform::window
