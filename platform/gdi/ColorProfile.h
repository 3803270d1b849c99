// The engine's sRGB destination profile (an ICC memory image).
#pragma once

#include <vector>

#include <windows.h>

namespace platform::gdi {

const std::vector<BYTE>& srgbProfile();

}  // namespace platform::gdi
