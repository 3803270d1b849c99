// minizip's file functions over the Windows file calls (CreateFileW, ReadFile, WriteFile,
// SetFilePointerEx), as a Windows build of minizip has them: an archive is opened with the
// platform's sharing and fault rules, never by a Linux path. The name minizip hands on is the
// path in the ANSI code page.
#pragma once

#include <minizip/ioapi.h>

#include <vector>

zlib_filefunc64_def zipFileFunctions();

// The same reads over an archive's bytes held in memory, which must outlive every archive
// opened with them; such an archive cannot be written.
zlib_filefunc64_def memoryZipFileFunctions(const std::vector<unsigned char>* bytes);
