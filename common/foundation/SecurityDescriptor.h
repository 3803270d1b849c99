// Security descriptors with an explicit access-control list for named objects that the
// spooler and the users' processes share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

enum AccountKind : int32_t {
    administrators = 0,  // S-1-5-32-544
    localSystem = 1,     // S-1-5-18
    creatorOwner = 2,    // S-1-3-0
    everyone = 3,        // S-1-1-0
    namedAccount = 4,    // the account named by accountName, looked up on this machine
};

// One access rule.
struct AceSpec {
    int32_t kind;
    bool allow;
    uint32_t accessMask;
    std::wstring accountName;
};

// An absolute descriptor whose list holds the rules (denied entries first, then allowed
// ones), or null on any failure. Release it with freeSecurityDescriptor.
// A protected list takes no entries inherited from the parent folder.
PSECURITY_DESCRIPTOR makeSecurityDescriptor(const std::vector<AceSpec>& rules,
                                            bool protectedList = false);
void freeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor);
// The account's identifier in a new heap block (free with std::free), or null.
PSID lookupAccountSid(const std::wstring& accountName);
