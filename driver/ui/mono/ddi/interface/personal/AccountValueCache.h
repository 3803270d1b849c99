// The account values a store object got from the maker's libraries: each library is loaded
// and asked at most once per cache, and each fetched value is kept (also when empty) and put
// into every document the store applies it to. The cache belongs to one store object.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/Utf16.h"

class AuthenticationLibrary;
class StreamAccess;
class UserCodeProvider;

class AccountValueCache {
  public:
    explicit AccountValueCache(HMODULE module);
    ~AccountValueCache();
    AccountValueCache(const AccountValueCache&) = delete;
    AccountValueCache& operator=(const AccountValueCache&) = delete;

    // Sets the login name and password (withLogin) and the user code in the document. An
    // empty value leaves a stored member as it is; an empty document stays unchanged.
    void apply(std::vector<BYTE>& document, bool withLogin);

  private:
    void applyLogin(StreamAccess& view);
    void applyUserCode(StreamAccess& view);

    HMODULE module_;
    std::unique_ptr<AuthenticationLibrary> authentication_;
    std::unique_ptr<UserCodeProvider> provider_;
    std::map<std::wstring, std::wstring, Utf16::Less> values_;
};

// Carries the account members of the stored document into the new one (changed in place):
// the login name and password when the authentication library is installed, the user code
// when the provider is. Empty stored values leave the new document's members as they are.
void copyAccountValues(const std::vector<BYTE>& stored, std::vector<BYTE>& document);

// True when the authentication library or the user-code provider is installed.
bool isAccountLibraryInstalled();
