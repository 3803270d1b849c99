// Page ranges as users type them in edit boxes and table cells ("1-3, 5"): parsed within the
// owner's limits, kept sorted by first page, written back, and joined with other lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PageRange {
    uint32_t first = 0;
    uint32_t last = 0;  // first <= last

    // "5" for a single page, "1-3" otherwise.
    std::wstring toText() const;
};

class PageRangeList {
  public:
    PageRangeList(int32_t minimum, int32_t maximum) : minimum_(minimum), maximum_(maximum) {}
    virtual ~PageRangeList() = default;

    // Items are split at every ",". An item that is no number or range ("", "1-", ten digits)
    // marks the list invalid and ends the parse, keeping the ranges read before it. Numbers
    // outside the limits are brought to the nearer limit and mark the list invalid; a range
    // sharing a page with one read before is left out. The list ends sorted by first page.
    void parse(const std::wstring& text);
    // The ranges in order, joined with ", ".
    std::wstring toText() const;
    // Every page of both lists, as ranges sorted by first page; ranges that overlap or touch
    // (the last page of one plus 1 is the first of the other) become one.
    void merge(const PageRangeList& other);
    // The text parsed within the limits and written back; whether it was valid is not told.
    static std::wstring normalize(const std::wstring& text, int32_t minimum, int32_t maximum);

    // Whether a page lies in a range of both lists.
    bool sharesAPageWith(const PageRangeList& other) const;
    bool isValid() const { return valid_; }
    const std::vector<PageRange>& getRanges() const { return ranges_; }

  private:
    // The item's range, or false when it is no number or range.
    bool readItem(const std::wstring& item, PageRange& range);
    uint32_t clamp(uint32_t page);
    bool overlapsKept(const PageRange& range) const;

    std::vector<PageRange> ranges_;
    int32_t minimum_;
    int32_t maximum_;
    bool valid_ = true;
};
