/*
 * Turns plain text into printed pages in three steps: the constructor splits it into lines with a
 * break flag for each, paginate wraps and groups them by the job's own font metrics, and print
 * draws the groups. Both later steps derive font, margin and line height from the same job and
 * point size, so the breaks fit what is drawn. The caller starts and ends the document around
 * print.
 */
#include "tools/qivsprint/TextDocument.h"

#include <sstream>

#include "common/foundation/StringUtil.h"

namespace qivsprint {

namespace {

constexpr double kMarginPoints = 54;  // three quarters of an inch

// A tab after 3 characters adds 5 spaces, one after 8 adds a full 8. Carriage returns are dropped,
// so CRLF and LF text give the same lines.
std::wstring expandTabs(const std::wstring& line) {
    std::wstring out;
    for (wchar_t c : line) {
        if (c == L'\t')
            out.append(8 - out.size() % 8, L' ');
        else if (c != L'\r')
            out.push_back(c);
    }
    return out;
}

int textWidth(HDC dc, const std::wstring& text) {
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The negative height asks GDI for the character height, not the cell height. The caller must
// delete the font.
HFONT bodyFont(const PrintJob& job, double points) {
    return CreateFontW(-job.page().pixels(points), 0, 0, 0, 400, FALSE, FALSE, FALSE, ANSI_CHARSET,
                       OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       VARIABLE_PITCH | FF_ROMAN, L"Times New Roman");
}

}  // namespace

TextDocument::TextDocument(const std::string& utf8) {
    std::wistringstream in(StringUtil::utf8ToWide(utf8));
    for (std::wstring line; std::getline(in, line);) {
        // A form feed starts a new page; what follows it on the line is its first line.
        size_t feed;
        bool breakBefore = false;
        // "a\fb" gives a without a break and b with one; both vectors grow together, so an index
        // means the same line in each.
        while ((feed = line.find(L'\f')) != std::wstring::npos) {
            lines_.push_back(expandTabs(line.substr(0, feed)));
            pageBreakBefore_.push_back(breakBefore);
            line.erase(0, feed + 1);
            breakBefore = true;
        }
        lines_.push_back(expandTabs(line));
        pageBreakBefore_.push_back(breakBefore);
    }
}

std::vector<std::wstring> TextDocument::wrap(HDC dc, const std::wstring& line, int width) const {
    std::vector<std::wstring> out;
    std::wstring rest = line;
    while (textWidth(dc, rest) > width) {
        // The longest start that fits, cut after a space when there is one.
        size_t fit = 1, tooLong = rest.size();
        // Binary search between a length that fits and one that does not. Starting at 1 makes each
        // pass remove a character, so wrapping ends even when one glyph is too wide.
        while (tooLong - fit > 1) {
            const size_t middle = fit + (tooLong - fit) / 2;
            (textWidth(dc, rest.substr(0, middle)) <= width ? fit : tooLong) = middle;
        }
        // Index fit is included, so a space just past the last fitting character stays at the end
        // of this piece instead of starting the next.
        const size_t space = rest.rfind(L' ', fit);
        const size_t cut = space != std::wstring::npos && space > 0 ? space + 1 : fit;
        out.push_back(rest.substr(0, cut));
        rest.erase(0, cut);
    }
    out.push_back(rest);
    return out;
}

std::vector<std::vector<std::wstring>> TextDocument::paginate(PrintJob& job, double points) {
    HDC dc = job.dc();
    HGDIOBJ old = SelectObject(dc, bodyFont(job, points));
    const int margin = job.page().pixels(kMarginPoints);
    const int width = job.page().printableWidth - 2 * margin;
    const int lineHeight = job.page().pixels(points * 1.2);
    // With a printable height of 6600, a margin of 450 and a line height of 100, this gives 57
    // lines.
    const int perPage = std::max(1, (job.page().printableHeight - 2 * margin) / lineHeight);
    std::vector<std::vector<std::wstring>> pages(1);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (pageBreakBefore_[i])
            pages.emplace_back();
        for (std::wstring& piece : wrap(dc, lines_[i], std::max(1, width))) {
            if (static_cast<int>(pages.back().size()) == perPage)
                pages.emplace_back();
            pages.back().push_back(std::move(piece));
        }
    }
    DeleteObject(SelectObject(dc, old));
    return pages;
}

bool TextDocument::print(PrintJob& job, double points) {
    const auto pages = paginate(job, points);
    HDC dc = job.dc();
    const int margin = job.page().pixels(kMarginPoints);
    const int lineHeight = job.page().pixels(points * 1.2);
    for (const auto& page : pages) {
        if (!job.startPage())
            return false;
        HGDIOBJ old = SelectObject(dc, bodyFont(job, points));
        SetTextAlign(dc, TA_TOP | TA_LEFT);
        SetBkMode(dc, TRANSPARENT);
        int y = margin;
        for (const std::wstring& line : page) {
            if (!line.empty())
                job.check(TextOutW(dc, margin, y, line.c_str(), static_cast<int>(line.size())),
                          "TextOutW");
            // Empty lines draw nothing but still take their height.
            y += lineHeight;
        }
        // The old font goes back first, because a font still selected into a DC must not be
        // deleted.
        DeleteObject(SelectObject(dc, old));
        if (!job.endPage())
            return false;
    }
    return true;
}

}  // namespace qivsprint
