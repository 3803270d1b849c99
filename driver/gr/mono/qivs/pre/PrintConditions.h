// Carrying a job's print conditions over a reset inside a document: the new DEVMODE keeps
// every setting of the old one except those a page may change.
#pragma once

#include <windows.h>

// Nothing when keep is false. Raises when the settings stream cannot be rewritten.
void carryOverPrintConditions(const BYTE* oldDevmode, BYTE* newDevmode, bool keep);
