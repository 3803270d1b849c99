/*
 * Checks JsonHelper::merge, which lays an overlay document over a base in place, in two ways. A
 * table of small cases states each rule with its literal result, and a random test compares the
 * merge with plainMerge, a simple model that scans the whole base array for an overlay element.
 * Both compare compact text, so a mismatch is readable JSON and the integer 1 stays distinct from
 * 1.0. The random sequence starts from a fixed seed, so a failing round fails again on the next
 * run.
 */
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include "common/foundation/tests/JsonText.h"

#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"

namespace {

using jsontext::parse;
using jsontext::text;

// One row of the rule table: the three documents are JSON text, and `what` only labels a failure.
struct MergeCase {
    const char* what;
    const char* base;
    const char* overlay;
    const char* expected;
};

TEST(JsonHelperMerge, OverlayRules) {
    // Two rows need a closer look. The reader keeps 4000000000 as unsigned because it exceeds
    // 2147483647, so it differs in kind from the signed 1 and is ignored. In ["@deduped", 2, 3, 3]
    // over [1, 2], the 2 is already there, the first 3 is appended, and the second 3 then finds
    // the first.
    const MergeCase cases[] = {
        {"same kind replaces", R"({"a": 1})", R"({"a": 2})", R"({"a": 2})"},
        {"other kind is ignored", R"({"a": 1})", R"({"a": "x"})", R"({"a": 1})"},
        {"null never clears", R"({"a": 1})", R"({"a": null})", R"({"a": 1})"},
        {"int and real differ", R"({"a": 1})", R"({"a": 2.0})", R"({"a": 1})"},
        {"int and uint differ", R"({"a": 1})", R"({"a": 4000000000})", R"({"a": 1})"},
        {"strings and booleans", R"({"s": "x", "b": true})", R"({"s": "y", "b": false})",
         R"({"b": false, "s": "y"})"},
        {"null base takes the overlay", R"({"a": null})", R"({"a": [1]})", R"({"a": [1]})"},
        {"null root takes the overlay", R"(null)", R"([1, {"k": 2}])", R"([1, {"k": 2}])"},
        {"object over scalar is ignored", R"({"a": "x"})", R"({"a": {"b": 1}})", R"({"a": "x"})"},
        {"objects merge member by member", R"({"o": {"x": 1}})", R"({"o": {"y": 2}})",
         R"({"o": {"x": 1, "y": 2}})"},
        {"new members are added", R"({"a": 1})", R"({"b": {"c": [1]}})",
         R"({"a": 1, "b": {"c": [1]}})"},
        {"arrays append", R"({"l": [1, 2]})", R"({"l": [2, 3]})", R"({"l": [1, 2, 2, 3]})"},
        {"deduped drops elements already there", R"({"l": [1, 2]})",
         R"({"l": ["@deduped", 2, 3, 3]})", R"({"l": [1, 2, 3]})"},
        {"deduped counts only what follows it", R"({"l": []})", R"({"l": ["x", "@deduped", "x"]})",
         R"({"l": ["x"]})"},
        {"deduped at the end changes nothing", R"({"l": []})", R"({"l": ["x", "x", "@deduped"]})",
         R"({"l": ["x", "x"]})"},
        {"deduped compares whole objects", R"({"l": [{"a": 1}]})",
         R"({"l": ["@deduped", {"a": 1}, {"a": 1, "b": 2}]})",
         R"({"l": [{"a": 1}, {"a": 1, "b": 2}]})"},
        {"target merges the matching element",
         R"({"items": [{"id": 1, "v": 0}, {"id": 2, "v": 0}]})",
         R"({"items": [{"@target": {"id": 2}, "v": 5, "w": 1}]})",
         R"({"items": [{"id": 1, "v": 0}, {"id": 2, "v": 5, "w": 1}]})"},
        {"target without a match is dropped", R"({"items": [{"id": 1}, {"id": 2}]})",
         R"({"items": [{"@target": {"id": 3}, "v": 5}]})", R"({"items": [{"id": 1}, {"id": 2}]})"},
        {"empty target matches all", R"({"items": [{"id": 1}, {"id": 2}]})",
         R"({"items": [{"@target": {}, "v": 5}]})",
         R"({"items": [{"id": 1, "v": 5}, {"id": 2, "v": 5}]})"},
        {"null target matches all, scalars too", R"({"items": [{"id": 1}, null, 7]})",
         R"({"items": [{"@target": null, "v": 5}]})",
         R"({"items": [{"id": 1, "v": 5}, {"v": 5}, 7]})"},
        {"every match is merged", R"({"items": [{"id": 2}, {"id": 1}, {"id": 2}]})",
         R"({"items": [{"@target": {"id": 2}, "v": 5}]})",
         R"({"items": [{"id": 2, "v": 5}, {"id": 1}, {"id": 2, "v": 5}]})"},
        {"target members are paths", R"({"items": [{"sub": {"k": 1}}, {"sub": {"k": 2}}]})",
         R"({"items": [{"@target": {"sub.k": 1}, "hit": true}]})",
         R"({"items": [{"hit": true, "sub": {"k": 1}}, {"sub": {"k": 2}}]})"},
        {"null in a target matches a missing member",
         R"({"items": [{"id": 1}, {"id": 2, "x": 0}]})",
         R"({"items": [{"@target": {"x": null}, "hit": 1}]})",
         R"({"items": [{"hit": 1, "id": 1}, {"id": 2, "x": 0}]})"},
        {"target kind must match", R"({"items": [{"id": 1}, {"id": 1.0}]})",
         R"({"items": [{"@target": {"id": 1.0}, "hit": 1}]})",
         R"({"items": [{"id": 1}, {"hit": 1, "id": 1.0}]})"},
        {"elements appended earlier can be targeted", R"({"items": []})",
         R"({"items": [{"id": 9}, {"@target": {"id": 9}, "v": 1}]})",
         R"({"items": [{"id": 9, "v": 1}]})"},
        {"a string target is an ordinary element", R"({"items": [{"id": 1}]})",
         R"({"items": [{"@target": "id", "v": 1}]})",
         R"({"items": [{"id": 1}, {"@target": "id", "v": 1}]})"},
        {"nested arrays start without dedup", R"({"items": [{"id": 1, "l": [1]}]})",
         R"({"items": ["@deduped", {"@target": {"id": 1}, "l": [1]}]})",
         R"({"items": [{"id": 1, "l": [1, 1]}]})"},
    };
    for (const MergeCase& c : cases) {
        Json::Value base = parse(c.base);
        const Json::Value overlay = parse(c.overlay);
        JsonHelper::merge(base, overlay);
        // Parsing and rewriting the expected text evens out spacing and sorts the members, so a
        // row may list them in any order.
        EXPECT_EQ(text(base), text(parse(c.expected))) << c.what;
        // A fresh parse of the overlay text shows that the merge left its second argument as it
        // was.
        EXPECT_EQ(text(overlay), text(parse(c.overlay))) << c.what << ": overlay changed";
    }
}

}  // namespace

