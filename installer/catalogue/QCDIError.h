// Result codes of the driver catalogue facade. The spooler operations that add a language
// monitor and a printer driver answer with the same codes. No other values are defined: a
// caller reports any other value as an unexpected code.
#pragma once

#include <windows.h>

typedef DWORD QCDIERR;

constexpr QCDIERR QCDIERR_SUCCESS = 0;
// Creating the SetupAPI binding failed or its library did not load.
constexpr QCDIERR QCDIERR_SETUPAPI_NOTLOAD = 1;
// Creating the INF reader or the candidate list builder failed.
constexpr QCDIERR QCDIERR_CREATE_CLASS = 2;
// The search folder has no short path or holds no INF file.
constexpr QCDIERR QCDIERR_SOURCEPATHNG = 3;
// A setting of an INF file or of its description file could not be read or was refused; the
// error information names the file and the key.
constexpr QCDIERR QCDIERR_READINFERR = 4;
constexpr QCDIERR QCDIERR_ADDMONITORERR = 17;
constexpr QCDIERR QCDIERR_ADDDRIVERERR = 18;
