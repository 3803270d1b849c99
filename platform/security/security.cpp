/*
 * Implements the Win32 calls for SIDs, ACLs, security descriptors, account names and tokens in
 * user space, with accounts, groups and the computer name drawn from machine settings. A token
 * holds just a user name and a type; its user SID is worked out by name lookup when the token is
 * queried. Impersonation is a per-thread name that overrides the process user until it is
 * reverted, and both the user-name calls and the thread-token call read it. ACL and descriptor
 * calls work in place on caller memory, so each checks the structure before walking or changing
 * it. Failures return FALSE and usually set the thread's last error.
 */
#include "platform/security/security.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/text/codepage.h"

namespace platform {

namespace {

// Counts SIDs handed out by AllocateAndInitializeSid and not yet given to FreeSid. SIDs that
// CopySid or LookupAccountNameW write into caller buffers are not counted.
std::atomic<size_t> g_sids{0};

// Kernel object behind a token handle. The user is kept as a name, not a SID, so a token can be
// made for a name that no account matches; that shows up only when TokenUser is queried.
class TokenObject : public KernelObject {
  public:
    std::wstring user;
    TOKEN_TYPE type = TokenPrimary;
    SECURITY_IMPERSONATION_LEVEL level = SecurityImpersonation;
};

// The name counts only while active is true. There is one slot and no stack: a second
// impersonation replaces the first, and a single revert ends both.
struct Impersonation {
    bool active = false;
    std::wstring user;
};
// Thread-local, so impersonating on one thread leaves the user name seen by other threads
// unchanged.
thread_local Impersonation t_impersonation;

const BYTE* sidBytes(PSID sid) {
    return static_cast<const BYTE*>(sid);
}

// Tests the revision and the sub-authority count, the two fields sidLength and the copies depend
// on. It cannot tell whether the memory behind the pointer is really that long.
bool sidValid(PSID sid) {
    if (!sid)
        return false;
    const SID* s = static_cast<const SID*>(sid);
    return s->Revision == SID_REVISION && s->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

// Reads the count without a check, so call sidValid first. The fixed part is 8 bytes and each
// sub-authority adds 4: S-1-5-32-544 has two, giving 16.
DWORD sidLength(PSID sid) {
    return 8 + 4u * static_cast<const SID*>(sid)->SubAuthorityCount;
}

// Lays out revision, count, six authority bytes with the highest first, then the sub-authorities.
// An authority below 256 needs only the last of the six, out[7]; the others stay zero from the
// vector's fill.
std::vector<BYTE> makeSid(BYTE authority, std::initializer_list<DWORD> subs) {
    std::vector<BYTE> out(8 + 4 * subs.size(), 0);
    out[0] = SID_REVISION;
    out[1] = static_cast<BYTE>(subs.size());
    out[7] = authority;
    size_t off = 8;
    for (DWORD s : subs) {
        std::memcpy(&out[off], &s, 4);
        off += 4;
    }
    return out;
}

// Walks the entries by their own sizes and proves that all AceCount of them lie inside AclSize.
// Other functions here step through the list without bounds checks and rely on this having passed.
bool aclValid(const ACL* acl) {
    if (!acl || acl->AclRevision < ACL_REVISION || acl->AclRevision > ACL_REVISION_DS ||
        acl->AclSize < sizeof(ACL)) {
        return false;
    }
    const BYTE* base = reinterpret_cast<const BYTE*>(acl);
    size_t off = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        // The header has to fit before its AceSize may be read.
        if (off + sizeof(ACE_HEADER) > acl->AclSize)
            return false;
        const ACE_HEADER* h = reinterpret_cast<const ACE_HEADER*>(base + off);
        // A size below the header's would place the next entry inside this one, or on the same
        // spot for zero.
        if (h->AceSize < sizeof(ACE_HEADER) || off + h->AceSize > acl->AclSize)
            return false;
        off += h->AceSize;
    }
    return true;
}

// Bytes the entries of a valid list take, its header included.
size_t aclUsed(const ACL* acl) {
    const BYTE* base = reinterpret_cast<const BYTE*>(acl);
    size_t off = sizeof(ACL);
    // No bounds checks here, so aclValid must have passed. Entries of 20 and 24 bytes after the
    // 8-byte header give 52.
    for (WORD i = 0; i < acl->AceCount; ++i) {
        off += reinterpret_cast<const ACE_HEADER*>(base + off)->AceSize;
    }
    return off;
}

// Gives null both for a null pointer and for a wrong revision. Most callers report either case as
// ERROR_UNKNOWN_REVISION and keep other codes for a descriptor that was recognised.
SECURITY_DESCRIPTOR* descriptorOf(PSECURITY_DESCRIPTOR d) {
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(d);
    if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION)
        return nullptr;
    return sd;
}

// Xors in each character and then multiplies, as FNV-1a does, with unsigned wraparound intended.
// Folding case first makes "Bob" and "BOB" hash alike, so the SID built from it does not depend on
// spelling. Changing this function changes the SID of each user account.
uint32_t nameHash(const std::wstring& name) {
    uint32_t h = 2166136261u;
    for (wchar_t c : foldCase(name)) {
        h ^= static_cast<uint32_t>(c);
        h *= 16777619u;
    }
    return h;
}

// Collects the names lookupAccount accepts as users: the three role names first, then the
// semicolon-separated list. Duplicates are harmless because the search stops at the first match,
// but the order decides whose spelling is reported.
std::vector<std::wstring> userNames() {
    std::vector<std::wstring> names = {processUserName(), interactiveUserName(),
                                       explorerOwnerName()};
    std::wstringstream list(machineSetting(L"Users", L""));
    std::wstring item;
    while (std::getline(list, item, L';'))
        names.push_back(item);
    return names;
}

// Also serves as the domain of user accounts, so the name a caller may put before the backslash
// follows this setting.
std::wstring computerName() {
    return machineSetting(L"ComputerName", L"QIVS-PC");
}

}  // namespace

