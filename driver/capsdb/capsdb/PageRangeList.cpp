/*
 * Splits a typed page list at its commas, matches each item against one pattern and collects the
 * ranges that do not overlap an earlier one. parse starts from a clean state each time, so an
 * object can be reused. The valid flag and the ranges are separate results: a text can be invalid
 * and still yield ranges.
 */
#include "driver/capsdb/capsdb/PageRangeList.h"

#include <algorithm>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/xpressive/xpressive.hpp>

namespace {

namespace xp = boost::xpressive;

// Compiled once, on first use (a function-local static is initialised under the compiler's
// guard, so two threads never compile it twice).
const xp::wsregex& pagePattern() {
    // Group 1 is a single page, groups 2 and 3 are the ends of a range. Nine digits at most keep a
    // number within 999999999, so it fits uint32_t.
    static const xp::wsregex pattern =
        xp::wsregex::compile(L"^\\s*(\\d{1,9})\\s*$|(?:^\\s*(\\d{1,9})\\s*-\\s*(\\d{1,9}))\\s*$");
    return pattern;
}

bool overlaps(const PageRange& a, const PageRange& b) {
    return a.first <= b.last && b.first <= a.last;
}

}  // namespace

PageRangeList::PageRangeList(const std::wstring& text) : minPage_(1), maxPage_(999999999) {
    parse(text);
}

void PageRangeList::parse(const std::wstring& text) {
    valid_ = true;
    ranges_.clear();

    std::vector<std::wstring> items;
    // Neighbouring commas count as one, so "1,,2" gives two items. An empty text still gives one
    // empty item, which fails the pattern and makes the text invalid.
    boost::algorithm::split(items, text, boost::algorithm::is_any_of(L","),
                            boost::algorithm::token_compress_on);

    const xp::wsregex& pattern = pagePattern();
    for (const std::wstring& item : items) {
        xp::wsmatch match;
        if (!xp::regex_match(item, match, pattern)) {
            // Reading stops here: "2,x,7" keeps page 2, is invalid and never reaches 7.
            valid_ = false;
            break;
        }
        // Clamps a page number into [minPage, maxPage]; out-of-range numbers spoil the text but
        // are still used.
        auto page = [this](const std::wstring& digits) {
            uint64_t n = boost::lexical_cast<uint64_t>(digits);
            // With the limits set by the constructor, "0-3" becomes the range 1 to 3 and the text
            // is marked invalid.
            if (n < minPage_) {
                valid_ = false;
                return minPage_;
            }
            if (n > maxPage_) {
                valid_ = false;
                return maxPage_;
            }
            return static_cast<uint32_t>(n);
        };
        PageRange range;
        try {
            if (match[1].matched) {
                range.first = range.last = page(match[1].str());
            } else {
                uint32_t a = page(match[2].str());
                uint32_t b = page(match[3].str());
                // The ends may be typed in either order: "5-3" is read as 3 to 5.
                range.first = std::min(a, b);
                range.last = std::max(a, b);
            }
        } catch (const boost::bad_lexical_cast&) {
            continue;
        }
        // The earlier range wins and the text stays valid: "9,3-5,4" drops the 4 and, once sorted,
        // gives 3-5 and 9.
        bool taken = std::any_of(ranges_.begin(), ranges_.end(),
                                 [&](const PageRange& r) { return overlaps(range, r); });
        if (!taken && range.first != 0 && range.last != 0)
            ranges_.push_back(range);
    }

    std::sort(ranges_.begin(), ranges_.end(),
              [](const PageRange& a, const PageRange& b) { return a.first < b.first; });
}

bool PageRangeList::expandFirstRange(std::size_t maxPages, std::vector<uint32_t>& pages) const {
    pages.clear();
    if (ranges_.empty())
        return true;
    const PageRange& r = ranges_.front();
    // The 64-bit counter cannot wrap, so the loop ends even if last is the largest uint32_t.
    for (uint64_t p = r.first; p <= r.last; ++p) {
        // Tested before adding: "1-3" with maxPages 3 gives three pages, with maxPages 2 it fails
        // when page 3 comes up.
        if (pages.size() >= maxPages) {
            pages.clear();
            return false;
        }
        pages.push_back(static_cast<uint32_t>(p));
    }
    return true;
}
