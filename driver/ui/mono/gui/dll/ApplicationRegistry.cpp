#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"

#include <vector>

#include "driver/ui/mono/gui/dll/Application.h"

int32_t ApplicationRegistry::add(const std::shared_ptr<Application>& model, int32_t id) {
    if (id == -1) {
        id = ids_.acquire();
        // A used-up pool leaves the model without an id.
        if (id == ids_.noId())
            return id;
    } else if (models_.count(id)) {
        return id;
    }
    models_.emplace(id, model);
    return id;
}

void ApplicationRegistry::remove(int32_t id) {
    if (models_.erase(id))
        ids_.release(id);
}

void ApplicationRegistry::broadcast(int32_t sender, bool reload) {
    // A refresh may register or remove models: the pass walks the models as they were.
    std::vector<std::pair<int32_t, std::weak_ptr<Application>>> models(models_.begin(),
                                                                       models_.end());
    for (const auto& entry : models) {
        if (entry.first == sender)
            continue;
        if (auto model = entry.second.lock())
            model->refresh(false, reload);
    }
}

void ApplicationRegistry::markAllForRefresh() {
    for (const auto& entry : models_) {
        if (auto model = entry.second.lock())
            model->setRefreshPending();
    }
}
