#include "driver/ui/mono/ddi/interface/QueryJobAttributes.h"

#include <windows.h>

// The attribute block is not filled yet.
void QueryJobAttributes::run(PDEVMODEW, DWORD, LPBYTE) {}
