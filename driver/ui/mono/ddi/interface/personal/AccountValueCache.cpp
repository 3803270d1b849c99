/*
 * Fills the login name, password and user code into job documents and remembers them, so that
 * later documents get the same values without asking the libraries again. Each document is edited
 * through a view that writes the bytes back on destruction. A failed lookup is not remembered and
 * is tried again with the next document. Separate helpers copy the values from a stored document
 * and tell whether a library is installed.
 */
#include "driver/ui/mono/ddi/interface/personal/AccountValueCache.h"

#include <algorithm>

#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"
#include "driver/ui/mono/ddi/interface/personal/AuthenticationLibrary.h"
#include "driver/ui/mono/ddi/interface/personal/JobCodeDocument.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalData.h"
#include "driver/ui/mono/ddi/interface/personal/UserCodeProvider.h"

using JobCodeDocument::kLoginPassword;
using JobCodeDocument::kLoginUserName;
using JobCodeDocument::kUserCode;

AccountValueCache::AccountValueCache(HMODULE module) : module_(module) {}

AccountValueCache::~AccountValueCache() {
    // The password is among the cached texts, so they are overwritten before the map frees them.
    for (auto& entry : values_)
        std::fill(entry.second.begin(), entry.second.end(), L'\0');
}

// Exceptions end here and nothing is returned, so a caller cannot tell whether the values were
// filled in.
void AccountValueCache::apply(std::vector<BYTE>& document, bool withLogin) {
    try {
        // The view writes a changed document back when it goes.
        std::unique_ptr<StreamAccess> view(StreamAccess::create(document));
        if (!view)
            return;
        if (withLogin)
            applyLogin(*view);
        applyUserCode(*view);
    } catch (...) {
    }
}

void AccountValueCache::applyLogin(StreamAccess& view) {
    // Name and password are reused as a pair; if either is missing, both are fetched.
    if (!values_.count(kLoginUserName) || !values_.count(kLoginPassword)) {
        if (!authentication_) {
            authentication_.reset(new AuthenticationLibrary(module_));
            // Dropping the object after a failed fetch makes the next call build and fetch a new
            // one.
            if (!authentication_->fetch())
                authentication_.reset();
        }
        if (!authentication_)
            return;
        std::wstring text;
        authentication_->userName(text);
        view.setValue(kLoginUserName, text);
        values_.emplace(kLoginUserName, text);
        authentication_->password(text);
        view.setValue(kLoginPassword, text);
        values_.emplace(kLoginPassword, text);
        std::fill(text.begin(), text.end(), L'\0');
        return;
    }
    view.setValue(kLoginUserName, values_[kLoginUserName]);
    view.setValue(kLoginPassword, values_[kLoginPassword]);
}

void AccountValueCache::applyUserCode(StreamAccess& view) {
    auto found = values_.find(kUserCode);
    if (found != values_.end()) {
        view.setValue(kUserCode, found->second);
        return;
    }
    if (!provider_)
        provider_.reset(new UserCodeProvider(module_));
    std::wstring code;
    // A code is cached on success alone, so after a refusal the same provider is asked again for
    // the next document.
    if (provider_->userCode(code)) {
        view.setValue(kUserCode, code);
        values_.emplace(kUserCode, code);
    }
}

void copyAccountValues(const std::vector<BYTE>& stored, std::vector<BYTE>& document) {
    try {
        // A view can write to its bytes, so it works on a copy and the caller's stored document
        // stays as it is.
        std::vector<BYTE> storedCopy = stored;
        std::unique_ptr<StreamAccess> from(StreamAccess::create(storedCopy));
        std::unique_ptr<StreamAccess> to(StreamAccess::create(document));
        if (!from || !to)
            return;
        // Without the library, the document keeps the login values it already has.
        if (PersonalData::isAuthenticationLibraryInstalled()) {
            to->setValue(kLoginUserName, from->getValue(kLoginUserName));
            to->setValue(kLoginPassword, from->getValue(kLoginPassword));
        }
        if (PersonalData::isUserCodeProviderInstalled())
            to->setValue(kUserCode, from->getValue(kUserCode));
        // The stored view goes first, then the new one, which rewrites the document.
        from.reset();
        to.reset();
    } catch (...) {
    }
}

bool isAccountLibraryInstalled() {
    try {
        return PersonalData::isAuthenticationLibraryInstalled() ||
               PersonalData::isUserCodeProviderInstalled();
    } catch (...) {
        // A failed check counts as not installed.
        return false;
    }
}