std::wstring processUserName() {
    return machineSetting(L"ProcessUser", L"TestUser");
}

std::wstring interactiveUserName() {
    return machineSetting(L"InteractiveUser", L"TestUser");
}

std::wstring explorerOwnerName() {
    // Passes the interactive user as the second argument, so the two roles are tied together
    // unless they are set apart.
    return machineSetting(L"ExplorerOwner", interactiveUserName());
}

// The single place where impersonation overrides the process user; GetUserNameW and GetUserNameA
// both take their name from here.
std::wstring threadUserName() {
    return t_impersonation.active ? t_impersonation.user : processUserName();
}

// Resolves "name" or "domain\name" to an account, trying the fixed accounts before the configured
// users. The account is written only on a match, so it keeps its old content when the result is
// false.
bool lookupAccount(const std::wstring& given, Account& account) {
    std::wstring name = given, domain;
    // Splits at the first backslash: "BUILTIN\Administrators" gives domain "BUILTIN" and name
    // "Administrators". Without a backslash the domain stays empty, which the tests below take as
    // unqualified.
    size_t cut = given.find(L'\\');
    if (cut != std::wstring::npos) {
        domain = given.substr(0, cut);
        name = given.substr(cut + 1);
    }
    if (name.empty())
        return false;
    struct WellKnown {
        const wchar_t* name;
        const wchar_t* domain;
        BYTE authority;
        std::initializer_list<DWORD> subs;
        SID_NAME_USE use;
    };
    const WellKnown wellKnown[] = {
        {L"SYSTEM", L"NT AUTHORITY", 5, {SECURITY_LOCAL_SYSTEM_RID}, SidTypeWellKnownGroup},
        {L"Administrators",
         L"BUILTIN",
         5,
         {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS},
         SidTypeAlias},
        {L"Everyone", L"", 1, {SECURITY_WORLD_RID}, SidTypeWellKnownGroup},
        {L"CREATOR OWNER", L"", 3, {SECURITY_CREATOR_OWNER_RID}, SidTypeWellKnownGroup},
    };
    // These win over a configured user of the same name when no domain is given. With the computer
    // name as domain the entry does not match, and the search goes on to the users.
    for (const auto& w : wellKnown) {
        if (equalsNoCase(name, w.name) && (domain.empty() || equalsNoCase(domain, w.domain))) {
            account.name = w.name;
            account.domain = w.domain;
            account.sid = makeSid(w.authority, w.subs);
            account.use = w.use;
            return true;
        }
    }
    // Users belong to this computer alone, so another domain ends the search here.
    if (!domain.empty() && !equalsNoCase(domain, computerName()))
        return false;
    for (const auto& user : userNames()) {
        if (!user.empty() && equalsNoCase(user, name)) {
            account.name = user;
            account.domain = computerName();
            // The last sub-authority is derived from the name and falls between 1000 and 100999,
            // so the same user gets the same SID on each call without a stored table. A hash of
            // 250007, for example, leaves 50007 and gives 51007.
            account.sid = makeSid(5, {21, 1111, 2222, 3333, 1000 + nameHash(user) % 100000});
            account.use = SidTypeUser;
            return true;
        }
    }
    return false;
}

