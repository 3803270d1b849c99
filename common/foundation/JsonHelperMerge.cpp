// The overlay merge of JsonHelper.
#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"

namespace {

const char kTarget[] = "@target";
const char kDeduped[] = "@deduped";

bool matchesTarget(const Json::Value& element, const Json::Value& pattern) {
    if (pattern.isNull())
        return true;
    for (const std::string& name : pattern.getMemberNames()) {
        // A member name is a path into the element; a missing path reads as null.
        const Json::Value& found =
            JsonPath::resolve(element, JsonPath::buildUtf8(name, JsonPath::Args()));
        if (!(found == pattern[name]))
            return false;
    }
    return true;
}

bool contains(const Json::Value& array, const Json::Value& element) {
    for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
        if (array[i] == element)
            return true;
    }
    return false;
}

void mergeArrays(Json::Value& base, const Json::Value& overlay) {
    bool deduped = false;
    for (Json::ArrayIndex o = 0; o < overlay.size(); ++o) {
        const Json::Value& element = overlay[o];
        const Json::Value* target =
            element.isObject() ? element.find(kTarget, kTarget + sizeof kTarget - 1) : nullptr;
        if (target && (target->isObject() || target->isNull())) {
            const Json::Value pattern = *target;
            Json::Value change = element;
            change.removeMember(kTarget);
            for (Json::ArrayIndex b = 0; b < base.size(); ++b) {
                if (matchesTarget(base[b], pattern))
                    JsonHelper::merge(base[b], change);
            }
        } else if (element.isString() && element.asString() == kDeduped) {
            deduped = true;
        } else if (!deduped || !contains(base, element)) {
            base.append(element);
        }
    }
}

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
        mergeArrays(base, overlay);
    } else {
        base = overlay;
    }
}
