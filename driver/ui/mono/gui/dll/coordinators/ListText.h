// The list text of a "table" feature: rows of cells, each cell followed by ":" except the
// row's last, which is followed by ";". Inside a cell ":" is written "\c", ";" "\r" and a
// backslash "\\".
#pragma once

#include <string>
#include <vector>

std::wstring escapeListText(const std::wstring& text);
// "\\", "\c" and "\r" become their characters; a backslash before any other character is
// dropped with it, a backslash at the end is dropped.
std::wstring unescapeListText(const std::wstring& text);
// The cells of one row (up to its last ";"), empty cells kept, unescaped; the empty text is one
// empty cell.
std::vector<std::wstring> splitListRow(const std::wstring& text);
// Every row of a table text; nothing after the last ";" makes a row.
std::vector<std::vector<std::wstring>> splitTableText(const std::wstring& text);
