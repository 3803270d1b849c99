/*
 * Converts tables to and from flat text in which ":" parts cells and ";" ends a row. Escaping
 * removes both characters from cell contents, so any that remain are separators. Reading must
 * therefore split first and unescape each cell afterwards; the other order would split inside
 * cells.
 */
#include "common/foundation/TableText.h"

#include <algorithm>

#include "common/foundation/StringUtil.h"

// The cell "a:b;c" becomes "a\cb\rc", and a backslash is doubled.
std::wstring escapeListText(const std::wstring& cell) {
    std::wstring out;
    out.reserve(cell.size());
    for (wchar_t c : cell) {
        switch (c) {
            case L'\\':
                out += L"\\\\";
                break;
            case L':':
                out += L"\\c";
                break;
            case L';':
                out += L"\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::wstring unescapeListText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\\') {
            out += text[i];
            continue;
        }
        // A lone backslash at the end is dropped.
        if (++i == text.size())
            break;
        switch (text[i]) {
            case L'\\':
                out += L'\\';
                break;
            case L'c':
                out += L':';
                break;
            case L'r':
                out += L';';
                break;
            default:
                // An unknown escape vanishes whole: "a\xb" gives "ab".
                break;
        }
    }
    return out;
}

TableRow splitListRow(const std::wstring& row) {
    // Drops the last ";" and what follows; without one, min turns npos into the full length.
    std::wstring body = row.substr(0, std::min(row.rfind(L';'), row.size()));
    TableRow cells;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = body.find(L':', start);
        if (colon == std::wstring::npos) {
            // The last cell is added even when empty, so "a:" gives two cells and an empty row
            // gives one.
            cells.push_back(unescapeListText(body.substr(start)));
            break;
        }
        cells.push_back(unescapeListText(body.substr(start, colon - start)));
        start = colon + 1;
    }
    return cells;
}

TableRows splitTableText(const std::wstring& text) {
    TableRows rows;
    for (const std::wstring& row : StringUtil::split(text, L";", true))
        rows.push_back(splitListRow(row));
    return rows;
}

std::wstring joinTableText(const TableRows& rows) {
    std::wstring out;
    for (const TableRow& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i)
                out += L':';
            out += escapeListText(row[i]);
        }
        // Each row gets its ";", the last one too; a row without cells looks the same as one with
        // a single empty cell.
        out += L';';
    }
    return out;
}
