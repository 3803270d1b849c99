// A page list as a user types it ("1,3-5, 9"), read into sorted, non-overlapping ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/PageRange.h"

class PageRangeList {
  public:
    explicit PageRangeList(const std::wstring& text);

    // Reads the text again; the ranges found before a bad item are kept.
    void parse(const std::wstring& text);

    bool isEmpty() const { return ranges_.empty(); }
    bool isValid() const { return valid_; }
    const std::vector<PageRange>& ranges() const { return ranges_; }
    uint32_t minPage() const { return minPage_; }
    uint32_t maxPage() const { return maxPage_; }

    // The pages of the first range, in ascending order, for callers that turn a range into one
    // row per page. Stops and answers false as soon as more than maxPages would be produced, so
    // "1-999999999" never builds a billion entries; pages is then left empty. No range: true and
    // no pages.
    bool expandFirstRange(std::size_t maxPages, std::vector<uint32_t>& pages) const;

  private:
    std::vector<PageRange> ranges_;
    uint32_t minPage_;
    uint32_t maxPage_;
    bool valid_ = false;
};
