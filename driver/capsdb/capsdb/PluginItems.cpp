#include "driver/capsdb/capsdb/PluginItems.h"

bool PluginItems::build(CapsModel* model, HookEntry* entry) {
    return model != nullptr && entry != nullptr;
}
