/*
 * Makes an edit box bound to a lowest and a highest page, and on loss of focus rewrites its text
 * through PageRangeList before running the coordinator.
 */
#include "driver/ui/mono/gui/dll/controls/RangeEditBoxComponent.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/PageRangeList.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

std::shared_ptr<RangeEditBoxComponent> RangeEditBoxComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData, int32_t lowestPage, int32_t highestPage) {
    return guardedCreate([&] {
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        auto box = makeSharedChecked(new RangeEditBoxComponent(name, geometry, id, parentWindow,
                                                               coordinator, idPool, metaData));
        box->lowestPage_ = lowestPage;
        box->highestPage_ = highestPage;
        return box;
    });
}

void RangeEditBoxComponent::onCommand(uint16_t code) {
    // The base class sees every code first, and outside the try, so its exceptions are not
    // swallowed here.
    EditBoxComponent::onCommand(code);
    try {
        std::shared_ptr<Coordinator> target = coordinator();
        // Without a coordinator, or with normalizing switched off, the text stays as typed.
        if (!normalizeOnLeave_ || code != EN_KILLFOCUS || !target)
            return;
        // Written back before execute, so a coordinator that reads the box gets the normalized
        // text.
        setText(PageRangeList::normalize(getText(), lowestPage_, highestPage_));
        target->execute();
    } catch (...) {
    }
}
