// What a video window ("msvfw32.dll" MCIWndCreateW) was given and does, for tests.
#pragma once

#include <string>

#include <windef.h>

namespace platform::testing {

struct MovieWindowState {
    std::wstring file;  // the movie it was made with
    bool open = false;  // its AVI header was read
    bool playing = false;
    int plays = 0;  // MCI_PLAY commands that started it
    LONG zoom = 100;
    RECT dest{};
};
// False when the window is no video window.
bool movieWindowState(HWND window, MovieWindowState& out);

}  // namespace platform::testing
