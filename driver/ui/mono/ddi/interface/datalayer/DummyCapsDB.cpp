/*
 * Owns a copy of the model name and forwards value reads and their release to the attached
 * callbacks.
 */
#include "driver/ui/mono/ddi/interface/datalayer/DummyCapsDB.h"

#include <new>

#include "common/foundation/StringUtil.h"

DummyCapsDB* DummyCapsDB::create(const wchar_t* modelName) {
    wchar_t* copy = StringUtil::duplicateWide(modelName);
    if (!copy)
        return nullptr;
    DummyCapsDB* dummy = new (std::nothrow) DummyCapsDB(copy);
    // The destructor frees the name, so it is freed here only when no object took it over.
    if (!dummy)
        delete[] copy;
    return dummy;
}

DummyCapsDB::~DummyCapsDB() {
    delete[] modelName_;
}

void DummyCapsDB::attachDataCallback(const HostCallbacks* callbacks) {
    if (callbacks)
        callbacks_ = *callbacks;
}

wchar_t* DummyCapsDB::getItemCurrentValue(const wchar_t* itemName) {
    // Both callbacks must be present, so no value is fetched that could not be released.
    return hasCallbacks() ? callbacks_.getValue(callbacks_.context, itemName) : nullptr;
}

void DummyCapsDB::releaseStream(wchar_t* stream) {
    if (hasCallbacks() && stream)
        callbacks_.release(stream);
}
