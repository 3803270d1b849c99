// The maker's track-ID library as its callers see it: one export, bound by name.
#pragma once

#include <windows.h>

// The characters of one track ID, at most (no room for a NUL).
constexpr DWORD TI_TRACKID_SIZE = 20;

// TIMakeTrackID(0, buffer of *length characters, length holding TI_TRACKID_SIZE): 0 once the
// ID's characters are in the buffer (not NUL-terminated when they fill it) and their number
// in *length; any other answer means no track ID.
typedef LONG (*TIMakeTrackIDProc)(DWORD reserved, char* buffer, DWORD* length);
