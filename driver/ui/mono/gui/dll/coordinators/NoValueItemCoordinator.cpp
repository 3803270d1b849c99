/*
 * Creates the coordinator through its private constructor and calls registerFeature(false) on it
 * once a shared pointer owns it, before the caller receives it.
 */
#include "driver/ui/mono/gui/dll/coordinators/NoValueItemCoordinator.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"

std::shared_ptr<NoValueItemCoordinator> NoValueItemCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window) {
    return guardedCreate([&] {
        auto coordinator = makeSharedChecked(new NoValueItemCoordinator(name, model, window));
        coordinator->registerFeature(false);
        return coordinator;
    });
}
