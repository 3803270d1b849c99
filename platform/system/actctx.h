// The calling thread's activation context as the platform's own services see it.
#pragma once

#include <windows.h>

namespace platform {

// The common-controls major version the thread's innermost active context asks for; 0 when
// none is active or its manifest names none.
DWORD activeCommonControlsMajor();

}  // namespace platform
