// What every drawing pass of the printer picture is handed: the device options' current values
// and, per tray keyword, the roles in which the current settings use that tray.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

using FeatureValues = std::map<std::wstring, std::wstring>;
using TrayRoles = std::map<std::wstring, std::vector<std::wstring>>;
using ImageBytes = std::vector<uint8_t>;
