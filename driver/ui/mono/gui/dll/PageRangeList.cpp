/*
 * Turns typed text into closed page ranges and back. parse reads each item through readItem, which
 * brings numbers within the limits by way of clamp; either of them can mark the list invalid while
 * usable ranges are still kept. The kept ranges are then sorted for toText.
 */
#include "driver/ui/mono/gui/dll/PageRangeList.h"

#include <algorithm>
#include <regex>
#include <utility>

#include "common/foundation/StringUtil.h"

namespace {

bool byFirstPage(const PageRange& a, const PageRange& b) {
    return a.first < b.first;
}

}  // namespace

std::wstring PageRange::toText() const {
    if (first == last)
        return std::to_wstring(first);
    return std::to_wstring(first) + L"-" + std::to_wstring(last);
}

void PageRangeList::parse(const std::wstring& text) {
    valid_ = true;
    ranges_.clear();
    for (const std::wstring& item : StringUtil::split(text, L",", false)) {
        PageRange range;
        if (!readItem(item, range)) {
            valid_ = false;
            break;
        }
        // Overlap is judged in typing order, before sorting. With limits 1 and 10, "8-20,3,2-4"
        // keeps 8-10 and 3, drops 2-4 and ends as "3, 8-10". A range with page 0 is dropped too;
        // neither drop marks the list invalid.
        if (!overlapsKept(range) && range.first != 0 && range.last != 0)
            ranges_.push_back(range);
    }
    std::stable_sort(ranges_.begin(), ranges_.end(), byFirstPage);
}

bool PageRangeList::readItem(const std::wstring& item, PageRange& range) {
    // At most nine digits: every number fits before it is brought into the limits.
    static const std::wregex pattern(
        L"^\\s*([0-9]{1,9})\\s*$|(?:^\\s*([0-9]{1,9})\\s*-\\s*([0-9]{1,9}))\\s*$");
    std::wsmatch match;
    if (!std::regex_match(item, match, pattern))
        return false;
    if (match[1].matched) {
        range.first = range.last = clamp(static_cast<uint32_t>(std::stoul(match.str(1))));
        return true;
    }
    const uint32_t a = clamp(static_cast<uint32_t>(std::stoul(match.str(2))));
    const uint32_t b = clamp(static_cast<uint32_t>(std::stoul(match.str(3))));
    // Reversed bounds are accepted: "7-3" becomes 3-7, which keeps first at or below last.
    range.first = std::min(a, b);
    range.last = std::max(a, b);
    return true;
}

uint32_t PageRangeList::clamp(uint32_t page) {
    // Compared in 64 bits, because a negative limit would turn into a huge number in an unsigned
    // comparison.
    if (int64_t(page) < minimum_) {
        valid_ = false;
        return static_cast<uint32_t>(minimum_);
    }
    if (int64_t(page) > maximum_) {
        valid_ = false;
        return static_cast<uint32_t>(maximum_);
    }
    return page;
}

bool PageRangeList::overlapsKept(const PageRange& range) const {
    return std::any_of(ranges_.begin(), ranges_.end(), [&](const PageRange& kept) {
        // Both ends belong to a range: 1-3 and 3-5 overlap, 1-3 and 4-5 do not.
        return range.first <= kept.last && kept.first <= range.last;
    });
}

std::wstring PageRangeList::toText() const {
    std::vector<std::wstring> texts;
    for (const PageRange& range : ranges_)
        texts.push_back(range.toText());
    return StringUtil::join(texts, L", ");
}

void PageRangeList::merge(const PageRangeList& other) {
    // Works on a copy, so a list can also be merged with itself. The limits and the valid mark
    // stay those of this list.
    std::vector<PageRange> all = ranges_;
    all.insert(all.end(), other.ranges_.begin(), other.ranges_.end());
    std::sort(all.begin(), all.end(), byFirstPage);
    ranges_.clear();
    for (const PageRange& range : all) {
        // Widened to 64 bits so that adding 1 to the largest page cannot wrap to 0. Here 1-3 and
        // 4-5 become 1-5, and the maximum below keeps 1-9 whole when 3-4 follows.
        if (!ranges_.empty() && uint64_t(range.first) <= uint64_t(ranges_.back().last) + 1)
            ranges_.back().last = std::max(ranges_.back().last, range.last);
        else
            ranges_.push_back(range);
    }
}

std::wstring PageRangeList::normalize(const std::wstring& text, int32_t minimum, int32_t maximum) {
    PageRangeList list(minimum, maximum);
    list.parse(text);
    return list.toText();
}

bool PageRangeList::sharesAPageWith(const PageRangeList& other) const {
    for (const PageRange& x : ranges_)
        for (const PageRange& y : other.ranges_)
            if (x.first <= y.last && y.first <= x.last)
                return true;
    return false;
}
