/*
 * Checks that a named shared section is one zeroed block per name, seen by a second process and
 * kept in a file under the machine's root, and that bad names and sizes are refused with null.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <sharedsection.h>
#include <windows.h>

#include "platform/testing/TempRoot.h"

namespace {

TEST(SharedSections, OneNameIsOneZeroedBlockThatAnotherProcessChanges) {
    platform::testing::TempRoot root;
    auto* block = static_cast<LONG*>(GetSharedSection(".TESTSEC", 8));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(GetSharedSection(".TESTSEC", 8), block);
    EXPECT_NE(GetSharedSection(".OTHER", 8), block);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* seen = static_cast<LONG*>(GetSharedSection(".TESTSEC", 8));
        // The child adds 5 and expects the old value 0. _exit skips destructors, so the child does
        // not tear down the root its parent still uses.
        _exit(seen && InterlockedExchangeAdd(seen, 5) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Returns the child's 5 and leaves 5 + 1 = 6, the number later read from the file.
    EXPECT_EQ(InterlockedExchangeAdd(block, 1), 5);
    // The bytes live in the machine's file, where a process that starts later finds them.
    const std::string bytes =
        platform::testing::readFile(root.hostPath("shared-sections/.TESTSEC"));
    ASSERT_EQ(bytes.size(), 8u);
    LONG first = 0;
    std::memcpy(&first, bytes.data(), 4);
    EXPECT_EQ(first, 6);
}

TEST(SharedSections, BadRequestsAnswerNull) {
    platform::testing::TempRoot root;
    EXPECT_EQ(GetSharedSection(nullptr, 8), nullptr);
    EXPECT_EQ(GetSharedSection("", 8), nullptr);
    EXPECT_EQ(GetSharedSection("a/b", 8), nullptr);
    EXPECT_EQ(GetSharedSection("..", 8), nullptr);
    EXPECT_EQ(GetSharedSection(".S", 0), nullptr);
    // Makes the 8-byte block that the wider request below is measured against.
    ASSERT_NE(GetSharedSection(".S", 8), nullptr);
    // A view is never wider than the block first made.
    EXPECT_EQ(GetSharedSection(".S", 16), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
