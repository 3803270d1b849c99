// JSON documents of the tests: parsed from text, and compared by their compact text.
#pragma once

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <string>

namespace jsontext {

inline Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(text, v)) << text;
    return v;
}

// Compact text of a value: compares documents the way they are written out.
inline std::string text(const Json::Value& v) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, v);
}

}  // namespace jsontext
