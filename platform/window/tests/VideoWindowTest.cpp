// The MCI video window: it opens a movie's AVI header, plays on the platform clock, answers the
// MCI messages, and restarts when told to play at the end, as a looping timer does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <mmsystem.h>
#include <vfw.h>
#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "platform/testing/Clock.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"
#include "platform/testing/Video.h"
#include "platform/testing/WindowScript.h"

namespace {

// Lowest byte first, the order RIFF files use for their numbers.
void putDword(std::string& bytes, DWORD value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(char((value >> (8 * i)) & 0xFF));
}

// The headers of an AVI movie of frames pictures at 25 frames a second, 64 x 48.
std::string aviHeader(DWORD frames) {
    std::string b = "RIFF";
    putDword(b, 200);
    b += "AVI LIST";
    putDword(b, 150);
    b += "hdrlavih";
    // The avih chunk holds 14 values of 4 bytes each, 56 in all.
    putDword(b, 56);
    // The first value is the time per frame in microseconds: 40000 makes 25 frames a second. The
    // frame count is the fifth value, the number of streams the seventh, and the width and height
    // are the ninth and tenth.
    const DWORD avih[14] = {40000, 0, 0, 0, frames, 0, 1, 0, 64, 48, 0, 0, 0, 0};
    for (DWORD v : avih)
        putDword(b, v);
    return b;
}

class VideoWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // With the clock fixed, a movie's position changes only when a test calls advance().
        platform::clock::fix(SYSTEMTIME{2026, 3, 0, 2, 8, 0, 0, 0});
        // Ten frames at 40 ms each make a movie of 400 ms, the length the timings below are worked
        // out from.
        platform::testing::writeFile(root_.hostPath("movie.avi"), aviHeader(10));
        // At 100 bytes this is longer than the 88 of the movie's header, so it has to be rejected
        // for its content and not its length.
        platform::testing::writeFile(root_.hostPath("notes.txt"), std::string(100, 'x'));
        library_ = LoadLibraryW(L"msvfw32.dll");
        // The function is looked up at run time, so library_ has to stay loaded for as long as
        // create_ or a window made by it is in use.
        create_ = procCast<MCIWNDCREATEWPROC>(GetProcAddress(library_, "MCIWndCreateW"));
        ASSERT_NE(create_, nullptr);
        parent_ = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // Destroying the parent also destroys movie windows still open in it. That comes before
        // FreeLibrary, while the code behind them is still loaded.
        DestroyWindow(parent_);
        FreeLibrary(library_);
    }
    // MCIWNDF_NOERRORDLG keeps a file that fails to open from raising a message box, which would
    // wait for an answer in the middle of a test.
    HWND movie(LPCWSTR file, DWORD extraStyle) {
        return create_(parent_, nullptr,
                       WS_CHILD | WS_VISIBLE | MCIWNDF_NOERRORDLG | MCIWNDF_NOMENU | extraStyle,
                       file);
    }
    platform::testing::TempRoot root_;
    HMODULE library_ = nullptr;
    MCIWNDCREATEWPROC create_ = nullptr;
    HWND parent_ = nullptr;
};

TEST_F(VideoWindow, PositionsFollowTheClockUntilTheEnd) {
    HWND w = movie(L"C:\\movie.avi", MCIWNDF_NOPLAYBAR);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetParent(w), parent_);
    EXPECT_EQ(SendMessageW(w, MCIWNDM_GETEND, 0, 0), 10);
    EXPECT_EQ(SendMessageW(w, MCIWNDM_GETPOSITIONW, 0, 0), 0);
    EXPECT_EQ(SendMessageW(w, MCI_PLAY, 0, 0), 0);
    platform::clock::advance(120);
    // 120 ms at 40 ms a frame is frame 3.
    EXPECT_EQ(SendMessageW(w, MCIWNDM_GETPOSITIONW, 0, 0), 3);
    platform::clock::advance(1000);
    // 1120 ms would be frame 28, but the position stops at the movie's end.
    EXPECT_EQ(SendMessageW(w, MCIWNDM_GETPOSITIONW, 0, 0), 10);
    // Played again at the end, it starts over.
    SendMessageW(w, MCI_PLAY, 0, 0);
    platform::clock::advance(40);
    EXPECT_EQ(SendMessageW(w, MCIWNDM_GETPOSITIONW, 0, 0), 1);
    RECT dest{5, 6, 70, 80};
    SendMessageW(w, MCIWNDM_SETZOOM, 0, 150);
    SendMessageW(w, MCIWNDM_PUT_DEST, 0, reinterpret_cast<LPARAM>(&dest));
    platform::testing::MovieWindowState state;
    ASSERT_TRUE(platform::testing::movieWindowState(w, state));
    EXPECT_EQ(state.file, L"C:\\movie.avi");
    EXPECT_TRUE(state.open);
    // Both MCI_PLAY messages count, the first and the restart.
    EXPECT_EQ(state.plays, 2);
    EXPECT_EQ(state.zoom, 150);
    EXPECT_EQ(state.dest.right, 70);
    SendMessageW(w, MCI_CLOSE, 0, 0);
    // MCI_CLOSE closes the movie and not the window, which still answers, now with a length of 0.
    // WM_CLOSE is what ends the window.
    EXPECT_EQ(SendMessageW(w, MCIWNDM_GETEND, 0, 0), 0);
    SendMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
}

