/*
 * Carries out the driver's install and delete events. Installing fills the driver's storage and
 * then refreshes module copies in the system folder, each replaced only by a newer one; deleting
 * takes away the storage and the companion's copy. Newer is decided by file version where both
 * versions can be compared as numbers, otherwise by last-write time.
 */
#include "driver/ui/mono/ddi/interface/DriverEvent.h"

#include <memory>

#include <winddiui.h>

#include "common/foundation/FileVersion.h"
#include "common/foundation/FolderTree.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/SiblingModuleName.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/events/ArchiveExtraction.h"
#include "driver/ui/mono/ddi/interface/events/LocalStoragePreparation.h"

namespace {

const wchar_t* const kOlderModules[] = {L"QCPRINT.dll", L"QC00C140.dll"};

// The last-write time, or false when the file cannot be found.
bool lastWriteTime(const std::wstring& path, SYSTEMTIME& time) {
    // The times come out in UTC for both files, so they can be compared field by field without
    // regard to the time zone.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    return FileTimeToSystemTime(&data.ftLastWriteTime, &time) != FALSE;
}

}  // namespace

void DriverEvent::run(DWORD event) {
    if (event == DRIVER_EVENT_INITIALIZE)
        initialize();
    else if (event == DRIVER_EVENT_DELETE)
        remove();
}

void DriverEvent::initialize() {
    LocalStoragePreparation::prepareDriverStorage(driverName_, nullptr, lock_);
    ArchiveExtraction::extractArchiveToCommon(
        driverName_, ModuleIni::getDataFilePath(module_, DataFileKind::pluginRepository), L"dlz");
    ArchiveExtraction::extractHelpFiles(module_, driverName_,
                                        ModuleIni::getDataFilePath(module_, DataFileKind::archive));
    installLegacyModules();
}

void DriverEvent::remove() {
    // An empty name cannot identify this driver's own folder, so no tree is deleted then.
    if (!driverName_.empty())
        deleteFolderTree(LocalStorage::makeFolderPath(driverName_, L"", true));
    removeLegacyModule();
}

std::wstring DriverEvent::companionModuleName() const {
    // Only the file name is kept, because callers put either the module's directory or the system
    // directory in front of it.
    return StringUtil::splitPath(makeSiblingModuleName(module_, L"cg", L"dll")).second;
}

void DriverEvent::installLegacyModules() {
    const std::wstring companion = companionModuleName();
    // The companion beside this module is the condition for the whole step: without it the older
    // modules are not copied either.
    if (companion.empty() ||
        !StorageFileAccess::exists(SystemUtil::getModuleDirectory(module_) + companion))
        return;
    for (const wchar_t* name : kOlderModules)
        copyIfNewer(name);
    copyIfNewer(companion);
}

void DriverEvent::copyIfNewer(const std::wstring& fileName) {
    // No separator is added here, so the module directory must end with a backslash; the system
    // directory below gets one.
    const std::wstring source = SystemUtil::getModuleDirectory(module_) + fileName;
    const std::wstring target = SystemUtil::getSystemDirectory() + L"\\" + fileName;
    if (!StorageFileAccess::exists(source))
        return;
    // The versions are compared only when the target exists. An equal version leaves the target
    // alone, so repeating the install event does not copy it again.
    if (!StorageFileAccess::exists(target) || isNewerVersion(source, target))
        StorageFileAccess::copy(source, target, true);
}

void DriverEvent::removeLegacyModule() {
    const std::wstring companion = companionModuleName();
    // With an empty name the path below would be the system directory itself.
    if (companion.empty())
        return;
    const std::wstring copy = SystemUtil::getSystemDirectory() + L"\\" + companion;
    if (StorageFileAccess::exists(copy))
        StorageFileAccess::remove(copy);
}

bool DriverEvent::isNewerVersion(const std::wstring& source, const std::wstring& target) {
    std::unique_ptr<FileVersion> mine, theirs;
    try {
        mine = FileVersion::create(source);
        theirs = FileVersion::create(target);
    } catch (...) {
        // When version information cannot be read, the answer is false and copyIfNewer keeps the
        // existing target; the dates are not consulted.
        return false;
    }
    if (!mine || !theirs)
        return false;
    const std::wstring first = mine->getFileVersion();
    const std::wstring second = theirs->getFileVersion();
    if (first.empty() || second.empty())
        return isNewerFile(source, target);
    if (StringUtil::split(first, L".", false).size() !=
            StringUtil::split(second, L".", false).size() ||
        !ArchiveExtraction::isNumericVersion(first) || !ArchiveExtraction::isNumericVersion(second))
        return isNewerFile(source, target);
    return ArchiveExtraction::isNewerVersion(first, second);
}

bool DriverEvent::isNewerFile(const std::wstring& source, const std::wstring& target) {
    SYSTEMTIME mine, theirs;
    // A source without a readable time never counts as newer, even if the target has none either;
    // a readable source beats an unreadable target.
    if (!lastWriteTime(source, mine))
        return false;
    if (!lastWriteTime(target, theirs))
        return true;
    // The order runs from year to second and the first difference decides: December 2020 against
    // January 2021 ends at the year with false, although 12 is greater than 1. Milliseconds are
    // left out, so times within the same second count as equal.
    const WORD SYSTEMTIME::*fields[] = {&SYSTEMTIME::wYear,   &SYSTEMTIME::wMonth,
                                        &SYSTEMTIME::wDay,    &SYSTEMTIME::wHour,
                                        &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond};
    for (const auto field : fields) {
        if (mine.*field != theirs.*field)
            return mine.*field > theirs.*field;
    }
    return false;
}
