// The printer interface module's process entry point.
#include "common/foundation/ModuleEntry.h"
#include "driver/ui/mono/ddi/interface/InterfaceModule.h"

QIVS_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    return moduleEntry<InterfaceModule>(instance, reason);
}
