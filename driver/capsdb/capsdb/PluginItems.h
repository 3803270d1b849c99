// Turns a hook module's features into items of the model.
#pragma once

class CapsModel;
class HookEntry;

class PluginItems {
  public:
    // False when either is missing. A module's features become items only once its entry is
    // initialised; until the plug-in item kinds exist none is added.
    static bool build(CapsModel* model, HookEntry* entry);
};
