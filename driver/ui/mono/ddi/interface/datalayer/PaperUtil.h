// Custom paper names: "custompapersize" itself, and the numbered custom papers whose names
// hold it ("custompapersize3"); the Windows form that stands for a DEVMODE paper code.
#pragma once

namespace PaperUtil {

// False for a null name.
bool isCustomPaperSize(const wchar_t* name);
bool isNumberedCustomPaperSize(const wchar_t* name);

// The name of the system's built-in form for a standard paper code (1 "Letter", 9 "A4", ...);
// null for the driver's own codes, the user-defined size and codes without a form.
const wchar_t* standardFormName(int paperSize);

}  // namespace PaperUtil
