// JSON parameters of the database's entry points.
#pragma once

#include <json/value.h>

#include <string>

namespace JsonUtil {

// Parses UTF-8 text (comments allowed and kept) into the value; false when it is not JSON.
bool parse(const std::string& text, Json::Value& value);

}  // namespace JsonUtil
