/*
 * Turns the database's current values into compressed streams, one per collect call. Each call
 * fetches name lists, lets the filter pick the keys of its class, and passes them to one shared
 * path that builds the JSON text, converts it to UTF-8 and compresses it. Exceptions are caught in
 * the collect methods, so a caller sees only false and an empty block.
 */
#include "driver/ui/mono/ddi/interface/datalayer/Serialize.h"

#include <cwchar>
#include <new>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/JsonHelper.h"
#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/FeatureValueSource.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamFilter.h"
#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"

namespace {

// Compared with the filter's class names by exact text, so each spelling here must stay equal to
// the one in the filter's table.
const wchar_t kDevmodeClass[] = L"devmode";
const wchar_t kRegistryClass[] = L"registory";
const wchar_t kJobcodeClass[] = L"jobcode";
const wchar_t kPluginClass[] = L"plugin";

}  // namespace

// The caller owns the result. The database is only borrowed and is read by each collect call, so
// it must outlive the object.
Serialize* Serialize::create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                             FeatureValueSource* database) {
    if (!module || !lock || !printer || !database)
        return nullptr;
    try {
        std::shared_ptr<const StringHash> filter = StreamFilter::load(module, lock, printer);
        if (!filter)
            return nullptr;
        return new (std::nothrow) Serialize(module, lock, printer, database, std::move(filter));
    } catch (...) {
        return nullptr;  // "Bad Allocation : Serialize."
    }
}

Serialize::Serialize(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                     FeatureValueSource* database, std::shared_ptr<const StringHash> filter)
    : module_(module),
      lock_(lock),
      printer_(printer),
      database_(database),
      filter_(std::move(filter)) {}

Serialize::~Serialize() = default;

// Appends without clearing, so successive calls build one list in call order. Names the filter
// does not know are dropped.
void Serialize::select(const std::vector<std::wstring>& names, const wchar_t* streamClass,
                       std::vector<std::wstring>& keys) const {
    for (const std::wstring& name : names) {
        const wchar_t* found = filter_->find(name);
        if (found && std::wcscmp(found, streamClass) == 0)
            keys.push_back(name);
    }
}

std::wstring Serialize::streamText(FeatureValueSource& database,
                                   const std::vector<std::wstring>& keys) {
    std::wstring text = L"{";
    // Tracks members written, not the loop position: for keys a, b, c where a has no value, the
    // text starts {"b": with no stray comma.
    bool first = true;
    for (const std::wstring& key : keys) {
        std::wstring value;
        if (!database.getCurrentValue(key, value))
            continue;
        if (!first)
            text += L',';
        first = false;
        // Appended piece by piece: no temporary text per member.
        text += L'"';
        text += key;
        text += L"\":\"";
        text += JsonHelper::escapeString(value);
        text += L'"';
    }
    text += L'}';
    return text;
}

// Keys that all lack a value still give a block, holding "{}"; only an empty key list is refused
// before compression.
bool Serialize::write(const std::vector<std::wstring>& keys, std::vector<BYTE>& block) {
    block.clear();
    if (keys.empty())
        return false;
    const std::string text = StringUtil::wideToUtf8(streamText(*database_, keys));
    // Compressed into a local and swapped in on success, so a failure leaves the caller's block
    // empty.
    std::vector<BYTE> out;
    if (!compressBlock(text.data(), static_cast<DWORD>(text.size()), &out))
        return false;
    block.swap(out);
    return !block.empty();
}

bool Serialize::collectDevmodeItems(std::vector<BYTE>& block) {
    block.clear();
    try {
        std::vector<std::wstring> features, attributes, keys;
        if (!database_->getFeatureNames(features) || !database_->getAttributeNames(attributes))
            return false;
        select(features, kDevmodeClass, keys);
        select(attributes, kDevmodeClass, keys);
        return write(keys, block);
    } catch (...) {
        return false;
    }
}

bool Serialize::collectRegistryItems(std::vector<BYTE>& block) {
    block.clear();
    try {
        std::vector<std::wstring> features, attributes, options, keys;
        // All three lists are asked for before the test, since one is enough here, unlike the
        // devmode stream, which needs both of its lists.
        const bool hasFeatures = database_->getFeatureNames(features);
        const bool hasAttributes = database_->getAttributeNames(attributes);
        const bool hasOptions = database_->getOptionNames(options);
        if (!hasFeatures && !hasAttributes && !hasOptions)
            return false;
        select(features, kRegistryClass, keys);
        select(attributes, kRegistryClass, keys);
        // Options bypass the filter, so they are written whatever class it gives them.
        keys.insert(keys.end(), options.begin(), options.end());
        return write(keys, block);
    } catch (...) {
        return false;
    }
}

// Looks at feature names only; attributes or options of the same class do not reach these streams.
bool Serialize::collectFeatures(const wchar_t* streamClass, std::vector<BYTE>& block) {
    block.clear();
    try {
        std::vector<std::wstring> features, keys;
        if (!database_->getFeatureNames(features))
            return false;
        select(features, streamClass, keys);
        return write(keys, block);
    } catch (...) {
        return false;
    }
}

bool Serialize::collectJobcodeItems(std::vector<BYTE>& block) {
    return collectFeatures(kJobcodeClass, block);
}

bool Serialize::collectPluginItems(std::vector<BYTE>& block) {
    return collectFeatures(kPluginClass, block);
}
