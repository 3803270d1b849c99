// Virtual storage: memory and file objects behind one set of operations.
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

// Runs the VSTOR_ functions against real memory blocks and real files, and checks results, block
// sizes, file contents and log text. Most tests hold their object in a Vstor, so leaving the scope
// deletes it, and with it the file of a file object that was not detached. Writes and reads share
// one position in the object, which is why tests move it back before reading. The fixture sends
// the log to C:\vstor.log, and log() and hostFile() reach that file and the data files through the
// host path. Several tests run the same steps on both kinds of object, or pin down where the two
// differ.
struct DeleteVstor {
    void operator()(VSTOR* obj) const { VSTOR_DeleteObj(obj); }
};
using Vstor = std::unique_ptr<VSTOR, DeleteVstor>;

// Each char becomes one wchar_t with no code page conversion, so this suits plain ASCII paths such
// as the ones used here.
std::string hostFile(const char* windowsPath) {
    std::wstring wide(windowsPath, windowsPath + std::strlen(windowsPath));
    return platform::hostPath(wide);
}

bool fileExists(const char* windowsPath) {
    return GetFileAttributesA(windowsPath) != INVALID_FILE_ATTRIBUTES;
}

// Reads the whole object from its start and leaves the position at the end of the data, so a later
// write through the same object would append. An object of size 0 gives an empty string with its
// position untouched; a size query that fails also gives 0 and looks the same here.
std::string contentOf(VSTOR* obj) {
    const DWORD size = VSTOR_GetDataSize(obj);
    std::string data(size, '\0');
    if (size) {
        VSTOR_SetPosition(obj, 0, VSTOR_FROM_START);
        EXPECT_TRUE(VSTOR_Read(obj, &data[0], size));
    }
    return data;
}

class VStorageTest : public ::testing::Test {
  protected:
    // Limits the log to exception entries, which are the ones the tests search for. The path is
    // set first so that those entries land in the file that log() reads.
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\vstor.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
    }
    // The log flags belong to no object and outlast the test, so all sixteen bits are switched
    // back on for whatever runs next.
    void TearDown() override { POSTLOG_SetFlags(0xFFFF); }
    // Opens the file anew at each call, so the result holds everything logged up to that moment.
    std::string log() const { return platform::testing::readFile(hostFile("C:\\vstor.log")); }
};

// Capacity counts in units of 1024 bytes. The first write fills one unit exactly, and the 1025th
// byte brings a second unit, 2048 bytes in all, while the data size stays exact at 1025.
TEST_F(VStorageTest, MemoryBlockGrowsByWholeUnits) {
    Vstor obj(VSTOR_CreateMemory(0, 1));
    ASSERT_TRUE(obj);
    EXPECT_EQ(VSTOR_GetStorageType(obj.get()), VSTOR_TYPE_MEMORY);
    EXPECT_EQ(GlobalSize(obj->mem->data), 1024u);
    const std::vector<BYTE> full(1024, 0x5A);
    ASSERT_TRUE(VSTOR_Write(obj.get(), full.data(), 1024));
    // A write that ends right at the capacity must not grow the block.
    EXPECT_EQ(GlobalSize(obj->mem->data), 1024u);
    const BYTE one = 0xA5;
    ASSERT_TRUE(VSTOR_Write(obj.get(), &one, 1));
    EXPECT_EQ(GlobalSize(obj->mem->data), 2048u);
    EXPECT_EQ(VSTOR_GetDataSize(obj.get()), 1025u);
    // Growing may move the block, so the old bytes are checked as well as the new one.
    const std::string data = contentOf(obj.get());
    EXPECT_EQ(data, std::string(1024, 0x5A) + std::string(1, char(0xA5)));
}

// Zero units means no block at all until data arrives. A single write may need several units: 2500
// bytes round up to three, or 3072.
TEST_F(VStorageTest, ObjectWithoutUnitsAllocatesOnFirstWrite) {
    Vstor obj(VSTOR_CreateMemory(0, 0));
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->mem->data, nullptr);
    EXPECT_EQ(VSTOR_MapView(obj.get()), nullptr);
    const std::vector<BYTE> bytes(2500, 1);
    ASSERT_TRUE(VSTOR_Write(obj.get(), bytes.data(), 2500));
    EXPECT_EQ(GlobalSize(obj->mem->data), 3072u);
}

