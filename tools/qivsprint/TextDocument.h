// A plain-text document laid out on pages: lines wrapped at word boundaries to the printable
// width in a TrueType face, a new page when a page is full or at a form feed.
#pragma once

#include <string>
#include <vector>

#include "tools/qivsprint/PrintJob.h"

namespace qivsprint {

class TextDocument {
  public:
    // Text in UTF-8; tabs become spaces up to the next multiple of eight columns.
    explicit TextDocument(const std::string& utf8);

    // Prints every page (at least one); false when a page could not be started or ended.
    bool print(PrintJob& job, double points = 10);

    // The document's pages, as print lays them out on the job's device.
    std::vector<std::vector<std::wstring>> paginate(PrintJob& job, double points);

  private:
    std::vector<std::wstring> wrap(HDC dc, const std::wstring& line, int width) const;

    std::vector<std::wstring> lines_;
    std::vector<bool> pageBreakBefore_;
};

}  // namespace qivsprint
