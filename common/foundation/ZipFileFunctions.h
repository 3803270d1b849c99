// minizip's file functions over the Windows file calls (CreateFileW, ReadFile, WriteFile,
// SetFilePointerEx), as a Windows build of minizip has them: an archive is opened with the
// platform's sharing and fault rules, never by a Linux path. The name minizip hands on is the
// path in the ANSI code page.
#pragma once

#include <minizip/ioapi.h>

zlib_filefunc64_def zipFileFunctions();
