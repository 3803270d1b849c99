/*
 * Builds absolute security descriptors from access rules and releases them. Each rule becomes a
 * SID and then an access entry laid out by hand; the entries are copied into one list, denied ones
 * first, and the list is attached to the descriptor. A Build object holds the pieces meanwhile, so
 * a throw at a later step frees them and the caller gets null. The finished descriptor only points
 * at its list, so freeSecurityDescriptor has two blocks to release.
 */
#include "common/foundation/SecurityDescriptor.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// fromLookup records which allocator made the SID: malloc in lookupAccountSid, or
// AllocateAndInitializeSid, whose result has to go back through FreeSid.
struct Identifier {
    PSID sid = nullptr;
    bool fromLookup = false;
};

void release(Identifier& id) {
    if (!id.sid)
        return;
    if (id.fromLookup) {
        std::free(id.sid);
    } else {
        FreeSid(id.sid);
    }
    id.sid = nullptr;
}

Identifier identifierOf(const AceSpec& rule) {
    Identifier id;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
    BOOL ok = FALSE;
    switch (rule.kind) {
        case administrators:
            ok = AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                          DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &id.sid);
            break;
        case localSystem:
            ok = AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                          &id.sid);
            break;
        case creatorOwner:
            ok = AllocateAndInitializeSid(&creator, 1, SECURITY_CREATOR_OWNER_RID, 0, 0, 0, 0, 0, 0,
                                          0, &id.sid);
            break;
        case everyone:
            ok = AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                          &id.sid);
            break;
        case namedAccount:
            id.sid = lookupAccountSid(rule.accountName);
            id.fromLookup = true;
            ok = id.sid != nullptr;
            break;
        // An unknown kind leaves ok FALSE and ends in the throw below.
        default:
            break;
    }
    if (!ok) {
        id.sid = nullptr;
        throw std::runtime_error("Cannnot allocate PSID");
    }
    return id;
}

// Everything the builder holds, freed whatever way it ends.
struct Build {
    std::vector<Identifier> ids;
    std::vector<BYTE*> deniedAces, allowedAces;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;

    // Runs before a successful hand-over and again from the destructor; the cleared lists leave
    // the second run nothing to free.
    void freeParts() {
        for (auto& id : ids)
            release(id);
        ids.clear();
        for (BYTE* a : deniedAces)
            std::free(a);
        for (BYTE* a : allowedAces)
            std::free(a);
        deniedAces.clear();
        allowedAces.clear();
    }
    ~Build() {
        freeParts();
        std::free(acl);
        std::free(descriptor);
    }
};

}  // namespace

PSID lookupAccountSid(const std::wstring& accountName) {
    DWORD sidSize = 0;
    wchar_t domain[260];
    DWORD domainSize = 260;
    SID_NAME_USE use;
    // With no SID buffer this call cannot succeed; it is made for the size it reports. A size
    // still 0 means the lookup gave nothing to allocate for.
    LookupAccountNameW(nullptr, accountName.c_str(), nullptr, &sidSize, domain, &domainSize, &use);
    if (sidSize == 0)
        return nullptr;
    PSID sid = std::malloc(sidSize);
    if (!sid)
        return nullptr;
    // The first call may have changed the length, so the buffer's real capacity is set again.
    domainSize = 260;
    if (!LookupAccountNameW(nullptr, accountName.c_str(), sid, &sidSize, domain, &domainSize,
                            &use)) {
        std::free(sid);
        return nullptr;
    }
    return sid;
}

PSECURITY_DESCRIPTOR makeSecurityDescriptor(const std::vector<AceSpec>& rules, bool protectedList) {
    Build b;
    try {
        size_t total = 0;
        for (const AceSpec& rule : rules) {
            b.ids.push_back(identifierOf(rule));
            PSID sid = b.ids.back().sid;
            DWORD sidLength = GetLengthSid(sid);
            // The header and the mask take 4 bytes each and the SID follows them. The
            // administrators' SID has two sub-authorities, 8 + 2 * 4 = 16 bytes, so its entry
            // takes 24.
            DWORD size = 8 + sidLength;
            BYTE* block = static_cast<BYTE*>(std::calloc(1, size));
            if (!block)
                throw std::runtime_error("Cannot allocate ace.");
            (rule.allow ? b.allowedAces : b.deniedAces).push_back(block);
            auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(block);
            ace->Header.AceType = rule.allow ? ACCESS_ALLOWED_ACE_TYPE : ACCESS_DENIED_ACE_TYPE;
            ace->Header.AceFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
            ace->Header.AceSize = static_cast<WORD>(size);
            ace->Mask = rule.accessMask;
            if (!CopySid(sidLength, block + 8, sid))
                throw std::runtime_error("CopySid() is failed.");
            total += size;
        }
        // The extra 8 bytes are the list's own header: entries of 24 and 20 bytes need 52. With no
        // rules the list is present but empty, which grants nobody access.
        DWORD aclSize = static_cast<DWORD>(total + 8);
        b.acl = static_cast<PACL>(std::calloc(1, aclSize));
        if (!b.acl)
            throw std::runtime_error("Cannot allocate acl.");
        if (!InitializeAcl(b.acl, aclSize, ACL_REVISION))
            throw std::runtime_error("InitializeAcl() is failed.");
        // Windows evaluates entries in order, so a denial has to stand before a grant to take
        // effect. MAXDWORD appends, which keeps the rules' order within each group.
        for (const auto* group : {&b.deniedAces, &b.allowedAces}) {
            for (BYTE* block : *group) {
                WORD size = reinterpret_cast<ACE_HEADER*>(block)->AceSize;
                if (!AddAce(b.acl, ACL_REVISION, MAXDWORD, block, size))
                    throw std::runtime_error("AddAce() is failed.");
            }
        }
        b.descriptor = std::calloc(1, SECURITY_DESCRIPTOR_MIN_LENGTH);
        if (!b.descriptor)
            throw std::runtime_error("Cannot allocate security_desc.");
        if (!InitializeSecurityDescriptor(b.descriptor, SECURITY_DESCRIPTOR_REVISION))
            throw std::runtime_error("InitializeSecurityDescriptor() is failed.");
        // Stores the pointer to the list, not a copy, so the list must live as long as the
        // descriptor. The final FALSE (not defaulted) is what freeSecurityDescriptor later tests
        // before freeing the list.
        if (!SetSecurityDescriptorDacl(b.descriptor, TRUE, b.acl, FALSE))
            throw std::runtime_error("SetSecurityDescriptorDacl() is failed.");
        if (protectedList &&
            !SetSecurityDescriptorControl(b.descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            throw std::runtime_error("SetSecurityDescriptorControl() is failed.");
        // AddAce copied the entries into the list, so the SIDs and blocks can go.
        b.freeParts();
        PSECURITY_DESCRIPTOR result = b.descriptor;
        b.descriptor = nullptr;
        b.acl = nullptr;  // the descriptor owns it now
        return result;
    } catch (...) {
        return nullptr;
    }
}

void freeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor) {
    if (!descriptor)
        return;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    // The list's pointer is read out before the descriptor that holds it is freed.
    if (GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present && acl &&
        !defaulted) {
        std::free(acl);
    }
    std::free(descriptor);
}
