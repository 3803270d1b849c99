// The printer's own features (those no public DEVMODE field carries, such as pages per sheet)
// set in a DEVMODE the way an application's print dialog sets them: a PrintTicket naming each
// feature and option in the driver's device namespace, merged over the DEVMODE by the
// PrintTicket provider of the printer's interface module.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace qivsprint {

// A feature and its option by their keywords in the device namespace, without a prefix
// ("layout", "v2pagespersheet").
using DeviceFeature = std::pair<std::string, std::string>;

// The option keyword of n pages per sheet; empty when the printer offers no such layout.
std::string pagesPerSheetOption(int pages);

// A driver name as the local part of a device keyword, as the driver's ticket script makes it:
// characters other than letters, digits, "_", "-" and "." become "_", and a name that does not
// start with a letter gets a "v" before it.
std::string keywordPart(const std::string& name);

// devmode, the driver's DEVMODE, replaced by the provider's conversion of the ticket over it;
// false with the reason when the provider cannot be had or refuses the ticket. Each of the
// checked features (keywords already made) must be in the ticket of the converted DEVMODE: one
// that is not fails, naming it.
bool setDeviceFeatures(HANDLE printer, const std::vector<DeviceFeature>& features,
                       const std::vector<DeviceFeature>& checked, std::vector<BYTE>& devmode,
                       std::string& error);

// The options a DEVMODE gives the features, as the provider's ticket of it names them (keywords
// without their prefix); a feature the ticket lacks is left out.
bool readDeviceFeatures(HANDLE printer, std::vector<BYTE> devmode,
                        const std::vector<std::string>& features,
                        std::vector<DeviceFeature>& options, std::string& error);

}  // namespace qivsprint
