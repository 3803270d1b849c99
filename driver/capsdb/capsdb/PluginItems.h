// Turns a hook module's features into items of the model.
#pragma once

class CapsModel;
class HookEntry;

class PluginItems {
  public:
    // False when either is missing. Every feature the module lists makes an item of its kind
    // ("pickone", "string", "range", "table"); a feature of another kind, or one whose item
    // cannot be made, makes none. A module whose entry is not initialised lists none.
    static bool build(CapsModel* model, HookEntry* entry);
};