// The timer hands back the window given to timeSetEvent in its user argument. At or past the last
// frame the movie is played again, and before that the tick does nothing.
void CALLBACK restartAtEnd(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    HWND w = reinterpret_cast<HWND>(user);
    if (SendMessageW(w, MCIWNDM_GETPOSITIONW, 0, 0) >= SendMessageW(w, MCIWNDM_GETEND, 0, 0))
        SendMessageW(w, MCI_PLAY, 0, 0);
}

TEST_F(VideoWindow, ALoopingTimerRestartsTheMovieOnItsThread) {
    HWND w = movie(L"C:\\movie.avi", MCIWNDF_NOPLAYBAR);
    SendMessageW(w, MCI_PLAY, 0, 0);
    const UINT timer =
        timeSetEvent(10, 0, restartAtEnd, reinterpret_cast<DWORD_PTR>(w), TIME_PERIODIC);
    ASSERT_NE(timer, 0u);
    // The clock moves in steps of one timer period, giving the callback a chance to run close to
    // each end of the movie.
    for (int i = 0; i < 100; ++i)  // one second: two and a half plays of 400 ms
        platform::clock::advance(10);
    platform::testing::MovieWindowState state;
    ASSERT_TRUE(platform::testing::movieWindowState(w, state));
    // The first play ends at 400 ms and the second at about 800, each followed by a restart. At
    // 1000 ms the third is under way, so the movie is still playing.
    EXPECT_EQ(state.plays, 3);
    EXPECT_TRUE(state.playing);
    EXPECT_EQ(timeKillEvent(timer), MMSYSERR_NOERROR);
    DestroyWindow(w);
}

TEST_F(VideoWindow, AMissingOrForeignMovieMakesAWindowThatPlaysNothing) {
    // One file is absent and the other is no movie. Both must still give a window, whose MCI_PLAY
    // answers an error and whose length is 0.
    for (LPCWSTR file : {L"C:\\missing.avi", L"C:\\notes.txt"}) {
        HWND w = movie(file, 0);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(SendMessageW(w, MCI_PLAY, 0, 0), 0);
        EXPECT_EQ(SendMessageW(w, MCIWNDM_GETEND, 0, 0), 0);
        DestroyWindow(w);
    }
}

TEST_F(VideoWindow, ThePlayBarShowsUnlessLeftOut) {
    HWND plain = movie(L"C:\\movie.avi", MCIWNDF_NOPLAYBAR);
    HWND withBar = movie(L"C:\\movie.avi", 0);
    RECT a{}, b{};
    GetClientRect(plain, &a);
    GetClientRect(withBar, &b);
    EXPECT_EQ(a.right, b.right);
    // The bar adds its height below the picture and leaves the width alone.
    EXPECT_GT(b.bottom, a.bottom);
    LONG width = 0, height = 0;
    std::vector<uint32_t> before, after;
    ASSERT_TRUE(platform::testing::windowPixels(parent_, width, height, before));
    SendMessageW(withBar, MCI_PLAY, 0, 0);
    // 200 ms is frame 5 of 10, far enough to move the mark visibly.
    platform::clock::advance(200);
    // Marks the window for painting, so the second capture draws the bar at its new position.
    InvalidateRect(withBar, nullptr, TRUE);
    ASSERT_TRUE(platform::testing::windowPixels(parent_, width, height, after));
    EXPECT_NE(before, after);  // the position's mark moved
}

}  // namespace
