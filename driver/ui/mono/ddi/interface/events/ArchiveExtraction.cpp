/*
 * Unpacks archive entries into the driver's common local-storage folder and compares dotted
 * version texts. Both extract functions walk the archive's index, drop the names they must not
 * write, read each remaining entry through a second archive object and write it with the archive's
 * time. An entry that cannot be read or written is skipped, and an exception ends the run
 * silently, so callers learn nothing about failures. The version functions share no state with the
 * extraction.
 */
#include "driver/ui/mono/ddi/interface/events/ArchiveExtraction.h"

#include <vector>

#include "common/foundation/ArchiveFileAccess.h"
#include "common/foundation/FileVersion.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/events/LocalStoragePreparation.h"

namespace ArchiveExtraction {

namespace {

// Writes the bytes and dates the file; false when either fails.
bool writeDated(const std::wstring& path, const std::vector<unsigned char>& bytes,
                const DateTime& time) {
    // The time is set only once the write has succeeded. When only the dating fails the result is
    // false, but the written file stays.
    return StorageFileAccess::writeFile(path, bytes) && StorageFileAccess::setFileTime(path, time);
}

// The entry read from a newly opened archive.
bool readEntry(const std::wstring& archivePath, const ZipEntryPos& position,
               std::vector<unsigned char>& bytes) {
    // The position was taken from the index of another object over the same path, so it is valid
    // only while the archive file stays unchanged.
    ArchiveFileAccess archive(archivePath);
    return archive.readAt(position, bytes);
}

std::wstring fileNamePart(const std::wstring& name) {
    // Only "/" separates here; a backslash stays in the result, which is why extractHelpFiles
    // checks for one.
    const size_t slash = name.rfind(L'/');
    return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

std::wstring helpPrefix(HMODULE module) {
    return StringUtil::truncateAtAny(
        ModuleIni::getString(module, ModuleIniKeys::UICore_DllName, ModuleIniKeys::ui_scope), L".");
}

}  // namespace

bool isContainedEntryName(const std::wstring& name) {
    // A leading separator would make the path rooted, and a colon could name a drive or an
    // alternate data stream.
    if (name.empty() || name.front() == L'/' || name.front() == L'\\' ||
        name.find(L':') != std::wstring::npos)
        return false;
    // Split at both separators, because Windows accepts either in a path: "a/b\..\c" is caught
    // through its second-level piece "..", while a name such as "a..b" passes.
    for (const std::wstring& part : StringUtil::split(name, L"/", false)) {
        for (const std::wstring& piece : StringUtil::split(part, L"\\", false)) {
            if (piece == L"..")
                return false;
        }
    }
    return true;
}

void extractArchiveToCommon(const std::wstring& driverName, const std::wstring& archivePath,
                            const std::wstring& subFolder) {
    try {
        // The folder is requested before the archive path is checked, so this call is made even
        // when there is nothing to unpack.
        const std::wstring target =
            LocalStorage::makeFolderPath(driverName, LocalStoragePreparation::kCommonFolder, true) +
            subFolder + L"\\";
        if (archivePath.empty())
            return;
        ArchiveFileAccess archive(archivePath);
        const DateTime time = archive.getFileTime(L"");
        for (const auto& entry : archive.getIndex()) {
            if (!isContainedEntryName(entry.first))
                continue;
            std::vector<unsigned char> bytes;
            if (readEntry(archivePath, entry.second, bytes))
                writeDated(target + StringUtil::replaceChar(entry.first, L'/', L'\\'), bytes, time);
        }
    } catch (...) {
    }
}

void extractHelpFiles(HMODULE module, const std::wstring& driverName,
                      const std::wstring& archivePath) {
    try {
        const std::wstring target =
            LocalStorage::makeFolderPath(driverName, LocalStoragePreparation::kCommonFolder, true);
        if (archivePath.empty())
            return;
        ArchiveFileAccess archive(archivePath);
        const DateTime time = archive.getFileTime(L"");
        for (const auto& entry : archive.getIndex()) {
            const std::wstring fileName = fileNamePart(entry.first);
            // The folder part is already gone, so only the bare name needs checking. The search
            // for ".chm" is case-sensitive, matching the lower-case index names, and accepts it
            // anywhere in the name.
            if (fileName.find(L".chm") == std::wstring::npos ||
                fileName.find_first_of(L"\\:") != std::wstring::npos || fileName == L"..")
                continue;
            std::vector<unsigned char> bytes;
            if (readEntry(archivePath, entry.second, bytes))
                writeDated(target + helpPrefix(module) + L"_" + fileName, bytes, time);
        }
    } catch (...) {
    }
}

bool isNumericVersion(const std::wstring& version) {
    if (version.empty())
        return true;
    for (const std::wstring& part : StringUtil::split(version, L".", false)) {
        // A result of 0 is ambiguous between a real zero and text that is no number, so the part
        // itself decides: "5.0" passes, "5.x" does not.
        if (StringUtil::toRoundedInt(part) == 0 && part != L"0")
            return false;
    }
    return true;
}

bool isNumericVersion(const FileVersion& version) {
    return isNumericVersion(version.getFileVersion());
}

bool isNewerVersion(const std::wstring& first, const std::wstring& second) {
    if (first.empty() || second.empty())
        return false;
    const std::vector<std::wstring> mine = StringUtil::split(first, L".", false);
    const std::vector<std::wstring> theirs = StringUtil::split(second, L".", false);
    // Numbers are compared, not characters: "5.10" is newer than "5.9" because 10 > 9. "1.2.1" is
    // newer than "1.2", as the missing part counts as 0.
    for (size_t i = 0; i < mine.size(); ++i) {
        // A part the second text lacks reads as 0.
        const int32_t other = i < theirs.size() ? StringUtil::toRoundedInt(theirs[i]) : 0;
        const int32_t own = StringUtil::toRoundedInt(mine[i]);
        if (own != other)
            return own > other;
    }
    // All parts of the first text were matched. Further parts in the second cannot make the first
    // one newer, so "1.2" against "1.2.1" ends here.
    return false;
}

bool isNewerVersion(const FileVersion& first, const FileVersion& second) {
    return isNewerVersion(first.getFileVersion(), second.getFileVersion());
}

}  // namespace ArchiveExtraction
