/*
 * Turns a JSON layout description into begin, add and end calls on a DIContainer. loadText parses
 * a string, while loadFile takes a document already parsed by the storage; both hand it to walk,
 * which holds target_ and name_ for the time of one load. From there readItem, readMembers and
 * readValue go down the tree, passing the depth along so that nesting stays bounded. A value that
 * cannot be added is skipped, whereas an allocation failure reaches the caller.
 */
#include "common/script/JsonDefinitionLoader.h"

#include <json/reader.h>

#include <windows.h>

#include <new>

#include "common/foundation/JsonHelper.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StringUtil.h"
#include "common/script/DIContainer.h"

namespace {

// The number as the reader holds it: an integer in 32 bits, not an unsigned or real one.
bool isInteger32(const Json::Value& value) {
    // isInt() alone would also accept a real without a fraction, hence the test of the type first:
    // 7 passes, 7.0 and 3000000000 do not.
    return (value.type() == Json::intValue || value.type() == Json::uintValue) && value.isInt();
}

}  // namespace

bool JsonDefinitionLoader::loadText(const std::shared_ptr<DIContainer>& target,
                                    const std::wstring& name, const std::string& text) {
    Json::Value document;
    std::string messages;
    // Stays false when parse throws, so a syntax error and too deep nesting both end in the box
    // below.
    bool parsed = false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    try {
        Json::Reader reader;
        parsed = reader.parse(text, document, true);
        if (!parsed)
            messages = reader.getFormattedErrorMessages();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // The reader throws instead of reporting for nesting deeper than it allows.
        messages = error.what();
    }
#pragma GCC diagnostic pop
    if (!parsed) {
        // The wide box: the layout name stays readable whatever its characters.
        const std::wstring box = name + L"\n\n" + StringUtil::utf8ToWide(messages);
        MessageBoxW(nullptr, box.c_str(), L"JSON Syntax Error", MB_TOPMOST | MB_ICONWARNING);
        return false;
    }
    return walk(target, name, document);
}

bool JsonDefinitionLoader::loadFile(const std::shared_ptr<DIContainer>& target,
                                    const std::wstring& folder, const std::wstring& name) {
    if (!storage_)
        return false;
    // document is a raw pointer obtained from the archive, so the archive is kept in a local until
    // walk returns.
    std::shared_ptr<LocalStorage::ReadOnly> archive = storage_->getReadOnly();
    const Json::Value* document = archive ? archive->getDocument(folder, name + L".dij") : nullptr;
    if (!document)
        return false;
    return walk(target, name, *document);
}

// Nothing is rolled back on failure: items added before the walk broke off stay in the target,
// which LayoutRepository then drops instead of caching.
bool JsonDefinitionLoader::walk(const std::shared_ptr<DIContainer>& target,
                                const std::wstring& name, const Json::Value& document) {
    definition::LoadScope scope(target_, name_, target, name);
    try {
        if (target_)
            readItem(document, true, 0);
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

// A null item counts as one without members; a root of another kind, such as [1], adds nothing and
// still lets the load succeed.
void JsonDefinitionLoader::readItem(const Json::Value& item, bool root, int depth) {
    if ((!item.isObject() && !item.isNull()) || depth > definition::kMaxNesting)
        return;
    const std::wstring type = JsonHelper::getStringMember(item, L"type");
    std::wstring name = JsonHelper::getStringMember(item, L"name");
    if (name.empty())
        name = name_;
    if (!root)
        target_->beginItem(name, type);
    else if (!type.empty())
        target_->beginRootItem(name, type);
    else
        target_->beginDocument();
    const Json::Value* params = JsonHelper::findMember(item, L"params");
    if (params && params->isObject())
        readMembers(*params, depth + 1);
    const Json::Value* modules = JsonHelper::findMember(item, L"modules");
    if (modules && modules->isArray()) {
        for (const Json::Value& child : *modules)
            readItem(child, false, depth + 1);
    }
    if (root)
        target_->endRootItem();
    else
        target_->endItem();
}

void JsonDefinitionLoader::readMembers(const Json::Value& object, int depth) {
    // getMemberNames lists the keys in sorted order, so the container receives them by name and
    // not in the order written.
    for (const std::string& member : object.getMemberNames())
        readValue(object[member], StringUtil::utf8ToWide(member), depth);
}

void JsonDefinitionLoader::readValue(const Json::Value& value, const std::wstring& name,
                                     int depth) {
    if (depth > definition::kMaxNesting)
        return;
    try {
        if (value.isBool()) {
            target_->addBoolean(DI::Boolean(value.asBool()), name);
        } else if (isInteger32(value)) {
            target_->addInteger(DI::Integer(value.asInt()), name);
        } else if (value.isString()) {
            definition::addText(*target_, name, StringUtil::utf8ToWide(value.asString()));
        } else if (value.isObject()) {
            target_->beginSet(L"DI::Set::Hash", name);
            readMembers(value, depth + 1);
            target_->endSet();
        } else if (value.isArray()) {
            target_->beginSet(L"DI::Set::Array", name);
            // Elements are named by position from 0, and a skipped one leaves a gap: [true, null,
            // 5] adds "0" and "2".
            for (Json::ArrayIndex i = 0; i < value.size(); ++i)
                readValue(value[i], std::to_wstring(i), depth + 1);
            target_->endSet();
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // The value is left out; the walk goes on with the next one.
    }
}
