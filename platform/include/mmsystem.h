// Multimedia services: the timers of winmm and the MCI commands the video window answers.
//
// The stand-in's timers run on the platform clock, and a timer's callback runs on the thread
// that made it: when that thread runs its posted messages (its modal loops), or when the clock
// is moved on there (a test's advance, a Sleep on a fixed clock). A periodic timer fires once
// for every period that has passed. timeKillEvent never waits for a running callback.
#pragma once

#include <windef.h>

typedef UINT MMRESULT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT TIMERR_NOERROR = 0;

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;

typedef void(CALLBACK* LPTIMECALLBACK)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR dw1,
                                       DWORD_PTR dw2);

// MCI commands, as messages of an MCI window.
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;

extern "C" {
// The timer's id; 0 when the delay is 0 or above 1000000 ms, or the callback is missing.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user,
                      UINT flags);
MMRESULT timeKillEvent(UINT timerId);
}
