// The settings of one job or page gathered for the render hooks: named values (first value
// given for a key stays) and JSON object texts merged member-wise without being parsed, written
// as one JSON object text.
#pragma once

#include <map>
#include <ostream>
#include <sstream>
#include <string>

class SettingsCollection {
  public:
    using ValueMap = std::map<std::wstring, std::wstring>;

    virtual ~SettingsCollection() = default;
    // Merges the members of a JSON object text; false for an empty text.
    virtual bool addJsonText(const std::string& jsonText);
    virtual bool addMap(const ValueMap& values);
    virtual bool addPair(const std::wstring& key, const std::wstring& value);
    // Replaces the stream's text by the object text, then clears the collection; false (and
    // nothing written) for a stream in a failed state.
    virtual bool writeTo(std::ostringstream& stream);
    virtual void clear();

    // The key or value as it stands between the quotation marks of the text (UTF-8).
    static std::string escaped(const std::wstring& text);

  private:
    ValueMap values_;
    std::string merged_;
};
