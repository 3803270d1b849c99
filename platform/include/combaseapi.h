// Task memory of the component object model: what one module allocates with CoTaskMemAlloc
// another frees with CoTaskMemFree. The fault point "CoTaskMemAlloc" makes an allocation fail.
#pragma once

#include <windef.h>

extern "C" {
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID memory);
}