// A successful read moves the position by what it read, so the cases depend on their order. Start
// plus 2 reads 'c' and leaves the position at 3; current plus 1 reads 'e' at 4; end minus 3 is 7 -
// 3 = 4, 'e' again.
TEST_F(VStorageTest, SetPositionKnowsThreeOrigins) {
    Vstor obj(VSTOR_CreateMemory(0, 1));
    ASSERT_TRUE(VSTOR_WriteCStringA(obj.get(), "abcdef"));  // 7 bytes with the NUL
    struct Case {
        LONG distance;
        DWORD origin;
        char expected;
    } cases[] = {
        {2, VSTOR_FROM_START, 'c'}, {1, VSTOR_FROM_CURRENT, 'e'}, {-3, VSTOR_FROM_END, 'e'}};
    VSTOR_SetPosition(obj.get(), 0, VSTOR_FROM_START);
    for (const Case& c : cases) {
        ASSERT_TRUE(VSTOR_SetPosition(obj.get(), c.distance, c.origin)) << c.origin;
        char read = 0;
        ASSERT_TRUE(VSTOR_Read(obj.get(), &read, 1)) << c.origin;
        EXPECT_EQ(read, c.expected) << "origin " << c.origin << " distance " << c.distance;
    }
    // Neither 0 nor 4 is an accepted origin. Such a call fails and logs the reason instead of
    // falling back to a default origin.
    for (DWORD origin : {0u, 4u}) {
        EXPECT_FALSE(VSTOR_SetPosition(obj.get(), 0, origin)) << origin;
        EXPECT_NE(log().find("Reason = from"), std::string::npos) << origin;
    }
}

