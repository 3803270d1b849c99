// Expansion of files compressed in the "SZDD" format (lz32.dll): a handle opened for reading
// yields the expanded bytes of a compressed file and the plain bytes of any other; a handle
// opened for creation receives them. Handles are small non-negative numbers; errors are the
// negative LZERROR_ values.
#pragma once

#include <windef.h>

constexpr int OFS_MAXPATHNAME = 128;

typedef struct _OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT, *POFSTRUCT;

constexpr WORD OF_READ = 0x0000;
constexpr WORD OF_WRITE = 0x0001;
constexpr WORD OF_CREATE = 0x1000;

constexpr INT LZERROR_BADINHANDLE = -1;
constexpr INT LZERROR_BADOUTHANDLE = -2;
constexpr INT LZERROR_READ = -3;
constexpr INT LZERROR_WRITE = -4;
constexpr INT LZERROR_GLOBALLOC = -5;
constexpr INT LZERROR_BADVALUE = -7;
constexpr INT LZERROR_UNKNOWNALG = -8;

extern "C" {

// OF_READ opens an existing file; OF_CREATE creates (or empties) one for writing.
INT LZOpenFileA(LPSTR fileName, LPOFSTRUCT reOpenBuffer, WORD style);
// Writes the source's expanded bytes to the target; the number written or an LZERROR_ value.
LONG LZCopy(INT source, INT target);
void LZClose(INT file);
}
