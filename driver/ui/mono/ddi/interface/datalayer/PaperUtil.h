// Custom paper names: "custompapersize" itself, and the numbered custom papers whose names
// hold it ("custompapersize3").
#pragma once

namespace PaperUtil {

// False for a null name.
bool isCustomPaperSize(const wchar_t* name);
bool isNumberedCustomPaperSize(const wchar_t* name);

}  // namespace PaperUtil
