// Settings values addressed by locator texts over one LocalStorage:
//   "temp:<path>"                        the storage's temporary document
//   "local:[folder/]name[?path=<path>]"  a settings document of the storage
//   "layout:name[/item]?path=<path>"     a layout description (gui/layout/<name>.dij), or
//                                        the first object in it named by the item
// Only "temp:" and "local:" values with a path are ever written. Reads of anything not found
// give 0, the empty text or false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LocalStorage;
namespace Json {
class Value;
}

class ResourceResolver {
  public:
    enum Kind : int32_t {
        LocalDocument = 0,  // "local:" without a path
        LocalValue = 1,
        Temporary = 2,
        Layout = 3,
        LayoutItem = 4,
        Unknown = 6,
    };
    struct Locator {
        int32_t kind = Unknown;
        std::wstring folder;  // "local:" only
        std::wstring name;    // "local:" and "layout:"
        std::wstring item;    // "layout:" name/item only
        std::wstring path;
    };
    struct Document {
        std::wstring folder;
        std::wstring name;
        std::wstring path;
    };

    // The storage may be null: it then reads like an empty one and takes no writes.
    explicit ResourceResolver(std::shared_ptr<LocalStorage> storage);

    static Locator parse(const std::wstring& locator);
    // Whether the text has one of the locator forms; the storage is not consulted.
    bool isAddress(const std::wstring& locator) const;
    // Folder, name and path of a "local:" locator; three empty texts for every other form.
    Document resolve(const std::wstring& locator) const;
    // Whether folder and name address a document inside the storage: no ".." piece, no drive
    // or stream name (':') and no leading separator. Other documents are neither read nor
    // written.
    static bool isStorageDocument(const std::wstring& folder, const std::wstring& name);
    // The JSON kind of the addressed value: 0 null or missing, 1 number, 2 string, 3 boolean,
    // 4 array, 5 object. Items of layouts and documents without a path give 0.
    int32_t getType(const std::wstring& locator) const;

    int32_t getInt(const std::wstring& locator) const;
    std::wstring getString(const std::wstring& locator) const;
    bool getBool(const std::wstring& locator) const;

    // The string elements of the addressed array (or the string members of an object), in
    // order; none for a "local:" locator without a path and for anything not found.
    std::vector<std::wstring> getStringList(const std::wstring& locator) const;

    void setInt(const std::wstring& locator, int32_t value) const;
    void setString(const std::wstring& locator, const std::wstring& value) const;
    void setBool(const std::wstring& locator, bool value) const;

  private:
    // The storage's document, or null for one outside it.
    Json::Value* document(const std::wstring& folder, const std::wstring& name) const;
    // The value the locator's path starts from, or null (layout items only when asked).
    const Json::Value* readRoot(const Locator& locator, bool withItems) const;
    // The document a setter writes into, or null for the forms that are never written.
    Json::Value* writableRoot(const Locator& locator) const;

    std::shared_ptr<LocalStorage> storage_;
};
