/*
 * Builds the module state on first use, fills it at attach and destroys the lock at detach, with
 * isEnabled guarding both the lock's setup and its destruction.
 */
#include "hook/plugin/pdl/qivs/interface/PluginModule.h"

#include "common/foundation/StructuredException.h"

PluginModule& PluginModule::instance() {
    static PluginModule module;
    return module;
}

void PluginModule::attach(HINSTANCE instance) {
    handle_ = instance;
    DisableThreadLibraryCalls(instance);
    StructuredException::installTranslator();
    if (!lock_.isEnabled())
        lock_.initialize();
    lockSet_ = true;
}

void PluginModule::detach() {
    if (lock_.isEnabled())
        lock_.destroy();
}
