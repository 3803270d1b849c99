/*
 * Turns a locator text into a value inside a JSON document and reads or writes it. An access
 * parses the text into a kind and its parts, readRoot or writableRoot picks the value to start
 * from for that kind, and JsonPath follows the remaining path. String lists are the exception:
 * except for layout items, they are fetched from the storage directly. Folder and name have to
 * pass isStorageDocument before the storage is asked for a document. No parsed result is kept
 * between calls; the one data member is the shared storage.
 */
#include "common/script/ResourceResolver.h"

#include <json/value.h>

#include <new>
#include <regex>
#include <utility>

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"

namespace {

const wchar_t layoutFolder[] = L"gui/layout";

// Depth first, a value before its children, array elements in index order and object members
// in the ascending order of their names.
const Json::Value* findObjectByName(const Json::Value& value, const std::string& name) {
    if (value.isObject()) {
        static constexpr char kName[] = "name";
        // The lookup takes a begin and end pointer, hence the - 1 that leaves out the terminating
        // zero. It gives null for a missing member and adds nothing to the document.
        const Json::Value* member = value.find(kName, kName + sizeof kName - 1);
        // The isString test comes first because asString also converts numbers: a "name" of 5
        // would otherwise match the item "5".
        if (member != nullptr && member->isString() && member->asString() == name)
            return &value;
        for (const std::string& key : value.getMemberNames()) {
            // The result points into the searched document, so it is valid only as long as that
            // document is neither changed nor released.
            if (const Json::Value* found = findObjectByName(value[key], name))
                return found;
        }
    } else if (value.isArray()) {
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            if (const Json::Value* found = findObjectByName(value[i], name))
                return found;
        }
    }
    return nullptr;
}

}  // namespace

ResourceResolver::ResourceResolver(std::shared_ptr<LocalStorage> storage)
    : storage_(std::move(storage)) {}

ResourceResolver::Locator ResourceResolver::parse(const std::wstring& locator) {
    // The patterns are static, so they are compiled once, on the first call, and not for each
    // locator.
    static const std::wregex temp(L"temp:(.+)");
    // Each matched against the whole text, greedy groups: "layout:a?path=b?path=c" names the
    // layout "a?path=b".
    static const std::wregex local(L"local:(?:(.+)/)?([^/^?]+)(?:[?]path=(.+))?");
    // "layout:main/ok?path=text" gives the name "main", the item "ok" and the path "text". The
    // path is required here, whereas a "local:" locator may omit it.
    static const std::wregex layout(L"layout:([^/]+)(?:/(.+))?[?]path=(.+)");
    // The kind starts as Unknown and stays so, with all texts empty, when no pattern matches.
    Locator parsed;
    std::wsmatch match;
    if (std::regex_match(locator, match, temp)) {
        parsed.kind = Temporary;
        parsed.path = match.str(1);
    } else if (std::regex_match(locator, match, local)) {
        // The optional path group decides the kind: "local:cfg/main?path=size" is a LocalValue
        // with folder "cfg", name "main" and path "size"; without "?path=size" it is a
        // LocalDocument. A group that took no part gives the empty text.
        parsed.kind = match[3].matched ? LocalValue : LocalDocument;
        parsed.folder = match.str(1);
        parsed.name = match.str(2);
        parsed.path = match.str(3);
    } else if (std::regex_match(locator, match, layout)) {
        parsed.kind = match[2].matched ? LayoutItem : Layout;
        parsed.name = match.str(1);
        parsed.item = match.str(2);
        parsed.path = match.str(3);
    }
    return parsed;
}

// A prefix alone is not enough: "local:" with nothing after it matches no pattern, since the name
// needs at least one character.
bool ResourceResolver::isAddress(const std::wstring& locator) const {
    return parse(locator).kind != Unknown;
}

ResourceResolver::Document ResourceResolver::resolve(const std::wstring& locator) const {
    Locator parsed = parse(locator);
    if (parsed.kind != LocalDocument && parsed.kind != LocalValue)
        return {};
    return {parsed.folder, parsed.name, parsed.path};
}

bool ResourceResolver::isStorageDocument(const std::wstring& folder, const std::wstring& name) {
    if (folder.find(L':') != std::wstring::npos || name.find(L':') != std::wstring::npos)
        return false;
    if (!folder.empty() && (folder[0] == L'/' || folder[0] == L'\\'))
        return false;
    // Backslashes become slashes before the split, so "a\..\b" breaks into the same pieces as
    // "a/../b" and is refused too.
    const std::wstring path = StringUtil::replaceChar(folder + L"/" + name, L'\\', L'/');
    for (const std::wstring& piece : StringUtil::split(path, L"/", false)) {
        // Only a whole piece equal to ".." is refused; a name such as "a..b" passes.
        if (piece == L"..")
            return false;
    }
    return true;
}

