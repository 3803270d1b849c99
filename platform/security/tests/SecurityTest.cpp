/*
 * Checks the platform's SID, access list, account lookup, token and name calls against exact
 * sizes, bytes and error codes. The tests steer the machine through setMachineSetting before they
 * call, so the same call can answer differently within one test. Many checks first pass a buffer
 * that is too small and look at the error and the size reported, then repeat the call with enough
 * room. userName reads the name through the calling thread, which is how the token test sees
 * impersonation begin and end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/security/security.h"

namespace {

TEST(SecurityTest, SidsAndAccessListsKeepTheirLayout) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
    EXPECT_EQ(platform::outstandingSids(), 1u);
    EXPECT_EQ(GetLengthSid(admins), 16u);
    // Byte layout of the SID: revision 1, two sub-authorities, the six-byte authority with its 5
    // in the last byte, then 32 and 544 (0x220) as little-endian DWORDs. That makes 8 + 2 * 4 = 16
    // bytes.
    const BYTE expected[16] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};
    EXPECT_EQ(std::memcmp(admins, expected, 16), 0);

    BYTE copy[16];
    EXPECT_FALSE(CopySid(12, copy, admins));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(CopySid(sizeof copy, copy, admins));
    EXPECT_TRUE(EqualSid(copy, admins));

    // One allowed entry in a list with exactly its room.
    DWORD aceSize = 8 + GetLengthSid(admins);
    // The entry takes 24 bytes: 4 of header, 4 of mask and the 16-byte SID. SidStart is already
    // the first DWORD of the SID, so adding the SID's length to sizeof(ACCESS_ALLOWED_ACE) would
    // count it twice.
    std::vector<BYTE> ace(aceSize);
    auto* a = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace.data());
    a->Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
    a->Header.AceFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    a->Header.AceSize = static_cast<WORD>(aceSize);
    a->Mask = GENERIC_ALL;
    ASSERT_TRUE(CopySid(GetLengthSid(admins), &a->SidStart, admins));
    // 8 bytes of ACL header plus the 24-byte entry make 32, so the first AddAce fills the list and
    // the second must fail without changing AceCount.
    std::vector<BYTE> aclBlock(8 + aceSize);
    PACL acl = reinterpret_cast<PACL>(aclBlock.data());
    // Four bytes cannot hold even the 8-byte list header.
    EXPECT_FALSE(InitializeAcl(acl, 4, ACL_REVISION));
    ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(aclBlock.size()), ACL_REVISION));
    // MAXDWORD as the position appends the entry at the end of the list.
    ASSERT_TRUE(AddAce(acl, ACL_REVISION, MAXDWORD, ace.data(), aceSize));
    EXPECT_FALSE(AddAce(acl, ACL_REVISION, MAXDWORD, ace.data(), aceSize));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(acl->AceCount, 1);
    LPVOID got = nullptr;
    ASSERT_TRUE(GetAce(acl, 0, &got));
    EXPECT_EQ(std::memcmp(got, ace.data(), aceSize), 0);
    EXPECT_FALSE(GetAce(acl, 1, &got));

    SECURITY_DESCRIPTOR sd;
    EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
    EXPECT_TRUE(IsValidSecurityDescriptor(&sd));
    BOOL present = FALSE, defaulted = TRUE;
    PACL back = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &back, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_FALSE(defaulted);
    // The descriptor keeps the caller's pointer, not a copy of the list. That is why shrinking
    // AclSize below makes the same descriptor invalid.
    EXPECT_EQ(back, acl);
    acl->AclSize = 4;  // damaged list
    EXPECT_FALSE(IsValidSecurityDescriptor(&sd));

    EXPECT_EQ(FreeSid(admins), nullptr);
    // The counter rose to 1 at the allocation, so 0 here shows that FreeSid gave the block back.
    EXPECT_EQ(platform::outstandingSids(), 0u);
}

TEST(SecurityTest, LookupAccountNameInTwoCalls) {
    // TestUser is looked up below without being in this setting, and bob is asked for in another
    // case than it is listed.
    platform::setMachineSetting(L"Users", L"alice;Bob");
    struct Case {
        const wchar_t* name;
        bool found;
        const wchar_t* domain;
        SID_NAME_USE use;
        // A SID takes 8 bytes plus 4 per sub-authority: 28 for the five of a machine user, 16 for
        // two, 12 for one.
        DWORD sidSize;
    } cases[] = {
        {L"bob", true, L"QIVS-PC", SidTypeUser, 28},
        {L"QIVS-PC\\alice", true, L"QIVS-PC", SidTypeUser, 28},
        {L"TestUser", true, L"QIVS-PC", SidTypeUser, 28},
        {L"system", true, L"NT AUTHORITY", SidTypeWellKnownGroup, 12},
        {L"Everyone", true, L"", SidTypeWellKnownGroup, 12},
        {L"Administrators", true, L"BUILTIN", SidTypeAlias, 16},
        {L"nobody", false, L"", SidTypeUser, 0},
        {L"OTHER\\alice", false, L"", SidTypeUser, 0},
    };
    for (const auto& c : cases) {
        // Both sizes are set afresh for each name. With sidSize 0 the first call can only fail,
        // either because the name is unknown or because the SID needs room, and the error tells
        // which.
        DWORD sidSize = 0, domainSize = 260;
        wchar_t domain[260];
        SID_NAME_USE use;
        EXPECT_FALSE(
            LookupAccountNameW(nullptr, c.name, nullptr, &sidSize, domain, &domainSize, &use));
        if (!c.found) {
            EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED) << c.name;
            continue;
        }
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(sidSize, c.sidSize) << c.name;
        std::vector<BYTE> sid(sidSize);
        ASSERT_TRUE(
            LookupAccountNameW(nullptr, c.name, sid.data(), &sidSize, domain, &domainSize, &use))
            << c.name;
        EXPECT_STREQ(domain, c.domain);
        EXPECT_EQ(use, c.use);
        EXPECT_TRUE(IsValidSid(sid.data()));
    }
}

std::wstring userName() {
    // A failed call gives a marker text, so a comparison fails visibly instead of reading an
    // unfilled buffer.
    wchar_t buf[UNLEN + 1];
    DWORD size = UNLEN + 1;
    return GetUserNameW(buf, &size) ? std::wstring(buf) : L"<failed>";
}

TEST(SecurityTest, TokensAndImpersonation) {
    EXPECT_EQ(userName(), L"TestUser");
    platform::setMachineSetting(L"ProcessUser", L"SYSTEM");
    EXPECT_EQ(userName(), L"SYSTEM");
    DWORD size = 3;
    wchar_t small[3];
    EXPECT_FALSE(GetUserNameW(small, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // "SYSTEM" has six characters, and the size reported on failure counts the NUL as well: 7.
    EXPECT_EQ(size, 7u);

    HANDLE token = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
    EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);

    HANDLE client = platform::createUserToken(L"Carol");
    ASSERT_TRUE(ImpersonateLoggedOnUser(client));
    EXPECT_EQ(userName(), L"Carol");
    ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
    // Starts as the other value, so the check below passes only if the call really wrote the type.
    TOKEN_TYPE type = TokenPrimary;
    DWORD got = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenType, &type, sizeof type, &got));
    EXPECT_EQ(type, TokenImpersonation);
    CloseHandle(token);
    // Another thread does not share the impersonation.
    std::wstring other;
    // Joined at once, so the result is complete before it is read and the impersonation is still
    // active on this thread.
    std::thread([&] { other = userName(); }).join();
    EXPECT_EQ(other, L"SYSTEM");
    ASSERT_TRUE(RevertToSelf());
    EXPECT_EQ(userName(), L"SYSTEM");

    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    ASSERT_TRUE(GetTokenInformation(token, TokenType, &type, sizeof type, &got));
    EXPECT_EQ(type, TokenPrimary);
    BYTE buffer[64];
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, buffer, 4, &got));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &got));
    auto* user = reinterpret_cast<TOKEN_USER*>(buffer);
    EXPECT_EQ(GetLengthSid(user->User.Sid), 12u);  // S-1-5-18
    CloseHandle(token);
    CloseHandle(client);
}

TEST(SecurityTest, AnsiUserNameCountsBytesWithItsNul) {
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    platform::setMachineSetting(L"ProcessUser", L"\u5c71\u7530a");  // two double-byte characters
    char name[UNLEN + 1];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetUserNameA(name, &size));
    // Two double-byte characters and one single byte give 5 bytes, 6 with the NUL. The size counts
    // bytes, not the three characters.
    EXPECT_STREQ(name, "\x8eR\x93\x63\x61");
    EXPECT_EQ(size, 6u);
    // Five bytes would hold the text but not its NUL.
    size = 5;
    EXPECT_FALSE(GetUserNameA(name, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 6u);
    EXPECT_FALSE(GetUserNameA(name, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(SecurityTest, ComputerNameCountsWithoutItsNul) {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_STREQ(name, "QIVS-PC");
    EXPECT_EQ(size, 7u);
    platform::setMachineSetting(L"ComputerName", L"FRONT-DESK-0042X");  // one more than fits
    size = sizeof name;
    EXPECT_FALSE(GetComputerNameA(name, &size));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    // The name has 16 characters and the buffer 16 bytes. Success reports the length without the
    // NUL (7 above), while this failure reports the room needed with it: 16 + 1.
    EXPECT_EQ(size, 17u);
}

}  // namespace
