// Range items and string items with their limits.
#include <memory>
#include <stdexcept>

#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/PsdLoader.h"
#include "driver/capsdb/capsdb/RangeItem.h"
#include "driver/capsdb/capsdb/StringItem.h"

// Builds range and string items from an item node, with the item's own constraints and data infos
// read below its query. A range item takes its numbers from a "range" child and does not exist
// without one. A string item takes a list of limits, one per "string" child plus a closing
// fallback, so it can be built with no such child at all. In both, a default that the item's
// constructor rejects with std::out_of_range yields null instead of an exception that would end
// the reading of the document.
std::unique_ptr<RangeItem> PsdLoader::readRange(const InnerPsdLoader& document, const XmlNode& node,
                                                const std::wstring& query, CapsModel& model) {
    const std::wstring name = textOf(node, L"name");
    const std::wstring category = textOf(node, L"category");
    const std::wstring defaultText = readDefault(node);
    const bool hidden = flagOf(node, L"hidden");
    DataInfoList dataInfos = readDataInfo(document, node, query);
    ConstraintList constraints = readConstraints(document, query, model);
    const int32_t priority = readPriority(node);

    std::vector<XmlNode> ranges =
        InnerPsdLoader::selectNodes(document, childQuery(query, L"range"));
    if (ranges.empty()) {
        return nullptr;
    }
    // Only the first "range" child counts. The reference points into the local vector, which
    // therefore has to outlive the construction below.
    const XmlNode& range = ranges.front();
    try {
        // An attribute that is absent or has no digits reads as 0, so a range with only max="9"
        // has min, step and magnification 0.
        return std::make_unique<RangeItem>(name, category, defaultText, hidden, priority, dataInfos,
                                           std::move(constraints), integerOf(range, L"min"),
                                           integerOf(range, L"max"), integerOf(range, L"step"),
                                           integerOf(range, L"magnification"));
    } catch (const std::out_of_range&) {
        // A default reference that stands for no value.
        return nullptr;
    }
}

// Limits and item constraints come from different levels: a constraint directly below the item
// belongs to the item, one below a "string" child belongs to that limit alone. The limits and
// constraints are moved into the new item.
std::unique_ptr<StringItem> PsdLoader::readString(const InnerPsdLoader& document,
                                                  const XmlNode& node, const std::wstring& query,
                                                  CapsModel& model) {
    const std::wstring name = textOf(node, L"name");
    const std::wstring category = textOf(node, L"category");
    const std::wstring defaultText = readDefault(node);
    const bool hidden = flagOf(node, L"hidden");
    const int32_t priority = readPriority(node);
    StringLimitList limits = readStringLimits(document, query, model);
    ConstraintList constraints = readConstraints(document, query, model);
    DataInfoList dataInfos = readDataInfo(document, node, query);
    try {
        return std::make_unique<StringItem>(name, category, defaultText, hidden, priority,
                                            dataInfos, std::move(constraints), std::move(limits));
    } catch (const std::out_of_range&) {
        // A default reference that stands for no value.
        return nullptr;
    }
}

StringLimitList PsdLoader::readStringLimits(const InnerPsdLoader& document,
                                            const std::wstring& query, CapsModel& model) {
    StringLimitList limits;
    std::vector<XmlNode> nodes =
        InnerPsdLoader::selectNodes(document, childQuery(query, L"string"));
    // The position, from 1, is what tells "string" siblings apart in a query, so each limit reads
    // only its own constraints.
    for (size_t n = 1; n <= nodes.size(); ++n) {
        std::unique_ptr<StringLimit> limit =
            readStringLimit(document, nodes[n - 1], nthChildQuery(query, L"string", n), model);
        // readStringLimit as written here returns an object each time; the check serves overrides,
        // since the method is virtual.
        if (limit) {
            limits.push_back(std::move(limit));
        }
    }
    // The first limit is only lent to the call and stays owned by the list. The fallback goes in
    // last, so two "string" children give three limits, and none gives just the fallback with an
    // empty character type.
    std::unique_ptr<StringLimit> fallback =
        makeFallbackStringLimit(limits.empty() ? nullptr : limits.front().get());
    limits.push_back(std::move(fallback));
    return limits;
}

std::unique_ptr<StringLimit> PsdLoader::readStringLimit(const InnerPsdLoader& document,
                                                        const XmlNode& node,
                                                        const std::wstring& query,
                                                        CapsModel& model) {
    const bool required = flagOf(node, L"required");
    const std::wstring charType = textOf(node, L"chartype");
    const int32_t max = integerOf(node, L"max");
    const int32_t min = integerOf(node, L"min");
    ConstraintList constraints = readConstraints(document, query, model);
    // The constructor takes min before max, the reverse of the order in which they are read above.
    return std::make_unique<StringLimit>(min, max, charType, required, std::move(constraints));
}

std::unique_ptr<StringLimit> PsdLoader::makeFallbackStringLimit(const StringLimit* first) {
    const std::wstring charType = first ? first->info().charType : std::wstring();
    return std::make_unique<StringLimit>(0, 0, charType, false, ConstraintList());
}
