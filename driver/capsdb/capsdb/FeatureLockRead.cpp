// Reading the feature locks of the customisation document.
#include <memory>
#include <new>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/RcfDocument.h"

namespace {

// Selects every lock entry; read adds a name predicate to it to get the query for a single item.
const wchar_t kLockItems[] = L"/rcf/featurelock/item";

}  // namespace

bool FeatureLock::read(CapsModel* model, const std::vector<BYTE>& document,
                       const std::wstring& userName) {
    // The object that create returns lives until the end of this full expression, so the raw
    // pointer stays valid throughout the nested call.
    return read(model, RcfDocument::create(document).get(), userName);
}

bool FeatureLock::read(CapsModel* model, const RcfDocument* rcf, const std::wstring& userName) {
    if (!model || !rcf)
        return false;
    const std::vector<XmlNode> nodes = rcf->select(kLockItems);
    for (const XmlNode& node : nodes) {
        const std::wstring name = node.attribute(L"name").text();
        // The query goes by name, not position. If two entries share a name, each is read with the
        // allowed values of both.
        const std::wstring query = kLockItems + RcfDocument::attributePredicate(L"name", name);
        readItem(*rcf, name, node, query, model, userName);
    }
    return !nodes.empty();
}

void FeatureLock::readItem(const RcfDocument& document, const std::wstring& name,
                           const XmlNode& node, const std::wstring& query, CapsModel* model,
                           const std::wstring& userName) {
    // Kept as well as its text, because present() is what the lock records as hasFixedValue.
    const ConditionValue fix = node.attribute(L"fixvalue");
    std::wstring fixedValue = fix.text();
    std::vector<std::wstring> allowedValues = readAllowedValues(document, query);
    CapsItem* item = model->findItem(name);
    if (!item)
        return;
    // Substitution comes before acceptFeatureLock, so the item judges the final text. That call
    // takes both values by non-const reference, and the lock is built from whatever it leaves in
    // them.
    if (fixedValue.find(L'@') != std::wstring::npos)
        fixedValue = substituteFixedValue(fixedValue, userName);
    if (!item->acceptFeatureLock(fixedValue, allowedValues))
        return;
    std::unique_ptr<FeatureLock> lock;
    try {
        lock = std::make_unique<FeatureLock>(fix.present(), fixedValue, allowedValues);
    } catch (const std::bad_alloc&) {
        return;  // the item stays unlocked; the other entries are still read
    }
    // The unique_ptr still owns the lock during this call, so a refused lock is deleted on return.
    // Once the item accepts it, release must follow or the lock would be deleted twice.
    if (!item->attachLock(lock.get()))
        return;  // locked already: the first lock read for an item wins
    FeatureLock* attached = lock.release();
    attached->appliesTo(item);
}

std::vector<std::wstring> FeatureLock::readAllowedValues(const RcfDocument& document,
                                                         const std::wstring& query) {
    std::vector<std::wstring> values;
    // Names are collected as they come, duplicates included.
    for (const XmlNode& node : document.select(query + L"/pickone"))
        values.push_back(node.attribute(L"name").text());
    return values;
}

std::wstring FeatureLock::substituteFixedValue(const std::wstring& fixedValue,
                                               const std::wstring& userName) {
    // The whole text is replaced, not just the marker: "id-@loginname" becomes the bare user name,
    // and "id-@other" becomes empty.
    if (fixedValue.find(L"@loginname") != std::wstring::npos)
        return userName;
    return std::wstring();
}
