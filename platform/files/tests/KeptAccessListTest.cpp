/*
 * Checks that the access list given in the security attributes when a folder or file is created
 * can be read back later through keptAccessList. A helper builds a real descriptor with one entry
 * for Everyone, and the tests pass its attributes to the create calls. The list belongs to the
 * object, so it survives a rename, and opening a file that already exists does not give it one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <windows.h>

#include "platform/testing/FileSecurity.h"

namespace {

// A descriptor whose list allows the mask to Everyone, inherited below.
struct EveryoneDescriptor {
    // The attributes point at the descriptor and the descriptor at the bytes of acl, so the object
    // must stay where it was built and outlive the create call that uses it.
    explicit EveryoneDescriptor(DWORD mask, bool isProtected = false) {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        EXPECT_TRUE(
            AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid));
        // The 8 bytes are the entry's header and mask; the SID follows directly. Everyone's SID
        // takes 12 bytes, so the entry has 20 and the list 8 + 20 = 28.
        std::vector<BYTE> ace(8 + GetLengthSid(sid));
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace.data());
        allowed->Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
        allowed->Header.AceFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
        allowed->Header.AceSize = static_cast<WORD>(ace.size());
        allowed->Mask = mask;
        CopySid(GetLengthSid(sid), ace.data() + 8, sid);
        acl.resize(sizeof(ACL) + ace.size());
        EXPECT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl.data()),
                                  static_cast<DWORD>(acl.size()), ACL_REVISION));
        // MAXDWORD as the position appends the entry at the end of the list.
        EXPECT_TRUE(AddAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, MAXDWORD, ace.data(),
                           static_cast<DWORD>(ace.size())));
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE);
        // The first flag argument names the bits to change and the second gives their values, so
        // both are needed to set the bit.
        if (isProtected)
            SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        attributes = {sizeof(SECURITY_ATTRIBUTES), &descriptor, FALSE};
    }
    ~EveryoneDescriptor() { FreeSid(sid); }
    PSID sid = nullptr;
    std::vector<BYTE> acl;
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes;
};

TEST(KeptAccessListTest, NewFoldersAndFilesKeepTheListTheyWereMadeWith) {
    EveryoneDescriptor readOnly(GENERIC_READ, true);
    ASSERT_TRUE(CreateDirectoryW(L"C:\\kept", &readOnly.attributes));
    platform::KeptAccessList list;
    ASSERT_TRUE(platform::keptAccessList(L"C:\\kept", list));
    EXPECT_TRUE(list.isProtected);
    ASSERT_EQ(list.aces.size(), 1u);
    EXPECT_EQ(list.aces[0].sid, L"S-1-1-0");
    // The generic right is kept as it was passed, not mapped to the file rights it stands for.
    EXPECT_EQ(list.aces[0].mask, GENERIC_READ);
    EXPECT_EQ(list.aces[0].flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);

    EveryoneDescriptor all(GENERIC_ALL);
    HANDLE file = CreateFileW(L"C:\\kept\\f.txt", GENERIC_WRITE, 0, &all.attributes, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    ASSERT_TRUE(MoveFileExW(L"C:\\kept\\f.txt", L"C:\\kept\\g.txt", 0));
    // The same list object is filled again; isProtected was true from the folder, so the false
    // below shows that old contents are replaced.
    ASSERT_TRUE(platform::keptAccessList(L"C:\\kept\\g.txt", list)) << "follows a rename";
    EXPECT_FALSE(list.isProtected);
    EXPECT_EQ(list.aces.at(0).mask, GENERIC_ALL);
}

TEST(KeptAccessListTest, OnlyANewObjectTakesAList) {
    HANDLE file = CreateFileW(L"C:\\plain.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EveryoneDescriptor all(GENERIC_ALL);
    // OPEN_ALWAYS finds the file made above and opens it, so the attributes have no new object to
    // apply to.
    file = CreateFileW(L"C:\\plain.txt", GENERIC_WRITE, 0, &all.attributes, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    platform::KeptAccessList list;
    EXPECT_FALSE(platform::keptAccessList(L"C:\\plain.txt", list));
    // A missing file gives the same false as a file without a kept list.
    EXPECT_FALSE(platform::keptAccessList(L"C:\\missing.txt", list));
}

}  // namespace