namespace {

// The merge of arrays exactly as the rules read, comparing each overlay element with every
// base element: the indexed merge must give the same documents.
void plainMerge(Json::Value& base, const Json::Value& overlay);

// A null pattern accepts any element, scalars included. An empty object does too, because the loop
// has no name that could fail. Otherwise all the names must agree.
bool plainMatches(const Json::Value& element, const Json::Value& pattern) {
    if (pattern.isNull())
        return true;
    // The pattern is an object here, since plainMerge passes on only null or object targets.
    for (const std::string& name : pattern.getMemberNames()) {
        // The name is read as a path, so "sub.k" looks inside `sub`. A path that leads nowhere
        // resolves to null, which is why {"x": null} matches an element without `x`. The
        // comparison includes the kind: 1 does not equal 1.0.
        if (!(JsonPath::resolve(element, JsonPath::buildUtf8(name, {})) == pattern[name]))
            return false;
    }
    return true;
}

// Works recursively on one pair of nodes. Values of different kinds leave the base as it is,
// except that a null base takes whatever comes.
void plainMerge(Json::Value& base, const Json::Value& overlay) {
    // This test has to precede the kind comparison, which would otherwise reject an overlay value
    // for a null base.
    if (base.isNull()) {
        // The copy is verbatim: markers such as "@deduped" inside an overlay array are not
        // interpreted when there was no base array to merge into.
        base = overlay;
    } else if (base.type() != overlay.type()) {
    } else if (base.isObject()) {
        // Indexing the base creates a missing member as null, and the recursive call then fills it
        // with the overlay value. That is how new members get added.
        for (const std::string& name : overlay.getMemberNames())
            plainMerge(base[name], overlay[name]);
    } else if (base.isArray()) {
        // Local to this call, so an array nested in an element starts without deduplication even
        // when the outer array has it on.
        bool deduped = false;
        // Elements take effect one at a time in order, so a target can find an element that the
        // same overlay appended just before.
        for (const Json::Value& element : overlay) {
            // The lookup takes a begin and an end pointer; 7 is the length of "@target".
            const Json::Value* target =
                element.isObject() ? element.find("@target", "@target" + 7) : nullptr;
            // A target of another kind, such as the string "id", is no instruction; that element
            // goes on to be appended like ordinary data.
            if (target && (target->isObject() || target->isNull())) {
                const Json::Value pattern = *target;
                // The marker is stripped from a copy because the overlay is const; left in, it
                // would be merged into the matches as a member.
                Json::Value change = element;
                change.removeMember("@target");
                // There is no stop at the first match. Under a null target a scalar 7 matches too,
                // but merging an object into it changes nothing, while a null element becomes the
                // change itself.
                for (Json::ArrayIndex b = 0; b < base.size(); ++b) {
                    if (plainMatches(base[b], pattern))
                        plainMerge(base[b], change);
                }
            } else if (element == Json::Value("@deduped")) {
                // The marker itself is not stored, and a second one has no further effect.
                deduped = true;
            } else {
                bool present = false;
                // Without the marker the loop ends at once and duplicates are appended. The size
                // includes elements appended by this overlay, so repeats within it are caught as
                // well.
                for (Json::ArrayIndex b = 0; deduped && !present && b < base.size(); ++b)
                    present = base[b] == element;
                if (!present)
                    base.append(element);
            }
        }
    } else {
        // Scalars of the same kind: the overlay wins.
        base = overlay;
    }
}

// A small random element: an id, sometimes a nested key, a value of a random kind.
Json::Value randomElement(unsigned& x) {
    // A linear congruential step on wrapping unsigned arithmetic. The result comes from the upper
    // bits because the low bits of such a generator repeat after short periods. The state is the
    // caller's, so its sequence carries on from here.
    auto next = [&](unsigned n) {
        x = x * 1103515245u + 12345u;
        return (x >> 16) % n;
    };
    Json::Value e;
    // Ids run only from 0 to 5, so duplicates and target hits are frequent.
    e["id"] = static_cast<int>(next(6));
    // Half of the elements lack `sub`, so a target on "sub.k" also meets paths that resolve to
    // null.
    if (next(2))
        e["sub"]["k"] = static_cast<int>(next(3));
    // Mixing an integer, a string, an array and no value at all makes later merges hit
    // replacement, ignored kinds, appending and adding.
    switch (next(4)) {
        case 0:
            e["v"] = static_cast<int>(next(3));
            break;
        case 1:
            e["v"] = next(2) ? "a" : "b";
            break;
        case 2:
            e["v"] = Json::Value(Json::arrayValue);
            e["v"].append(static_cast<int>(next(2)));
            break;
        default:
            break;
    }
    return e;
}

}  // namespace