// Makes a new token object on each call. The name is not checked against the known accounts, and
// the level keeps its default of SecurityImpersonation.
HANDLE createUserToken(const std::wstring& user, TOKEN_TYPE type) {
    auto token = std::make_shared<TokenObject>();
    token->user = user;
    token->type = type;
    return makeHandle(token);
}

size_t outstandingSids() {
    return g_sids.load();
}

}  // namespace platform

using namespace platform;

namespace {

// "S-1-5-32-544" as SID bytes; false for another form.
bool parseSidText(const std::wstring& text, std::vector<BYTE>& sid) {
    if (text.size() < 4 || (text[0] != L'S' && text[0] != L's') || text[1] != L'-')
        return false;
    std::vector<unsigned long long> numbers;
    std::wstringstream parts(text.substr(2));
    std::wstring part;
    while (std::getline(parts, part, L'-')) {
        // At most 15 digits keeps std::stoull from overflowing and throwing, yet is just enough
        // for the largest 48-bit authority, 281474976710655.
        if (part.empty() || part.size() > 15 ||
            part.find_first_not_of(L"0123456789") != std::wstring::npos)
            return false;
        numbers.push_back(std::stoull(part));
    }
    // Revision and authority are both required. The count test has to come first, since size() - 2
    // would wrap for a shorter list. No sub-authorities at all is accepted: "S-1-5" becomes 8
    // bytes.
    if (numbers.size() < 2 || numbers[0] != SID_REVISION ||
        numbers.size() - 2 > SID_MAX_SUB_AUTHORITIES || numbers[1] > 0xFFFFFFFFFFFFull)
        return false;
    sid.assign(8 + 4 * (numbers.size() - 2), 0);
    sid[0] = SID_REVISION;
    sid[1] = static_cast<BYTE>(numbers.size() - 2);
    // The authority is stored highest byte first, so 5 ends up in sid[7]. The sub-authorities
    // below are copied in the machine's own byte order instead.
    for (int i = 0; i < 6; ++i)
        sid[2 + i] = static_cast<BYTE>(numbers[1] >> (8 * (5 - i)));
    for (size_t i = 2; i < numbers.size(); ++i) {
        const DWORD sub = static_cast<DWORD>(numbers[i]);
        std::memcpy(&sid[8 + 4 * (i - 2)], &sub, 4);
    }
    return true;
}

struct TokenGroup {
    std::vector<BYTE> sid;
    DWORD attributes;
};

// Builds the group list from a setting of the form "sid;sid:deny". It does not depend on the
// token, so tokens of different users report the same groups.
std::vector<TokenGroup> tokenGroups() {
    constexpr DWORD kEnabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
    std::vector<TokenGroup> groups;
    std::wstringstream list(machineSetting(L"TokenGroups", L"S-1-1-0;S-1-5-32-544;S-1-5-32-545"));
    std::wstring item;
    while (std::getline(list, item, L';')) {
        const size_t colon = item.find(L':');
        // Only the exact suffix "deny" makes a group deny-only, meaning it can match deny entries
        // but never grant access. Any other suffix leaves it enabled.
        const bool denyOnly = colon != std::wstring::npos && item.substr(colon + 1) == L"deny";
        TokenGroup group;
        // An item that does not parse is dropped and the rest are kept. With no colon, substr(0,
        // npos) takes the whole item.
        if (parseSidText(item.substr(0, colon), group.sid)) {
            group.attributes = denyOnly ? SE_GROUP_USE_FOR_DENY_ONLY : kEnabled;
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

// Fills one block with the count, the entry table and then the SIDs packed behind it. The required
// size is stored before the buffer is checked, so a first call with no buffer learns how much to
// allocate. returnLength must not be null; GetTokenInformation sees to that.
BOOL copyTokenGroups(LPVOID information, DWORD informationLength, PDWORD returnLength) {
    const std::vector<TokenGroup> groups = tokenGroups();
    const size_t count = groups.size();
    // Uses offsetof because sizeof(TOKEN_GROUPS) already includes one entry. On 64-bit, three
    // groups need 8 + 3 * 16 = 56 bytes here; SIDs of 12, 16 and 16 bytes bring the total to 100.
    const size_t table = offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * count;
    size_t need = table;
    for (const TokenGroup& g : groups)
        need += g.sid.size();
    *returnLength = static_cast<DWORD>(need);
    if (!information || informationLength < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* out = static_cast<TOKEN_GROUPS*>(information);
    out->GroupCount = static_cast<DWORD>(count);
    SID_AND_ATTRIBUTES* entries = out->Groups;
    BYTE* sidAt = static_cast<BYTE*>(information) + table;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(sidAt, groups[i].sid.data(), groups[i].sid.size());
        // The pointer leads into the caller's own buffer, so the result is valid only while that
        // buffer stays where it is.
        entries[i].Sid = sidAt;
        entries[i].Attributes = groups[i].attributes;
        sidAt += groups[i].sid.size();
    }
    return TRUE;
}

}  // namespace

extern "C" BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority,
                                         BYTE subAuthorityCount, DWORD sub0, DWORD sub1, DWORD sub2,
                                         DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7,
                                         PSID* sid) {
    // Eight is the limit because the signature carries eight sub-authority parameters; those
    // beyond the given count are ignored.
    if (!authority || !sid || subAuthorityCount == 0 || subAuthorityCount > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    size_t length = 8 + 4u * subAuthorityCount;
    // The block comes from the C heap and belongs to the caller, who must return it through
    // FreeSid so that std::free and the counter stay in step.
    BYTE* block = static_cast<BYTE*>(std::calloc(1, length));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    block[0] = SID_REVISION;
    block[1] = subAuthorityCount;
    std::memcpy(block + 2, authority->Value, 6);
    std::memcpy(block + 8, subs, 4u * subAuthorityCount);
    *sid = block;
    ++g_sids;
    return TRUE;
}

// Takes only SIDs from AllocateAndInitializeSid, since it frees the block and lowers the counter.
// Null changes nothing. The result is null either way, so a caller can assign it back to its
// pointer.
extern "C" PVOID FreeSid(PSID sid) {
    if (sid) {
        std::free(sid);
        --g_sids;
    }
    return nullptr;
}

extern "C" BOOL IsValidSid(PSID sid) {
    return sidValid(sid);
}

// Checks before measuring, so a null or malformed SID gives 0 and not a length read from bad data.
extern "C" DWORD GetLengthSid(PSID sid) {
    return sidValid(sid) ? sidLength(sid) : 0;
}

extern "C" BOOL CopySid(DWORD destinationLength, PSID destination, PSID source) {
    if (!sidValid(source) || !destination) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    DWORD length = sidLength(source);
    if (destinationLength < length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // memmove allows source and destination to overlap.
    std::memmove(destination, source, length);
    return TRUE;
}

extern "C" BOOL EqualSid(PSID sid1, PSID sid2) {
    if (!sidValid(sid1) || !sidValid(sid2)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    // Clears the error so that FALSE for two valid but different SIDs can be told from FALSE for
    // an invalid one.
    SetLastError(ERROR_SUCCESS);
    // Comparing lengths first keeps memcmp within both SIDs.
    return sidLength(sid1) == sidLength(sid2) &&
           std::memcmp(sidBytes(sid1), sidBytes(sid2), sidLength(sid1)) == 0;
}

extern "C" BOOL InitializeAcl(PACL acl, DWORD aclLength, DWORD aclRevision) {
    if (!acl || aclLength < sizeof(ACL)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // AclSize is a 16-bit field, hence the upper limit on the length.
    if (aclRevision < ACL_REVISION || aclRevision > ACL_REVISION_DS || aclLength > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the header is cleared. Bytes after it keep their old content, which does not matter
    // while AceCount is 0.
    std::memset(acl, 0, sizeof(ACL));
    acl->AclRevision = static_cast<BYTE>(aclRevision);
    // Rounds down to a multiple of 4, so a 50-byte buffer becomes a 48-byte list and the size
    // never exceeds what the caller supplied.
    acl->AclSize = static_cast<WORD>(aclLength & ~3u);
    return TRUE;
}

extern "C" BOOL IsValidAcl(PACL acl) {
    return aclValid(acl);
}

extern "C" BOOL AddAce(PACL acl, DWORD aceRevision, DWORD startingAceIndex, LPVOID aceList,
                       DWORD aceListLength) {
    // All checks come before the first write, so a failed call leaves the list as it was. An empty
    // entry list is accepted and adds nothing.
    if (!aclValid(acl) || aceRevision < ACL_REVISION || aceRevision > ACL_REVISION_DS ||
        (!aceList && aceListLength)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The entries given must fill the list they come in exactly.
    const BYTE* list = static_cast<const BYTE*>(aceList);
    size_t off = 0;
    WORD count = 0;
    // Counts the entries while checking their sizes. A bad entry breaks out early, which leaves
    // off short of the total and is caught by the comparison after the loop.
    while (off < aceListLength) {
        if (off + sizeof(ACE_HEADER) > aceListLength)
            break;
        const ACE_HEADER* h = reinterpret_cast<const ACE_HEADER*>(list + off);
        if (h->AceSize < sizeof(ACE_HEADER) || off + h->AceSize > aceListLength)
            break;
        off += h->AceSize;
        ++count;
    }
    if (off != aceListLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t used = aclUsed(acl);
    // The list cannot grow; new entries have to fit in the space between the used bytes and
    // AclSize.
    if (used + aceListLength > acl->AclSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    BYTE* base = reinterpret_cast<BYTE*>(acl);
    size_t at = sizeof(ACL);
    // Finds the byte position of the starting index. An index at or past the count stops at the
    // end, so MAXDWORD appends.
    for (DWORD i = 0; i < startingAceIndex && i < acl->AceCount; ++i) {
        at += reinterpret_cast<const ACE_HEADER*>(base + at)->AceSize;
    }
    // Opens a gap by moving the tail up before copying. With entries of 20 and 24 bytes, inserting
    // 16 bytes at index 1 gives at = 28 and used = 52, so 24 bytes move from 28 to 44. The regions
    // overlap, hence memmove.
    std::memmove(base + at + aceListLength, base + at, used - at);
    std::memcpy(base + at, list, aceListLength);
    acl->AceCount = static_cast<WORD>(acl->AceCount + count);
    // The revision is only ever raised, so adding older entries does not lower a newer list.
    if (aceRevision > acl->AclRevision)
        acl->AclRevision = static_cast<BYTE>(aceRevision);
    return TRUE;
}

// Returns a pointer into the list, not a copy: writing through it edits the ACL, and a later
// AddAce may shift what it points to.
extern "C" BOOL GetAce(PACL acl, DWORD aceIndex, LPVOID* ace) {
    if (!aclValid(acl) || !ace || aceIndex >= acl->AceCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE* base = reinterpret_cast<BYTE*>(acl);
    size_t at = sizeof(ACL);
    for (DWORD i = 0; i < aceIndex; ++i) {
        at += reinterpret_cast<const ACE_HEADER*>(base + at)->AceSize;
    }
    *ace = base + at;
    return TRUE;
}

extern "C" BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
    if (!descriptor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_UNKNOWN_REVISION);
        return FALSE;
    }
    // Zeroed control bits mean an absolute descriptor with no DACL present.
    std::memset(descriptor, 0, sizeof(SECURITY_DESCRIPTOR));
    static_cast<SECURITY_DESCRIPTOR*>(descriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

extern "C" BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor) {
    SECURITY_DESCRIPTOR* sd = descriptorOf(descriptor);
    // In the self-relative form the DACL is stored as an offset, so the pointer field read below
    // would not be usable.
    if (!sd || (sd->Control & SE_SELF_RELATIVE)) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    // A DACL that is present but null is valid; in Windows it means unrestricted access, unlike an
    // empty list, which grants none.
    if ((sd->Control & SE_DACL_PRESENT) && sd->Dacl && !aclValid(sd->Dacl)) {
        SetLastError(ERROR_INVALID_ACL);
        return FALSE;
    }
    return TRUE;
}

// Stores the pointer without copying the list, so the ACL must outlive the descriptor. Its content
// is not checked here; IsValidSecurityDescriptor does that.
extern "C" BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL daclPresent,
                                          PACL dacl, BOOL daclDefaulted) {
    SECURITY_DESCRIPTOR* sd = descriptorOf(descriptor);
    if (!sd || (sd->Control & SE_SELF_RELATIVE)) {
        SetLastError(sd ? ERROR_INVALID_SECURITY_DESCR : ERROR_UNKNOWN_REVISION);
        return FALSE;
    }
    if (daclPresent) {
        sd->Control |= SE_DACL_PRESENT;
        sd->Dacl = dacl;
        if (daclDefaulted) {
            sd->Control |= SE_DACL_DEFAULTED;
        } else {
            sd->Control &= static_cast<WORD>(~SE_DACL_DEFAULTED);
        }
    } else {
        sd->Control &= static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
        sd->Dacl = nullptr;
    }
    return TRUE;
}

extern "C" BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL daclPresent,
                                          PACL* dacl, LPBOOL daclDefaulted) {
    SECURITY_DESCRIPTOR* sd = descriptorOf(descriptor);
    if (!sd || !daclPresent || !dacl || !daclDefaulted) {
        SetLastError(sd ? ERROR_INVALID_PARAMETER : ERROR_UNKNOWN_REVISION);
        return FALSE;
    }
    *daclPresent = (sd->Control & SE_DACL_PRESENT) ? TRUE : FALSE;
    // Without a DACL the other two outputs are left untouched, so callers must test daclPresent
    // before reading them.
    if (*daclPresent) {
        *dacl = sd->Dacl;
        *daclDefaulted = (sd->Control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
    }
    return TRUE;
}

extern "C" BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor,
                                             SECURITY_DESCRIPTOR_CONTROL mask,
                                             SECURITY_DESCRIPTOR_CONTROL bits) {
    SECURITY_DESCRIPTOR* sd = descriptorOf(descriptor);
    // Only the DACL-protected bit may be changed here. The present and defaulted bits have to
    // agree with the Dacl pointer and are set through SetSecurityDescriptorDacl.
    if (!sd || (mask & ~SE_DACL_PROTECTED) != 0) {
        SetLastError(sd ? ERROR_INVALID_PARAMETER : ERROR_UNKNOWN_REVISION);
        return FALSE;
    }
    // Bits outside the mask are kept and those inside are taken from bits: control 0x0004 with
    // mask and bits 0x1000 gives 0x1004, and with bits 0 it stays 0x0004.
    sd->Control = static_cast<WORD>((sd->Control & ~mask) | (bits & mask));
    return TRUE;
}

extern "C" BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor,
                                             SECURITY_DESCRIPTOR_CONTROL* control,
                                             LPDWORD revision) {
    SECURITY_DESCRIPTOR* sd = descriptorOf(descriptor);
    if (!sd || !control || !revision) {
        SetLastError(sd ? ERROR_INVALID_PARAMETER : ERROR_UNKNOWN_REVISION);
        return FALSE;
    }
    *control = sd->Control;
    *revision = sd->Revision;
    return TRUE;
}

extern "C" BOOL LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid,
                                   LPDWORD sidSize, LPWSTR referencedDomainName,
                                   LPDWORD domainNameSize, PSID_NAME_USE use) {
    if (!accountName || !sidSize || !domainNameSize || !use) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null or empty system name means this computer; any other name has to be its own.
    if (systemName && *systemName && !equalsNoCase(systemName, computerName())) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    Account account;
    if (!lookupAccount(accountName, account)) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    DWORD needSid = static_cast<DWORD>(account.sid.size());
    DWORD needDomain = static_cast<DWORD>(account.domain.size() + 1);
    // Both sizes are reported even if only one buffer is too small, so one failed call is enough
    // to size the two.
    if (!sid || *sidSize < needSid || !referencedDomainName || *domainNameSize < needDomain) {
        *sidSize = needSid;
        *domainNameSize = needDomain;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(sid, account.sid.data(), needSid);
    std::copy(account.domain.begin(), account.domain.end(), referencedDomainName);
    referencedDomainName[account.domain.size()] = 0;
    *sidSize = needSid;
    *domainNameSize = needDomain - 1;
    *use = account.use;
    return TRUE;
}

extern "C" BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring name = threadUserName();
    DWORD need = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *size = need;
    return TRUE;
}

extern "C" BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string name = wideToMultiByte(threadUserName());
    DWORD need = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), need);
    *size = need;
    return TRUE;
}

// Unlike the user name, a computer name that fits reports its length without the NUL.
extern "C" BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string name = wideToMultiByte(computerName());
    DWORD need = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < need) {
        *size = need;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), need);
    *size = need - 1;
    return TRUE;
}