// Dereferences storage_ without a test, so callers must have ruled out a null storage first, as
// readRoot and writableRoot do. The returned document still belongs to the storage.
Json::Value* ResourceResolver::document(const std::wstring& folder,
                                        const std::wstring& name) const {
    return isStorageDocument(folder, name) ? storage_->getDocument(folder, name) : nullptr;
}

const Json::Value* ResourceResolver::readRoot(const Locator& locator, bool withItems) const {
    if (!storage_)
        return nullptr;
    switch (locator.kind) {
        case LocalValue:
            return document(locator.folder, locator.name);
        case Temporary:
            return &storage_->getTempDocument();
        case Layout:
            return document(layoutFolder, locator.name + L".dij");
        case LayoutItem: {
            // Only getType passes false, which is why an item has type 0 although getInt or
            // getString can read its values.
            if (!withItems)
                return nullptr;
            const Json::Value* layout = document(layoutFolder, locator.name + L".dij");
            if (layout == nullptr)
                return nullptr;
            // The locator text is wide while the JSON strings are compared as UTF-8, so the item
            // is converted before the search. The path then starts at the object found, not at the
            // document's root.
            return findObjectByName(*layout, StringUtil::wideToUtf8(locator.item));
        }
        default:
            // Besides Unknown, this covers LocalDocument: without a path there is no single value
            // to read.
            return nullptr;
    }
}

// Hands out a mutable pointer for two kinds only. For the others the setters get null and return
// without any sign to the caller.
Json::Value* ResourceResolver::writableRoot(const Locator& locator) const {
    if (!storage_)
        return nullptr;
    if (locator.kind == LocalValue)
        return document(locator.folder, locator.name);
    if (locator.kind == Temporary)
        return &storage_->getTempDocument();
    return nullptr;
}

int32_t ResourceResolver::getType(const std::wstring& locator) const {
    Locator parsed = parse(locator);
    const Json::Value* root = readRoot(parsed, false);
    return root == nullptr ? 0 : JsonPath::getType(*root, parsed.path);
}

int32_t ResourceResolver::getInt(const std::wstring& locator) const {
    Locator parsed = parse(locator);
    const Json::Value* root = readRoot(parsed, true);
    return root == nullptr ? 0 : JsonPath::getInt(*root, parsed.path);
}

std::wstring ResourceResolver::getString(const std::wstring& locator) const {
    Locator parsed = parse(locator);
    const Json::Value* root = readRoot(parsed, true);
    return root == nullptr ? std::wstring() : JsonPath::getString(*root, parsed.path);
}

bool ResourceResolver::getBool(const std::wstring& locator) const {
    Locator parsed = parse(locator);
    const Json::Value* root = readRoot(parsed, true);
    return root != nullptr && JsonPath::getBool(*root, parsed.path);
}

// Has its own switch because the storage supplies most lists itself. Those calls bypass
// document(), so the isStorageDocument test is repeated here for both local and layout documents.
std::vector<std::wstring> ResourceResolver::getStringList(const std::wstring& locator) const {
    try {
        if (!storage_)
            return {};
        const Locator parsed = parse(locator);
        switch (parsed.kind) {
            case LocalValue:
                if (!isStorageDocument(parsed.folder, parsed.name))
                    return {};
                return storage_->getStringList(parsed.folder, parsed.name, parsed.path);
            case Temporary:
                return storage_->getTempStringArray(parsed.path);
            case Layout:
                if (!isStorageDocument(layoutFolder, parsed.name + L".dij"))
                    return {};
                return storage_->getStringList(layoutFolder, parsed.name + L".dij", parsed.path);
            case LayoutItem: {
                const Json::Value* item = readRoot(parsed, true);
                return item == nullptr ? std::vector<std::wstring>()
                                       : JsonPath::getStringArray(*item, parsed.path);
            }
            default:
                return {};
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory is passed on to the caller; any other exception ends in an empty
        // list, which looks the same as a value that was not found.
        throw;
    } catch (...) {
        return {};
    }
}

// The three setters share this shape: parse, ask writableRoot for a document, and let JsonPath
// store the value at the path within it.
void ResourceResolver::setInt(const std::wstring& locator, int32_t value) const {
    Locator parsed = parse(locator);
    if (Json::Value* root = writableRoot(parsed))
        JsonPath::setInt(*root, parsed.path, {}, value);
}

void ResourceResolver::setString(const std::wstring& locator, const std::wstring& value) const {
    Locator parsed = parse(locator);
    if (Json::Value* root = writableRoot(parsed))
        JsonPath::setString(*root, parsed.path, {}, value);
}

void ResourceResolver::setBool(const std::wstring& locator, bool value) const {
    Locator parsed = parse(locator);
    if (Json::Value* root = writableRoot(parsed))
        JsonPath::setBool(*root, parsed.path, {}, value);
}
