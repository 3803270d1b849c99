#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include "common/foundation/tests/JsonText.h"

#include "common/foundation/JsonHelper.h"

namespace {

using jsontext::parse;
using jsontext::text;

struct MergeCase {
    const char* what;
    const char* base;
    const char* overlay;
    const char* expected;
};

TEST(JsonHelperMerge, OverlayRules) {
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
        EXPECT_EQ(text(base), text(parse(c.expected))) << c.what;
        EXPECT_EQ(text(overlay), text(parse(c.overlay))) << c.what << ": overlay changed";
    }
}

}  // namespace
