#include "driver/capsdb/capsdb/JsonUtil.h"

#include <json/reader.h>

namespace JsonUtil {

bool parse(const std::string& text, Json::Value& value) {
    // The old reader is the one that collects comments.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
#pragma GCC diagnostic pop
    try {
        return reader.parse(text, value, true);
    } catch (const std::exception&) {
        // Nesting deeper than the reader allows.
        return false;
    }
}

}  // namespace JsonUtil
