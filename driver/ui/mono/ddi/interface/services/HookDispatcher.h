// The four hook dispatchers over a settings model's hook-module manager (not owned): by module
// name for the feature and dialog events, by category for the broadcast and document events.
// Exceptions of the modules' functions are not caught here.
#pragma once

#include "common/include/HookDispatcherIF.h"

class HookModuleManager;

class HookDispatcher {
  public:
    HookDispatcher() = delete;

    // Each is null when the manager is null.
    static FeatureHookIF* createFeatureHook(HookModuleManager* manager);
    static DialogHookIF* createDialogHook(HookModuleManager* manager);
    static BroadcastHookIF* createBroadcastHook(HookModuleManager* manager);
    static UiEventHookIF* createUiEventHook(HookModuleManager* manager);
};
