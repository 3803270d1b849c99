// Installs the sample driver on the stand-in machine the way its installer does: the
// capability database module with the sample model archive beside it, then a printer of the
// sample model, through the spooler's own calls.
#pragma once

#include <string>

namespace cdblist {

inline const std::wstring kSampleDriver = L"QIVS 4536 PCL";
inline const std::wstring kSampleModel = L"QIVS 4536";

// The module is given by its Linux path. False (with the spooler's last error) on failure.
bool installSamplePrinter(const std::wstring& printerName, const std::string& modulePath);

// The installed module's path, in the printer driver folder.
std::wstring installedModulePath();

}  // namespace cdblist
