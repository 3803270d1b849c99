// Addressing single values inside a JSON document by a short path text in which "%" marks a
// place filled from an argument list: ".%.filename", ".settings.%", ".bar[%][%]".
#pragma once

#include <json/value.h>

#include <boost/variant.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace JsonPath {

// One argument: a member name or an array index.
class Arg {
  public:
    Arg(const std::wstring& key) : value(key) {}
    Arg(const wchar_t* key) : value(std::wstring(key)) {}
    Arg(int32_t index) : value(index) {}
    Arg(const Arg&) = default;
    Arg& operator=(const Arg&) = default;
    virtual ~Arg() = default;

    bool isKey() const { return value.which() == 0; }
    bool isIndex() const { return value.which() == 1; }
    const std::wstring& key() const { return boost::get<std::wstring>(value); }
    int32_t index() const { return boost::get<int32_t>(value); }

    boost::variant<std::wstring, int32_t> value;
};

// Only the first five arguments are used.
using Args = std::vector<Arg>;

Args keyArgs(const std::wstring& key);
Args indexArgs(int32_t index);
Args twoKeyArgs(const std::wstring& first, const std::wstring& second);
Args twoIndexArgs(int32_t first, int32_t second);

// One step of a parsed path: a member name (UTF-8) or an array index.
struct Step {
    bool isIndex = false;
    std::string key;
    uint32_t index = 0;
    bool operator==(const Step& o) const {
        return isIndex == o.isIndex && key == o.key && index == o.index;
    }
};
using Steps = std::vector<Step>;

// Parses a path text with its arguments into steps. A placeholder whose argument is missing or
// of the other kind drops out of the path. An index text above 999999 becomes an index no array
// reaches.
Steps build(const std::wstring& path, const Args& args);
Steps buildUtf8(const std::string& path, const Args& args);

// The value at the steps, or the null value when any step does not lead anywhere.
const Json::Value& resolve(const Json::Value& root, const Steps& steps);
const Json::Value& find(const Json::Value& root, const std::wstring& path,
                        const Args& args = Args());
// The node at the steps, created as needed; null when an existing value on the way is of a
// kind the step cannot enter, or an index is above 999999 (negative arguments included). The
// document is left unchanged then.
Json::Value* make(Json::Value& root, const Steps& steps);

// 0 null or missing, 1 number, 2 string, 3 boolean, 4 array, 5 object.
int32_t getType(const Json::Value& root, const std::wstring& path, const Args& args = Args());
std::wstring getString(const Json::Value& root, const std::wstring& path,
                       const Args& args = Args());
std::wstring readString(const Json::Value& root, const std::wstring& path,
                        const Args& args = Args());
int32_t getInt(const Json::Value& root, const std::wstring& path, const Args& args = Args());
bool getBool(const Json::Value& root, const std::wstring& path, const Args& args = Args());
std::vector<std::wstring> getMemberNames(const Json::Value& root, const std::wstring& path,
                                         const Args& args = Args());
uint32_t getSize(const Json::Value& root, const std::wstring& path, const Args& args = Args());
std::vector<std::wstring> getStringArray(const Json::Value& root, const std::wstring& path,
                                         const Args& args = Args());
std::vector<int32_t> getIntArray(const Json::Value& root, const std::wstring& path,
                                 const Args& args = Args());

void setString(Json::Value& root, const std::wstring& path, const Args& args,
               const std::wstring& value);
void setInt(Json::Value& root, const std::wstring& path, const Args& args, int32_t value);
void setBool(Json::Value& root, const std::wstring& path, const Args& args, bool value);
void setStringArray(Json::Value& root, const std::wstring& path, const Args& args,
                    std::vector<std::wstring> values);

}  // namespace JsonPath
