// The overlay merge of JsonHelper.
#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const char kTarget[] = "@target";
const char kDeduped[] = "@deduped";

// Orders values by content (the library's order, which agrees with its equality).
struct ByContent {
    bool operator()(const Json::Value* a, const Json::Value* b) const { return *a < *b; }
};

// One merge of an overlay array into a base array. The merge rules compare each overlay
// element with every base element; the base is indexed instead, so that large arrays merge
// in n log n: by content for duplicate suppression, and by the values a target
// pattern names, one index per set of names. Elements live in the library's node map,
// so pointers to them stay valid while others are appended; an element changed by a targeted
// merge leaves every index before the change and comes back after it.
class ArrayMerge {
  public:
    explicit ArrayMerge(Json::Value& base) : base_(base) {}

    void run(const Json::Value& overlay) {
        for (Json::ArrayIndex o = 0; o < overlay.size(); ++o) {
            const Json::Value& element = overlay[o];
            const Json::Value* target =
                element.isObject() ? element.find(kTarget, kTarget + sizeof kTarget - 1) : nullptr;
            if (target && (target->isObject() || target->isNull())) {
                mergeTargeted(element, *target);
            } else if (element.isString() && element.asString() == kDeduped) {
                startSuppression();
            } else if (!deduped_ || contents_.find(&element) == contents_.end()) {
                base_.append(element);
                remember(base_.size() - 1);
            }
        }
    }

  private:
    using Key = std::vector<Json::Value>;

    // Base elements by the values at the paths a target pattern's member names give.
    struct TargetIndex {
        std::vector<std::string> names;
        std::vector<JsonPath::Steps> paths;
        std::map<Key, std::set<Json::ArrayIndex>> elements;
    };

    Key keyOf(const TargetIndex& index, Json::ArrayIndex b) const {
        Key key;
        key.reserve(index.paths.size());
        for (const JsonPath::Steps& path : index.paths)
            key.push_back(JsonPath::resolve(base_[b], path));  // a missing path reads as null
        return key;
    }

    TargetIndex& indexFor(const std::vector<std::string>& names) {
        for (auto& index : indexes_) {
            if (index->names == names)
                return *index;
        }
        auto index = std::make_unique<TargetIndex>();
        index->names = names;
        for (const std::string& name : names)
            index->paths.push_back(JsonPath::buildUtf8(name, JsonPath::Args()));
        for (Json::ArrayIndex b = 0; b < base_.size(); ++b)
            index->elements[keyOf(*index, b)].insert(b);
        indexes_.push_back(std::move(index));
        return *indexes_.back();
    }

    // The base elements a target pattern matches, in index order, as they stand now.
    std::vector<Json::ArrayIndex> matches(const Json::Value& pattern) {
        std::vector<Json::ArrayIndex> found;
        if (pattern.isNull() || pattern.empty()) {
            for (Json::ArrayIndex b = 0; b < base_.size(); ++b)
                found.push_back(b);
            return found;
        }
        const std::vector<std::string> names = pattern.getMemberNames();
        TargetIndex& index = indexFor(names);
        Key wanted;
        for (const std::string& name : names)
            wanted.push_back(pattern[name]);
        auto hit = index.elements.find(wanted);
        if (hit != index.elements.end())
            found.assign(hit->second.begin(), hit->second.end());
        return found;
    }

    void mergeTargeted(const Json::Value& element, const Json::Value& target) {
        const Json::Value pattern = target;
        Json::Value change = element;
        change.removeMember(kTarget);
        for (Json::ArrayIndex b : matches(pattern)) {
            forget(b);
            JsonHelper::merge(base_[b], change);
            remember(b);
        }
    }

    void startSuppression() {
        if (deduped_)
            return;
        deduped_ = true;
        for (Json::ArrayIndex b = 0; b < base_.size(); ++b)
            contents_.insert(&base_[b]);
    }

    void forget(Json::ArrayIndex b) {
        for (auto& index : indexes_) {
            auto hit = index->elements.find(keyOf(*index, b));
            if (hit != index->elements.end())
                hit->second.erase(b);
        }
        if (deduped_) {
            const Json::Value* element = &base_[b];
            auto range = contents_.equal_range(element);
            for (auto it = range.first; it != range.second; ++it) {
                if (*it == element) {
                    contents_.erase(it);
                    break;
                }
            }
        }
    }

    void remember(Json::ArrayIndex b) {
        for (auto& index : indexes_)
            index->elements[keyOf(*index, b)].insert(b);
        if (deduped_)
            contents_.insert(&base_[b]);
    }

    Json::Value& base_;
    std::vector<std::unique_ptr<TargetIndex>> indexes_;
    bool deduped_ = false;
    std::multiset<const Json::Value*, ByContent> contents_;
};

}  // namespace

void JsonHelper::merge(Json::Value& base, const Json::Value& overlay) {
    if (base.isNull()) {
        base = overlay;
        return;
    }
    if (base.type() != overlay.type())
        return;
    if (base.isObject()) {
        for (const std::string& name : overlay.getMemberNames()) {
            const Json::Value& member = overlay[name];
            if (Json::Value* existing = base.demand(name.data(), name.data() + name.size())) {
                merge(*existing, member);
            }
        }
    } else if (base.isArray()) {
        ArrayMerge(base).run(overlay);
    } else {
        base = overlay;
    }
}
