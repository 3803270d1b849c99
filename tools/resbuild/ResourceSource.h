// The readable source of a module's resources: per resource its type, name and language and
// its bytes written field by field (numbers, counted fields, UTF-16 strings) or as text.
//
//   resource RT_DIALOG DOCUMENTPROPERTIES [language 1033]
//     word dlgVer 1
//     dword style WS_CHILD | DS_SETFONT
//     short cx 252
//     sz typeface "MS Shell Dlg"
//     ordinal menu 3
//     align 4
//   end
//   resource RT_MANIFEST 2
//     text
//   <?xml version="1.0"?>
//     endtext
//   end
//
// Types and names are ids (a number, RT_DIALOG 5, RT_MANIFEST 24) or names (kept upper-case);
// "#" starts a comment outside quotes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace resbuild {

// An id, or a name (UTF-16, upper-case) when named.
struct ResourceKey {
    bool named = false;
    std::u16string name;
    uint16_t id = 0;
};

struct Resource {
    ResourceKey type;
    ResourceKey name;
    uint16_t language = 1033;
    std::vector<uint8_t> data;
};

// A fault of the source, with the line it is on ("file:line: what").
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The resources of a source text; origin names it in errors.
std::vector<Resource> parseResources(const std::string& text, const std::string& origin);

}  // namespace resbuild
