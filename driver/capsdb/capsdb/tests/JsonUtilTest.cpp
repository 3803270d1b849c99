// JSON parameters of the entry points.
#include <gtest/gtest.h>

#include <string>

#include "driver/capsdb/capsdb/JsonUtil.h"

// Comments inside the JSON are accepted, while an empty text and 5000 nested arrays are refused.
// The message shows only the first 40 characters, as the nested text is 10000 long.
TEST(JsonUtil, ParsesOrRefuses) {
    struct Case {
        std::string text;
        bool parsed;
    };
    const Case cases[] = {
        {"{\"printer\": \"QIVS 4536\" /* model */}", true},
        {"[1, 2]", true},
        {"{\"printer\": }", false},
        {"", false},
        {std::string(5000, '[') + std::string(5000, ']'), false},
    };
    for (const Case& c : cases) {
        Json::Value value;
        EXPECT_EQ(JsonUtil::parse(c.text, value), c.parsed) << c.text.substr(0, 40);
    }
    Json::Value value;
    // A comment ahead of the object must not hide the members after it.
    ASSERT_TRUE(JsonUtil::parse("// the model\n{\"printer\": \"QIVS 4536\"}", value));
    EXPECT_EQ(value["printer"].asString(), "QIVS 4536");
}
