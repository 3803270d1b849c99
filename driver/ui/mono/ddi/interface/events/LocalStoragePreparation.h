// The driver's local-storage folders: made when the driver or a printer is installed (the
// root, the driver's folder, its "_common" folder and the marker file, and for a printer its
// random folder name), and cleaned of per-printer folders that no printer uses any more.
//
// The root and driver folders allow everything to every user, since each user's printing
// writes its own printer and user folders there. "_common" holds what every user's printing
// reads and loads (caches, the plug-in repository's modules in "dlz"), so only administrators
// and the system may change it; users read and execute.
#pragma once

#include <string>
#include <vector>

#include "common/foundation/SecurityDescriptor.h"

class CriticalSectionLock;
class PrinterHandle;

namespace LocalStoragePreparation {

inline constexpr wchar_t kMarkerFile[] = L"do_not_delete_folders";
inline constexpr wchar_t kCommonFolder[] = L"_common";

std::vector<AceSpec> folderAccessList();
std::vector<AceSpec> commonFolderAccessList();
std::vector<AceSpec> markerAccessList();

// Creates the folder and its missing parents with the access list, then hides the folder.
void createHiddenFolder(const std::wstring& path, const std::vector<AceSpec>& accessList,
                        bool protectedList = false);

// Creates the driver's folders and the marker; with a printer picks a folder name no folder
// of the driver has, stores it as the printer's PrinterDirectoryName and answers it (empty
// without a printer or driver name).
std::wstring prepareDriverStorage(const std::wstring& driverName, PrinterHandle* printer,
                                  CriticalSectionLock* lock);

// Deletes the driver's per-printer folders that no printer of the driver names (or, in
// empty-folder mode, that hold no file). At most one clean-up per driver runs on the machine;
// every error ends it silently.
void deleteObsoleteLocalStorage(const std::wstring& driverName, CriticalSectionLock* lock,
                                bool onlyEmptyFolders);

// The mutex name of the clean-up: backslashes of the driver name become slashes.
std::wstring cleanupMutexName(const std::wstring& driverName);

}  // namespace LocalStoragePreparation
