/*
 * Adds a coordinator to its model's observers, swallowing any exception on the way.
 */
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

#include "driver/ui/mono/gui/dll/Application.h"

void Coordinator::attach() {
    try {
        if (model_)
            model_->addObserver(self_);
    } catch (...) {
    }
}
