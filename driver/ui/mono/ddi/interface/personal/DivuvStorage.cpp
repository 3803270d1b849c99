/*
 * Creates the store for a kind and gives both stores their shared handling of account values.
 * Reads pass through completeRead and writes through carryAccountValues, which gets the stored
 * bytes from a callback because only the derived store knows where they are.
 */
#include "driver/ui/mono/ddi/interface/personal/DivuvStorage.h"

#include <new>

#include "driver/ui/mono/ddi/interface/personal/CommonFolderStorage.h"
#include "driver/ui/mono/ddi/interface/personal/JobCodeDocument.h"
#include "driver/ui/mono/ddi/interface/personal/UserRegistryStorage.h"

DivuvStorageIF* DivuvStorageIF::create(int kind, const PersonalDataContext& context) {
    if (!context.isComplete())
        return nullptr;
    switch (kind) {
        case kUserRegistry:
            return new (std::nothrow) UserRegistryStorage(context);
        case kCommonFolder:
            return new (std::nothrow) CommonFolderStorage(context);
        default:
            return nullptr;  // "Bad Allocation : DivuvStorageIF."
    }
}

bool DivuvStorage::applyAccountValues(std::vector<BYTE>& document, bool withLogin) {
    // Created on first use and kept, so documents handled later by this store reuse the fetched
    // values.
    if (!cache_)
        cache_.reset(new (std::nothrow) AccountValueCache(context_.module));
    if (!cache_)
        return false;
    cache_->apply(document, withLogin);
    return true;
}

bool DivuvStorage::applyUserCode(std::vector<BYTE>& document) {
    return applyAccountValues(document, false);
}

bool DivuvStorage::completeRead(bool found, std::vector<BYTE>& document) {
    // Filled in before the test below: a document that was not found, "{}", counts as found once
    // it has gained a user code.
    applyUserCode(document);
    return found || JobCodeDocument::hasMembers(document);
}

void DivuvStorage::carryAccountValues(const std::function<bool(std::vector<BYTE>&)>& readStored,
                                      std::vector<BYTE>& document) {
    if (!isAccountLibraryInstalled())
        return;
    std::vector<BYTE> stored;
    if (!readStored(stored))
        return;
    bool legacy = false;
    const std::vector<BYTE> storedDocument = form_.load(stored, legacy);
    // An empty result means the stored bytes did not decode; the new document is then written as
    // it came.
    if (!storedDocument.empty())
        copyAccountValues(storedDocument, document);
}
