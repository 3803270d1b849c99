// "msvfw32.dll": the MCI video window. It opens the movie's AVI header (frame time, frame
// count, picture size), plays on the platform clock (the position is the frames that time
// has shown since play began), and draws a frame where the movie would be and, unless
// MCIWNDF_NOPLAYBAR, a play bar with the position.
#include <algorithm>
#include <cstring>

#include <vfw.h>
#include <windows.h>

#include "platform/core/clock.h"
#include "platform/module/module.h"
#include "platform/testing/Video.h"
#include "platform/window/Window.h"

namespace platform::window {

namespace {

// Keeps one MovieState per window and works out from it what the window answers and draws.
// MCIWndCreateW reads the file's header before the window exists, because the header gives the
// size, and then stores the result in the new window's state. After that movieProc changes the
// state as messages arrive. No timer advances the movie: positionOf derives the frame from the
// clock when it is asked, and that same call notices the end and clears playing. movieWindowState
// copies the state out for tests.
constexpr LONG kPlayBarHeight = 26;
constexpr LRESULT kNotOpen = 257;  // MCIERR_INVALID_DEVICE_ID

// While playing is set, the position follows from startFrame and startTicks; once it is clear,
// position holds the frame. open implies a non-zero microsecondsPerFrame, which positionOf divides
// by.
struct MovieState : ControlState {
    std::wstring file;
    bool open = false;
    DWORD microsecondsPerFrame = 0;
    LONG frames = 0;
    LONG width = 0, height = 0;
    bool playing = false;
    LONG startFrame = 0;
    uint64_t startTicks = 0;
    LONG position = 0;  // while stopped
    LONG zoom = 100;
    RECT dest{};
    int plays = 0;
};

// The bytes are little-endian. Each is widened to DWORD before its shift, so a top byte of 0x80 or
// more cannot run into the sign bit of an int.
DWORD dwordAt(const BYTE* bytes) {
    return DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
}

// The main AVI header at its place after "RIFF" size "AVI " "LIST" size "hdrl" "avih" size.
bool readAviHeader(const std::wstring& file, MovieState& s) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // The 32 bytes before the avih data plus the 56 of the data itself; a file shorter than these
    // 88 bytes fails the check on got.
    BYTE bytes[88] = {};
    DWORD got = 0;
    const bool read = ReadFile(h, bytes, sizeof(bytes), &got, nullptr) && got == sizeof(bytes);
    CloseHandle(h);
    if (!read || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "AVI LIST", 8) != 0 ||
        std::memcmp(bytes + 20, "hdrlavih", 8) != 0 || dwordAt(bytes + 28) < 56)
        return false;
    const BYTE* avih = bytes + 32;
    s.microsecondsPerFrame = dwordAt(avih);
    // The clamps keep the values non-negative as LONGs: a count of 0xFFFFFFFF would otherwise
    // become -1.
    s.frames = LONG(std::min<DWORD>(dwordAt(avih + 16), 0x7FFFFFFF));
    s.width = LONG(std::min<DWORD>(dwordAt(avih + 32), 0x7FFF));
    s.height = LONG(std::min<DWORD>(dwordAt(avih + 36), 0x7FFF));
    // A frame time of zero counts as a failed open, since positionOf would divide by it.
    return s.microsecondsPerFrame != 0;
}

// Not a plain getter: the first call after the last frame's time has passed also stops the movie.
LONG positionOf(MovieState& s) {
    if (!s.playing)
        return s.position;
    const uint64_t elapsed = clock::ticks() - s.startTicks;
    // Ticks count as milliseconds here, so 1000 ticks at 40000 microseconds a frame give 1000 *
    // 1000 / 40000 = 25 frames.
    const uint64_t shown = elapsed * 1000 / s.microsecondsPerFrame;
    // The sum is made and capped in 64 bits, so a long wait cannot overflow the LONG.
    const LONG frame = LONG(std::min<uint64_t>(uint64_t(s.startFrame) + shown, uint64_t(s.frames)));
    if (frame >= s.frames) {
        s.playing = false;  // stopped at the end
        s.position = s.frames;
    }
    return frame;
}

void play(HWND h, MovieState& s) {
    // Read before the start point is replaced: a play sent to a running movie goes on from the
    // current frame, and one that has run out is first brought to its end.
    LONG from = positionOf(s);
    if (from >= s.frames)
        from = 0;  // at the end, play starts over
    s.playing = true;
    s.startFrame = from;
    s.startTicks = clock::ticks();
    ++s.plays;
    InvalidateRect(h, nullptr, TRUE);
}

void closeMovie(HWND h, MovieState& s) {
    // Resets zoom, destination and play count along with the movie; the window itself stays, and a
    // later MCI_PLAY gets kNotOpen.
    s = MovieState{};
    InvalidateRect(h, nullptr, TRUE);
}

