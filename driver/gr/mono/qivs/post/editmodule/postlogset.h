// The debug-log settings under the driver's registry key: the switch, the flag bits, the time
// switch and the log file's path.
#pragma once

#include <windows.h>

// Each given output is cleared first (the path to the empty text); path holds 260 characters.
// Always 1.
int POSTLOG_ReadSettings(DWORD* flags, DWORD* timeSwitch, char* path);
