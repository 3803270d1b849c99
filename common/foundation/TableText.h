// The value text of table features: cells joined by ":", every row followed by ";", with
// "\" written "\\", ":" written "\c" and ";" written "\r" inside a cell.
#pragma once

#include <string>
#include <vector>

using TableRow = std::vector<std::wstring>;
using TableRows = std::vector<TableRow>;

// One cell in its written form.
std::wstring escapeListText(const std::wstring& cell);
// Back from the written form; "\" before any other character is dropped with it, and a "\" at
// the very end is dropped.
std::wstring unescapeListText(const std::wstring& text);
// The cells of one row text: the text up to its last ";" cut at every ":" (a trailing empty
// cell counts; an empty text is one empty cell), each unescaped.
TableRow splitListRow(const std::wstring& row);
// The rows of a value text: cut at every ";", the empty piece after a final ";" dropped.
TableRows splitTableText(const std::wstring& text);
// The written form of rows: every cell escaped, cells joined by ":", each row followed by ";".
std::wstring joinTableText(const TableRows& rows);
