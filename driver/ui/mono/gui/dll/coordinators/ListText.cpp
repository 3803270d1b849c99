/*
 * Writes and reads the escaped text of table features. Reading goes from table to rows to cells,
 * and unescaping comes last, so that an escaped ":" or ";" inside a cell is never mistaken for a
 * separator.
 */
#include "driver/ui/mono/gui/dll/coordinators/ListText.h"

#include "common/foundation/StringUtil.h"

std::wstring escapeListText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    // One pass over the source, so backslashes added here are not escaped again: "a:b" becomes
    // "a\cb".
    for (wchar_t c : text) {
        if (c == L':')
            out += L"\\c";
        else if (c == L';')
            out += L"\\r";
        else if (c == L'\\')
            out += L"\\\\";
        else
            out += c;
    }
    return out;
}

std::wstring unescapeListText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\\') {
            out += text[i];
            continue;
        }
        // Steps onto the character after the backslash and consumes both together. An escaped
        // backslash followed by "c" therefore yields a backslash and "c", not ":".
        if (++i == text.size())
            break;
        if (text[i] == L'\\')
            out += L'\\';
        else if (text[i] == L'c')
            out += L':';
        else if (text[i] == L'r')
            out += L';';
    }
    return out;
}

std::vector<std::wstring> splitListRow(const std::wstring& text) {
    // Rows coming from splitTableText() have already lost their ";" and are taken whole.
    const size_t end = text.rfind(L';');
    std::vector<std::wstring> cells =
        StringUtil::split(end == std::wstring::npos ? text : text.substr(0, end), L":", false);
    for (std::wstring& cell : cells)
        cell = unescapeListText(cell);
    return cells;
}

std::vector<std::vector<std::wstring>> splitTableText(const std::wstring& text) {
    std::vector<std::vector<std::wstring>> rows;
    for (const std::wstring& row : StringUtil::split(text, L";", true))
        rows.push_back(splitListRow(row));
    return rows;
}