// A memory read is all or nothing, unlike a file read, which may return fewer bytes. With 3 bytes
// stored and the position at 1, asking for 3 fails although 2 are left.
TEST_F(VStorageTest, ReadPastTheEndFailsAndReadsNothing) {
    Vstor obj(VSTOR_CreateMemory(0, 1));
    VSTOR_Write(obj.get(), "xyz", 3);
    VSTOR_SetPosition(obj.get(), 1, VSTOR_FROM_START);
    char buffer[4] = {'-', '-', '-', '-'};
    EXPECT_FALSE(VSTOR_Read(obj.get(), buffer, 3));
    EXPECT_EQ(std::string(buffer, 4), "----");
    // Succeeds from the same place, which shows that the failed read did not move the position.
    EXPECT_TRUE(VSTOR_Read(obj.get(), buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "yz");
    EXPECT_FALSE(VSTOR_Read(obj.get(), nullptr, 0));
}

// The position may lie behind the data, even in an object that has no block yet. Writing 3 bytes
// at 1500 makes the size 1503, gap included, and so needs two units.
TEST_F(VStorageTest, WriteBeyondTheEndLeavesAGap) {
    Vstor obj(VSTOR_CreateMemory(0, 0));
    ASSERT_TRUE(VSTOR_SetPosition(obj.get(), 1500, VSTOR_FROM_START));
    ASSERT_TRUE(VSTOR_Write(obj.get(), "end", 3));
    EXPECT_EQ(VSTOR_GetDataSize(obj.get()), 1503u);
    EXPECT_EQ(GlobalSize(obj->mem->data), 2048u);
    // Moving far behind the end is accepted too; it is the read from there that fails.
    ASSERT_TRUE(VSTOR_SetPosition(obj.get(), 5000, VSTOR_FROM_START));
    char c;
    EXPECT_FALSE(VSTOR_Read(obj.get(), &c, 1));
}

// Clearing drops the data size to 0 but keeps both units, so later writes can reuse the block.
TEST_F(VStorageTest, ClearKeepsTheCapacity) {
    Vstor obj(VSTOR_CreateMemory(0, 2));
    VSTOR_Write(obj.get(), "data", 4);
    ASSERT_TRUE(VSTOR_ClearData(obj.get()));
    EXPECT_EQ(VSTOR_GetDataSize(obj.get()), 0u);
    EXPECT_EQ(GlobalSize(obj->mem->data), 2048u);
}

// Three characters, the NUL among them, take two bytes each with the low byte first. The explicit
// length of 6 is needed because the expected string contains zero bytes.
TEST_F(VStorageTest, WideStringsGoOutAsUtf16WithTheirNul) {
    Vstor obj(VSTOR_CreateMemory(0, 1));
    ASSERT_TRUE(VSTOR_WriteCStringW(obj.get(), L"A\u00e9"));
    EXPECT_EQ(contentOf(obj.get()), std::string("A\0\xe9\0\0\0", 6));
}

// Between VSTOR_MapView and a matching VSTOR_UnmapView the data belongs to the holder of the view,
// and both kinds of object refuse other work.
TEST_F(VStorageTest, OpenViewBlocksEverythingButUnmap) {
    for (bool file : {false, true}) {
        Vstor obj(file ? VSTOR_CreateFile("C:\\view.dat") : VSTOR_CreateMemory(0, 1));
        ASSERT_TRUE(obj) << file;
        VSTOR_Write(obj.get(), "abc", 3);
        void* view = VSTOR_MapView(obj.get());
        ASSERT_NE(view, nullptr) << file;
        EXPECT_EQ(std::string(static_cast<char*>(view), 3), "abc") << file;
        char c;
        EXPECT_FALSE(VSTOR_Write(obj.get(), "d", 1)) << file;
        EXPECT_FALSE(VSTOR_Read(obj.get(), &c, 1)) << file;
        EXPECT_FALSE(VSTOR_SetPosition(obj.get(), 0, VSTOR_FROM_START)) << file;
        EXPECT_FALSE(VSTOR_ClearData(obj.get())) << file;
        // The 0 here means refusal, not emptiness: the object still holds 3 bytes.
        EXPECT_EQ(VSTOR_GetDataSize(obj.get()), 0u) << file;
        EXPECT_FALSE(VSTOR_MapView(obj.get())) << file;
        if (file) {
            EXPECT_FALSE(VSTOR_DetachFile(obj.get()));
        }
        // Unmapping needs the pointer that VSTOR_MapView returned. A wrong one fails and leaves
        // the view open, so the right one still works afterwards.
        EXPECT_FALSE(VSTOR_UnmapView(obj.get(), nullptr)) << file;
        ASSERT_TRUE(VSTOR_UnmapView(obj.get(), view)) << file;
        EXPECT_TRUE(VSTOR_Write(obj.get(), "d", 1)) << file;
    }
}

// Both kinds get the same steps and must end with the same bytes. Going back 500 from the end of
// 3000 puts "ZZ" over bytes 2500 and 2501, so the size stays 3000.
TEST_F(VStorageTest, FileObjectReadsBackWhatAMemoryObjectHolds) {
    std::string data;
    for (int i = 0; i < 3000; ++i)
        data += char('a' + i % 26);
    Vstor memory(VSTOR_CreateMemory(0, 1));
    Vstor file(VSTOR_CreateFile("C:\\data.spl"));
    ASSERT_TRUE(memory && file);
    EXPECT_EQ(VSTOR_GetStorageType(file.get()), VSTOR_TYPE_FILE);
    for (VSTOR* obj : {memory.get(), file.get()}) {
        ASSERT_TRUE(VSTOR_Write(obj, data.data(), 1000));
        ASSERT_TRUE(VSTOR_Write(obj, data.data() + 1000, 2000));
        ASSERT_TRUE(VSTOR_SetPosition(obj, -500, VSTOR_FROM_END));
        ASSERT_TRUE(VSTOR_Write(obj, "ZZ", 2));
    }
    EXPECT_EQ(VSTOR_GetDataSize(file.get()), VSTOR_GetDataSize(memory.get()));
    EXPECT_EQ(contentOf(file.get()), contentOf(memory.get()));
    // The file is read from the host while its object is still open, and holds the data alone with
    // no header around it.
    EXPECT_EQ(platform::testing::readFile(hostFile("C:\\data.spl")), contentOf(memory.get()));
}

// The inner scopes matter: the object is deleted at each closing brace, and only then can the test
// see whether the file went with it.
TEST_F(VStorageTest, FileObjectEndsWithItsFileUnlessDetached) {
    {
        Vstor obj(VSTOR_CreateFile("C:\\gone.spl"));
        ASSERT_TRUE(obj);
        EXPECT_STREQ(VSTOR_GetFileNamePtr(obj.get()), "C:\\gone.spl");
        EXPECT_TRUE(fileExists("C:\\gone.spl"));
    }
    EXPECT_FALSE(fileExists("C:\\gone.spl"));
    {
        Vstor obj(VSTOR_CreateFile("C:\\kept.spl"));
        VSTOR_Write(obj.get(), "keep", 4);
        // Detaching gives up the file, so deleting the object leaves it on disk.
        ASSERT_TRUE(VSTOR_DetachFile(obj.get()));
    }
    EXPECT_EQ(platform::testing::readFile(hostFile("C:\\kept.spl")), "keep");
}

// Creating a file object on an existing file keeps its data and starts at position 0.
// VSTOR_ConvertMemToFile differs, as it replaces the old content.
TEST_F(VStorageTest, ExistingFileKeepsItsContent) {
    platform::testing::writeFile(platform::rootDirectory() + "/old.spl", "before");
    Vstor obj(VSTOR_CreateFile("C:\\old.spl"));
    ASSERT_TRUE(obj);
    EXPECT_EQ(VSTOR_GetDataSize(obj.get()), 6u);
    char c;
    ASSERT_TRUE(VSTOR_Read(obj.get(), &c, 1));
    EXPECT_EQ(c, 'b');
}

TEST_F(VStorageTest, FileReadOfAtLeastOneByteSucceeds) {
    Vstor obj(VSTOR_CreateFile("C:\\short.spl"));
    VSTOR_Write(obj.get(), "ab", 2);
    VSTOR_SetPosition(obj.get(), 0, VSTOR_FROM_START);
    // The zeroed buffer supplies the NUL that ends the string after a short read.
    char buffer[8] = {};
    EXPECT_TRUE(VSTOR_Read(obj.get(), buffer, 8));
    EXPECT_EQ(std::string(buffer), "ab");
    // The position is now at the end, so no byte can be read; that counts as failure and is
    // logged.
    EXPECT_FALSE(VSTOR_Read(obj.get(), buffer, 8));
    EXPECT_NE(log().find("FALSE EXCEPTION"), std::string::npos);
}

TEST_F(VStorageTest, ClearTruncatesTheFileAndAnEmptyFileHasNoView) {
    Vstor obj(VSTOR_CreateFile("C:\\trunc.spl"));
    VSTOR_Write(obj.get(), "something", 9);
    ASSERT_TRUE(VSTOR_ClearData(obj.get()));
    EXPECT_EQ(VSTOR_GetDataSize(obj.get()), 0u);
    EXPECT_EQ(platform::testing::readFile(hostFile("C:\\trunc.spl")), "");
    // Windows cannot map a file of length zero, so callers must expect null for an object without
    // data.
    EXPECT_EQ(VSTOR_MapView(obj.get()), nullptr);
}

TEST_F(VStorageTest, BadFileNamesMakeNoObject) {
    // Three characters of drive and root plus 257 make 260, which leaves no room for the NUL
    // within MAX_PATH.
    const std::string tooLong = "C:\\" + std::string(257, 'n');
    for (const char* name : {static_cast<const char*>(nullptr), "", tooLong.c_str()})
        EXPECT_EQ(VSTOR_CreateFile(name), nullptr) << (name ? std::strlen(name) : 0);
    Vstor obj(VSTOR_CreateMemory(0, 1));
    VSTOR_Write(obj.get(), "kept", 4);
    // The name is refused before the object changes: it stays a memory object with its data.
    EXPECT_FALSE(VSTOR_ConvertMemToFile(obj.get(), tooLong.c_str()));
    EXPECT_EQ(VSTOR_GetStorageType(obj.get()), VSTOR_TYPE_MEMORY);
    EXPECT_EQ(contentOf(obj.get()), "kept");
}

// The object changes its kind in place, so the caller's pointer stays valid while the memory part
// is gone. The position ends up behind the carried data, and "second" follows "first,".
TEST_F(VStorageTest, ConversionCarriesTheDataAndAppendsAfterIt) {
    Vstor obj(VSTOR_CreateMemory(0, 1));
    VSTOR_Write(obj.get(), "first,", 6);
    ASSERT_TRUE(VSTOR_ConvertMemToFile(obj.get(), "C:\\converted.spl"));
    EXPECT_EQ(VSTOR_GetStorageType(obj.get()), VSTOR_TYPE_FILE);
    EXPECT_EQ(obj->mem, nullptr);
    ASSERT_TRUE(VSTOR_Write(obj.get(), "second", 6));
    EXPECT_EQ(platform::testing::readFile(hostFile("C:\\converted.spl")), "first,second");
    // A file object cannot be converted again.
    EXPECT_FALSE(VSTOR_ConvertMemToFile(obj.get(), "C:\\again.spl"));
}

// The old file is longer than the 3 carried bytes, so without truncation its tail would remain
// behind "new".
TEST_F(VStorageTest, ConversionIntoAnExistingFileHoldsOnlyTheCarriedData) {
    platform::testing::writeFile(platform::rootDirectory() + "/busy.spl", "old content, long");
    Vstor obj(VSTOR_CreateMemory(0, 1));
    VSTOR_Write(obj.get(), "new", 3);
    ASSERT_TRUE(VSTOR_ConvertMemToFile(obj.get(), "C:\\busy.spl"));
    EXPECT_EQ(VSTOR_GetDataSize(obj.get()), 3u);
    EXPECT_EQ(platform::testing::readFile(hostFile("C:\\busy.spl")), "new");
}

// A write error halfway must cost nothing: the object keeps its kind and data, and the half-made
// file is removed. The second conversion succeeds without disarming anything, so the armed fault
// affects just the first.
TEST_F(VStorageTest, FailedConversionKeepsTheMemoryData) {
    Vstor obj(VSTOR_CreateMemory(0, 1));
    VSTOR_Write(obj.get(), "precious", 8);
    platform::faults::arm("WriteFile");
    EXPECT_FALSE(VSTOR_ConvertMemToFile(obj.get(), "C:\\failed.spl"));
    EXPECT_EQ(VSTOR_GetStorageType(obj.get()), VSTOR_TYPE_MEMORY);
    EXPECT_EQ(contentOf(obj.get()), "precious");
    EXPECT_FALSE(fileExists("C:\\failed.spl"));
    ASSERT_TRUE(VSTOR_ConvertMemToFile(obj.get(), "C:\\second.spl"));
    EXPECT_EQ(platform::testing::readFile(hostFile("C:\\second.spl")), "precious");
}

TEST_F(VStorageTest, EmptyMemoryObjectConvertsWithoutData) {
    Vstor obj(VSTOR_CreateMemory(0, 0));
    // With no block there is nothing to write, and that must not count as an error. The size check
    // alone would not show this, since 0 is also what a failed query returns.
    ASSERT_TRUE(VSTOR_ConvertMemToFile(obj.get(), "C:\\empty.spl"));
    EXPECT_EQ(VSTOR_GetDataSize(obj.get()), 0u);
}

TEST_F(VStorageTest, AppendCopiesTheWholeSource) {
    Vstor destination(VSTOR_CreateFile("C:\\dest.spl"));
    Vstor source(VSTOR_CreateMemory(0, 1));
    Vstor empty(VSTOR_CreateMemory(0, 0));
    VSTOR_Write(destination.get(), "head", 4);
    // Moves the destination to its start to show that appending goes to the end of the data and
    // not to the current position. The source's position, left at its end by the write, does not
    // matter either.
    VSTOR_SetPosition(destination.get(), 0, VSTOR_FROM_START);
    VSTOR_Write(source.get(), "-tail", 5);
    ASSERT_TRUE(VSTOR_Append(destination.get(), source.get()));
    // A source without data is a success, although mapping such an object gives null.
    ASSERT_TRUE(VSTOR_Append(destination.get(), empty.get()));
    EXPECT_EQ(contentOf(destination.get()), "head-tail");
    // The source must come back without an open view, or its next operation would be refused.
    EXPECT_EQ(source->view_open, 0u);
    EXPECT_FALSE(VSTOR_Append(nullptr, source.get()));
}

// Uses a raw pointer because the test deletes the object itself; a Vstor would delete it a second
// time. The open view is logged as an exception, yet the call still reports success.
TEST_F(VStorageTest, DeleteWithAViewOutStillFreesTheObject) {
    VSTOR* obj = VSTOR_CreateMemory(0, 1);
    VSTOR_Write(obj, "abc", 3);
    ASSERT_NE(VSTOR_MapView(obj), nullptr);
    EXPECT_TRUE(VSTOR_DeleteObj(obj));
    EXPECT_NE(log().find("FALSE EXCEPTION (VSTOR_DeleteObj()"), std::string::npos);
}

// Each function reports a null object with its own failure value, FALSE, null or 0, and the log
// names the cause.
TEST_F(VStorageTest, NullObjectFailsEveryOperation) {
    char c;
    EXPECT_FALSE(VSTOR_Write(nullptr, "a", 1));
    EXPECT_FALSE(VSTOR_Read(nullptr, &c, 1));
    EXPECT_EQ(VSTOR_MapView(nullptr), nullptr);
    EXPECT_EQ(VSTOR_GetDataSize(nullptr), 0u);
    EXPECT_FALSE(VSTOR_SetPosition(nullptr, 0, VSTOR_FROM_START));
    EXPECT_FALSE(VSTOR_DeleteObj(nullptr));
    EXPECT_NE(log().find("NULL EXCEPTION"), std::string::npos);
}

}  // namespace
