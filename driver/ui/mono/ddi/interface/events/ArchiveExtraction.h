// Unpacking the driver's archives into its "_common" local-storage folder when the driver is
// installed: the plug-in repository whole into a sub-folder, the compiled help files of the
// driver data archive into the folder itself. Every file carries the archive file's time.
// An entry name that would lead out of the target folder is never written.
#pragma once

#include <string>

#include <windows.h>

class FileVersion;

namespace ArchiveExtraction {

void extractArchiveToCommon(const std::wstring& driverName, const std::wstring& archivePath,
                            const std::wstring& subFolder);
// Help files are named after UICore_DllName (ui_scope) up to its first ".", "_" and the
// entry's file name: help/en/manual.chm -> uicore_manual.chm.
void extractHelpFiles(HMODULE module, const std::wstring& driverName,
                      const std::wstring& archivePath);

// Whether an index entry name ("a/b/c.dll", lower case) stays inside the folder it is written
// to: no ".." part, no drive or colon, not rooted.
bool isContainedEntryName(const std::wstring& name);

// Every "."-separated part reads as a number other than 0, or is exactly "0"; an empty text
// is numeric.
bool isNumericVersion(const std::wstring& version);
bool isNumericVersion(const FileVersion& version);
// The parts compared from the left as numbers, the first that differs decides; false for
// equal versions and when either is empty.
bool isNewerVersion(const std::wstring& first, const std::wstring& second);
bool isNewerVersion(const FileVersion& first, const FileVersion& second);

}  // namespace ArchiveExtraction
