// The graphics module's process entry point.
#include "common/foundation/ModuleEntry.h"
#include "driver/gr/mono/qivs/pre/GraphicsModule.h"

QIVS_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    return moduleEntry<GraphicsModule>(instance, reason);
}