// Runs 300 rounds of random base and overlay arrays through both merges and expects the same text
// from each.
TEST(JsonHelperMerge, IndexedArraysMergeAsEveryElementWereCompared) {
    unsigned x = 77;
    // Shares `x` with randomElement, so one stream decides everything; an added or removed draw
    // changes all the rounds after it.
    auto next = [&](unsigned n) {
        x = x * 1103515245u + 12345u;
        return (x >> 16) % n;
    };
    for (int round = 0; round < 300; ++round) {
        Json::Value base(Json::arrayValue);
        // Between 0 and 7 elements, about three in four of them objects and the rest bare integers
        // from 0 to 2.
        for (unsigned i = next(8); i > 0; --i)
            base.append(next(4) ? randomElement(x) : Json::Value(static_cast<int>(next(3))));
        Json::Value overlay(Json::arrayValue);
        for (unsigned i = next(10); i > 0; --i) {
            // Roughly one element in six is the marker, two in six are targets and the rest are
            // plain.
            switch (next(6)) {
                case 0:
                    overlay.append("@deduped");
                    break;
                case 1:
                case 2: {
                    // A target naming the id, the nested key, both, or nothing; the change may
                    // alter what a later target looks for.
                    Json::Value e = randomElement(x);
                    Json::Value target(Json::objectValue);
                    // Bit 1 asks for the id and bit 2 for the nested key, so 3 gives both and 0
                    // leaves an empty object. The value 4 sets neither bit and turns the target
                    // into null below.
                    unsigned kind = next(5);
                    if (kind & 1)
                        target["id"] = static_cast<int>(next(6));
                    if (kind & 2)
                        target["sub.k"] = static_cast<int>(next(3));
                    if (kind == 4)
                        target = Json::Value();
                    // The element keeps its own random id beside the target: a target on id 2
                    // whose change says id 4 renames the match, and a later target on id 2 must
                    // miss it.
                    e["@target"] = target;
                    overlay.append(e);
                    break;
                }
                default:
                    overlay.append(next(3) ? randomElement(x)
                                           : Json::Value(static_cast<int>(next(3))));
            }
        }
        // Both merges work in place, so each gets its own copy and the base stays intact for the
        // failure message.
        Json::Value expected = base;
        plainMerge(expected, overlay);
        Json::Value merged = base;
        JsonHelper::merge(merged, overlay);
        ASSERT_EQ(text(merged), text(expected))
            << "round " << round << "\nbase " << text(base) << "\noverlay " << text(overlay);
    }
}
