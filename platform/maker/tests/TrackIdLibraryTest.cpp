// The track-ID stand-in answers from its scenario and refuses undocumented arguments.
#include <gtest/gtest.h>

#include <TrackIdLibrary.h>

#include <cctype>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "platform/testing/MakerLibraries.h"

namespace {

constexpr const wchar_t* kFolder = L"C:\\Drivers\\";

class TrackIdLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::installTrackIdLibrary(kFolder);
        module = LoadLibraryW(L"C:\\Drivers\\qtrkid64.dll");
        ASSERT_NE(module, nullptr);
        make = procCast<TIMakeTrackIDProc>(GetProcAddress(module, "TIMakeTrackID"));
        ASSERT_NE(make, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }

    // The characters written and the length reported; the buffer's spare bytes stay '#'.
    LONG call(std::string& written, DWORD& length) {
        char buffer[TI_TRACKID_SIZE + 4];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        // The length goes in as the buffer's size and comes back as the length reported, so it is
        // set again before each call; any other size would be refused.
        length = TI_TRACKID_SIZE;
        const LONG result = make(0, buffer, &length);
        // The ID carries no NUL, so all 24 bytes are taken by count, the spare ones included.
        written.assign(buffer, sizeof buffer);
        return result;
    }

    HMODULE module = nullptr;
    TIMakeTrackIDProc make = nullptr;
};

TEST_F(TrackIdLibraryTest, ItsOwnIdsFillTheBufferWithoutANul) {
    std::string first, second;
    DWORD length = 0;
    ASSERT_EQ(call(first, length), 0);
    EXPECT_EQ(length, TI_TRACKID_SIZE);
    EXPECT_EQ(first.substr(0, 2), "TI");
    // After "TI" come 14 digits of date and time and 4 of a running number, 20 characters in all.
    for (size_t i = 2; i < TI_TRACKID_SIZE; ++i)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(first[i]))) << first;
    EXPECT_EQ(first.substr(TI_TRACKID_SIZE), "####");
    ASSERT_EQ(call(second, length), 0);
    // Both calls may fall within one second; the running number, raised for each ID made, keeps
    // them apart.
    EXPECT_NE(first, second);
    EXPECT_EQ(platform::testing::trackIdCalls(),
              (std::vector<std::wstring>{L"TIMakeTrackID", L"TIMakeTrackID"}));
}

TEST_F(TrackIdLibraryTest, AnswersTheScenario) {
    std::string written;
    DWORD length = 0;
    platform::testing::setTrackId(L"JOB-0001");
    ASSERT_EQ(call(written, length), 0);
    EXPECT_EQ(length, 8u);
    // The ninth character is still '#', so no NUL follows the eight of the ID.
    EXPECT_EQ(written.substr(0, 9), "JOB-0001#");

    platform::testing::setTrackId(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_EQ(call(written, length), 0);
    EXPECT_EQ(length, TI_TRACKID_SIZE);
    EXPECT_EQ(written, "ABCDEFGHIJKLMNOPQRST####");

    // This setting changes only the length reported: 20 characters are still copied, so the four
    // spare bytes stay as they were.
    platform::testing::setTrackIdLength(24);
    ASSERT_EQ(call(written, length), 0);
    EXPECT_EQ(length, 24u);
    EXPECT_EQ(written.substr(TI_TRACKID_SIZE), "####");

    // A result other than 0 returns before the copy, though the ID and length set above still
    // hold.
    platform::testing::setTrackIdResult(5);
    EXPECT_EQ(call(written, length), 5);
    EXPECT_EQ(written, std::string(TI_TRACKID_SIZE + 4, '#'));
}

TEST_F(TrackIdLibraryTest, RefusesUndocumentedArguments) {
    char buffer[TI_TRACKID_SIZE];
    DWORD length = TI_TRACKID_SIZE;
    EXPECT_EQ(make(1, buffer, &length), 87);
    EXPECT_EQ(make(0, nullptr, &length), 87);
    EXPECT_EQ(make(0, buffer, nullptr), 87);
    // The refusals above leave the length alone, so each has one bad argument. Here it is the
    // size, which must equal TI_TRACKID_SIZE exactly.
    length = 8;
    EXPECT_EQ(make(0, buffer, &length), 87);
    EXPECT_EQ(platform::testing::trackIdCalls(), std::vector<std::wstring>(4, L"TIMakeTrackID!"));
}

}  // namespace
