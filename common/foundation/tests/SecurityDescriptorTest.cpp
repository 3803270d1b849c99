/*
 * Builds security descriptors from lists of rules and reads them back through the Windows API to
 * compare type, flags, mask and SID of the entries. entriesOf does the reading and some general
 * checks on the way, so a test states just what differs. After a descriptor is freed, or a build
 * has failed, the count of outstanding SIDs must be back at zero.
 */
#include "common/foundation/SecurityDescriptor.h"
#include "platform/testing/Users.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Entry {
    BYTE type;
    BYTE flags;
    DWORD mask;
    std::vector<BYTE> sid;
};

// Copies the SIDs out of the descriptor, so the result stays valid after freeSecurityDescriptor.
std::vector<Entry> entriesOf(PSECURITY_DESCRIPTOR sd) {
    std::vector<Entry> out;
    // Both flags start at the opposite of what is expected, so a call that leaves them unwritten
    // is noticed.
    BOOL present = FALSE, defaulted = TRUE;
    PACL acl = nullptr;
    EXPECT_TRUE(GetSecurityDescriptorDacl(sd, &present, &acl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_FALSE(defaulted);
    EXPECT_TRUE(IsValidSecurityDescriptor(sd));
    // A null DACL and one without entries both come back as an empty vector.
    if (!acl)
        return out;
    EXPECT_EQ(acl->AclRevision, ACL_REVISION);
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        LPVOID p = nullptr;
        EXPECT_TRUE(GetAce(acl, i, &p));
        // Allowed and denied entries share one layout, so this cast serves both.
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(p);
        auto* sid = reinterpret_cast<BYTE*>(&ace->SidStart);
        // The 8 bytes are the 4-byte header and the 4-byte mask; the SID follows directly and must
        // fill the rest of the entry.
        EXPECT_EQ(ace->Header.AceSize, 8 + GetLengthSid(sid));
        out.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask,
                       std::vector<BYTE>(sid, sid + GetLengthSid(sid))});
    }
    return out;
}

const std::vector<BYTE> kEveryone = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
const std::vector<BYTE> kSystem = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
const std::vector<BYTE> kAdmins = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
const std::vector<BYTE> kCreator = {1, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0};

TEST(SecurityDescriptorTest, OneRuleForEveryone) {
    PSECURITY_DESCRIPTOR sd = makeSecurityDescriptor({{everyone, true, GENERIC_ALL, L""}});
    ASSERT_NE(sd, nullptr);
    auto entries = entriesOf(sd);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(entries[0].flags, 3);
    // This is the value of GENERIC_ALL: the generic right is stored as given, not mapped to
    // specific rights.
    EXPECT_EQ(entries[0].mask, 0x10000000u);
    EXPECT_EQ(entries[0].sid, kEveryone);
    freeSecurityDescriptor(sd);
    EXPECT_EQ(platform::outstandingSids(), 0u);
}

TEST(SecurityDescriptorTest, DeniedEntriesComeFirst) {
    // Windows evaluates entries in order, so a denial must stand before the grants. The second
    // rule moves to the front, and the three grants keep their order among themselves.
    PSECURITY_DESCRIPTOR sd = makeSecurityDescriptor({{administrators, true, GENERIC_ALL, L""},
                                                      {everyone, false, GENERIC_WRITE, L""},
                                                      {localSystem, true, GENERIC_READ, L""},
                                                      {creatorOwner, true, GENERIC_ALL, L""}});
    ASSERT_NE(sd, nullptr);
    auto entries = entriesOf(sd);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].type, ACCESS_DENIED_ACE_TYPE);
    EXPECT_EQ(entries[0].sid, kEveryone);
    EXPECT_EQ(entries[0].mask, GENERIC_WRITE);
    EXPECT_EQ(entries[1].sid, kAdmins);
    EXPECT_EQ(entries[2].sid, kSystem);
    EXPECT_EQ(entries[3].sid, kCreator);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(entries[i].type, ACCESS_ALLOWED_ACE_TYPE);
    freeSecurityDescriptor(sd);
    EXPECT_EQ(platform::outstandingSids(), 0u);
}

TEST(SecurityDescriptorTest, NamedAccountsAndEmptyAndFailingLists) {
    PSECURITY_DESCRIPTOR sd = makeSecurityDescriptor({{namedAccount, true, 0x1F0001, L"TestUser"}});
    ASSERT_NE(sd, nullptr);
    auto entries = entriesOf(sd);
    ASSERT_EQ(entries.size(), 1u);
    PSID expected = lookupAccountSid(L"TestUser");
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(entries[0].sid,
              std::vector<BYTE>(static_cast<BYTE*>(expected),
                                static_cast<BYTE*>(expected) + GetLengthSid(expected)));
    // The caller owns the SID that lookupAccountSid returns and releases it with free.
    std::free(expected);
    freeSecurityDescriptor(sd);

    sd = makeSecurityDescriptor({});
    ASSERT_NE(sd, nullptr);
    EXPECT_TRUE(entriesOf(sd).empty());
    freeSecurityDescriptor(sd);

    // In both lists the first rule is good and the second fails, so the SID already made for the
    // first has to be released on the way out.
    EXPECT_EQ(makeSecurityDescriptor({{everyone, true, 1, L""}, {7, true, 1, L""}}), nullptr);
    EXPECT_EQ(
        makeSecurityDescriptor({{localSystem, true, 1, L""}, {namedAccount, true, 1, L"nobody"}}),
        nullptr);
    EXPECT_EQ(platform::outstandingSids(), 0u);  // nothing left behind
    EXPECT_EQ(lookupAccountSid(L"nobody"), nullptr);
    freeSecurityDescriptor(nullptr);
}

}  // namespace