extern "C" BOOL OpenProcessToken(HANDLE process, DWORD, PHANDLE token) {
    if (!token) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring owner;
    if (process == GetCurrentProcess()) {
        owner = processUserName();
    } else if (auto p = lookupHandleAs<ProcessObject>(process)) {
        owner = p->owner;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *token = createUserToken(owner, TokenPrimary);
    return TRUE;
}

extern "C" BOOL OpenThreadToken(HANDLE thread, DWORD, BOOL, PHANDLE token) {
    if (!token) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *token = nullptr;
    if (thread != GetCurrentThread()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!t_impersonation.active) {
        SetLastError(ERROR_NO_TOKEN);
        return FALSE;
    }
    *token = createUserToken(t_impersonation.user, TokenImpersonation);
    return TRUE;
}

extern "C" BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass,
                                    LPVOID information, DWORD informationLength,
                                    PDWORD returnLength) {
    auto t = lookupHandleAs<TokenObject>(token);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!returnLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (informationClass) {
        case TokenType: {
            *returnLength = sizeof(TOKEN_TYPE);
            if (!information || informationLength < sizeof(TOKEN_TYPE)) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return FALSE;
            }
            *static_cast<TOKEN_TYPE*>(information) = t->type;
            return TRUE;
        }
        case TokenImpersonationLevel: {
            if (t->type != TokenImpersonation) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            *returnLength = sizeof(SECURITY_IMPERSONATION_LEVEL);
            if (!information || informationLength < sizeof(SECURITY_IMPERSONATION_LEVEL)) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return FALSE;
            }
            *static_cast<SECURITY_IMPERSONATION_LEVEL*>(information) = t->level;
            return TRUE;
        }
        case TokenUser: {
            Account account;
            if (!lookupAccount(t->user, account)) {
                SetLastError(ERROR_NONE_MAPPED);
                return FALSE;
            }
            DWORD need = static_cast<DWORD>(sizeof(TOKEN_USER) + account.sid.size());
            *returnLength = need;
            if (!information || informationLength < need) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return FALSE;
            }
            auto* tu = static_cast<TOKEN_USER*>(information);
            BYTE* sidAt = static_cast<BYTE*>(information) + sizeof(TOKEN_USER);
            std::memcpy(sidAt, account.sid.data(), account.sid.size());
            tu->User.Sid = sidAt;
            tu->User.Attributes = 0;
            return TRUE;
        }
        case TokenGroups:
            return copyTokenGroups(information, informationLength, returnLength);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
}

extern "C" BOOL ImpersonateLoggedOnUser(HANDLE token) {
    auto t = lookupHandleAs<TokenObject>(token);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    t_impersonation.active = true;
    t_impersonation.user = t->user;
    return TRUE;
}

extern "C" BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL) {
    t_impersonation.active = true;
    t_impersonation.user = processUserName();
    return TRUE;
}

extern "C" BOOL RevertToSelf() {
    t_impersonation.active = false;
    t_impersonation.user.clear();
    return TRUE;
}