void paintMovie(HWND h, HDC hdc) {
    MovieState& s = stateOf<MovieState>(h);
    RECT client = clientRectOf(h);
    const bool bar = !(styleOf(h) & MCIWNDF_NOPLAYBAR);
    RECT movie = client;
    // In a window lower than the bar the movie's rectangle becomes empty instead of turning upside
    // down.
    if (bar)
        movie.bottom = std::max(movie.top, movie.bottom - kPlayBarHeight);
    fillColor(hdc, movie, s.open ? RGB(0x20, 0x20, 0x20) : sysColor(COLOR_BTNFACE));
    frameColor(hdc, movie, sysColor(COLOR_WINDOWFRAME));
    if (!bar)
        return;
    RECT strip{client.left, movie.bottom, client.right, client.bottom};
    fillColor(hdc, strip, sysColor(COLOR_BTNFACE));
    drawEdge3d(hdc, strip, false);
    // The play button and the track with the position's mark.
    RECT button{strip.left + 4, strip.top + 4, strip.left + 22, strip.bottom - 4};
    drawEdge3d(hdc, button, s.playing);
    RECT track{button.right + 6, strip.top + 11, strip.right - 6, strip.top + 15};
    drawEdge3d(hdc, track, true);
    if (s.frames > 0 && track.right > track.left) {
        // MulDiv multiplies in 64 bits, so large frame counts do not overflow. On a track 200
        // wide, frame 50 of 100 puts the mark 100 to the right of its start.
        const LONG x = track.left + MulDiv(track.right - track.left, positionOf(s), s.frames);
        fillColor(hdc, RECT{x - 2, strip.top + 6, x + 3, strip.bottom - 6},
                  sysColor(COLOR_BTNSHADOW));
    }
}

LRESULT CALLBACK movieProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    MovieState& s = stateOf<MovieState>(h);
    switch (message) {
        case MCI_PLAY:
            if (!s.open)
                return kNotOpen;
            play(h, s);
            return 0;
        case MCI_CLOSE:
            closeMovie(h, s);
            return 0;
        case MCIWNDM_GETPOSITIONW:
        case MCIWNDM_GETPOSITIONA:
            return s.open ? positionOf(s) : 0;
        case MCIWNDM_GETEND:
            return s.frames;
        case MCIWNDM_SETZOOM:
            // Only stored for MCIWNDM_GETZOOM and the tests; neither painting nor the window's
            // size uses it.
            s.zoom = LONG(lParam);
            return 0;
        case MCIWNDM_GETZOOM:
            return s.zoom;
        case MCIWNDM_PUT_DEST:
            if (!lParam)
                return kNotOpen;
            s.dest = *reinterpret_cast<const RECT*>(lParam);
            return 0;
        case MCIWNDM_GET_DEST:
            if (lParam)
                *reinterpret_cast<RECT*>(lParam) = s.dest;
            return 0;
        case WM_CLOSE:
            DestroyWindow(h);
            return 0;
        case WM_ERASEBKGND:
            // paintMovie covers the whole client area, so erasing first would only add flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(h, &ps);
            paintMovie(h, hdc);
            EndPaint(h, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(h, message, wParam, lParam);
    }
}

// Must stay above g_movieClass: objects in one source file are initialised in order, and the
// registrar's constructor uses this one.
const WindowClass kMovieClass{MCIWND_WINDOW_CLASS, movieProc, 0};

struct MovieClassRegistrar {
    MovieClassRegistrar() { registerBuiltInClass(kMovieClass); }
} g_movieClass;

// The window's size: the movie's picture (zoomed 100 %) and the play bar.
SIZE windowSizeFor(const MovieState& s, DWORD style) {
    const LONG bar = (style & MCIWNDF_NOPLAYBAR) ? 0 : kPlayBarHeight;
    // The minimums also serve a window without a movie, which comes out 160 by 42 with the bar; a
    // 320 by 240 movie gives 320 by 266.
    return SIZE{std::max<LONG>(s.width, 160), std::max<LONG>(s.height, 16) + bar};
}

}  // namespace

}  // namespace platform::window

namespace platform::testing {

bool movieWindowState(HWND window, MovieWindowState& out) {
    if (!window::isClass(window, MCIWND_WINDOW_CLASS))
        return false;
    window::MovieState& s = window::stateOf<window::MovieState>(window);
    out.file = s.file;
    out.open = s.open;
    // positionOf may clear s.playing, so the frame is compared as well: a movie that has just run
    // out is reported as stopped.
    out.playing = s.playing && window::positionOf(s) < s.frames;
    out.plays = s.plays;
    out.zoom = s.zoom;
    out.dest = s.dest;
    return true;
}

}  // namespace platform::testing

using namespace platform::window;

extern "C" HWND MCIWndCreateW(HWND parent, HINSTANCE instance, DWORD style, LPCWSTR file) {
    MovieState opened;
    if (file) {
        opened.file = file;
        // A file that cannot be read does not fail the call: the window is still created, with
        // open false.
        opened.open = readAviHeader(file, opened);
    }
    const SIZE size = windowSizeFor(opened, style);
    HWND h = CreateWindowExW(0, MCIWND_WINDOW_CLASS, L"", style, 0, 0, size.cx, size.cy, parent,
                             nullptr, instance, nullptr);
    if (!h)
        return nullptr;
    // The state belongs to the window, so it can be filled only now; messages handled during
    // creation saw the default state, hence the repaint that follows.
    stateOf<MovieState>(h) = opened;
    InvalidateRect(h, nullptr, TRUE);
    return h;
}

namespace {

platform::SystemModuleRegistrar g_msvfw32(L"msvfw32.dll",
                                          {{"MCIWndCreateW",
                                            reinterpret_cast<void*>(&MCIWndCreateW)}});

}  // namespace
