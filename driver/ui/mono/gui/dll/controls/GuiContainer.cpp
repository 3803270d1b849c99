/*
 * Forwards activation, painting, messages, moves and searches down a tree of components, and
 * carries visibility back up. Most state changes act on the container itself first, then on its
 * children in insertion order. A container without nested containers then reports to its parent;
 * plain ancestors pass that report on unchanged, and the nearest framed one folds it into its own
 * shown or hidden state. Children have to come in through addChild, because it sets the parent
 * link on which reports and focus movement depend.
 */
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"

namespace {

bool isEmpty(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// An all-zero rectangle counts as no rectangle, so a child without geometry does not drag the left
// and top edges to 0. For example (10,10,50,30) united with (40,5,90,20) gives (10,5,90,30).
void unite(RECT& total, const RECT& r) {
    if (isEmpty(r))
        return;
    if (isEmpty(total)) {
        total = r;
        return;
    }
    total.left = std::min(total.left, r.left);
    total.top = std::min(total.top, r.top);
    total.right = std::max(total.right, r.right);
    total.bottom = std::max(total.bottom, r.bottom);
}

}  // namespace

std::shared_ptr<GuiContainer> GuiContainer::create(const std::wstring& name, HWND parentWindow) {
    try {
        return makeSharedChecked(new GuiContainer(name, GeometryRecord{}, kNoId, parentWindow,
                                                  nullptr, nullptr, Plain, L""));
    } catch (const std::bad_alloc&) {
        // Lack of memory still reaches the caller as an exception; other failures turn into an
        // empty pointer.
        throw;
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<GuiContainer> GuiContainer::createGroupBox(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    const std::shared_ptr<ControlIdPool>& idPool, MetaDataIF* metaData, int32_t kind,
    const std::wstring& caption) {
    try {
        // Checked before the pool is asked, so a rejected call uses up no id. The exception does
        // not leave the function: the last handler turns it into an empty pointer.
        if (!metaData)
            throw std::invalid_argument("metadata is NULL.");
        // Without a pool the container keeps kNoId, and createWindow then makes no window for it.
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        return makeSharedChecked(
            new GuiContainer(name, geometry, id, parentWindow, idPool, metaData, kind, caption));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return nullptr;
    }
}

GuiContainer::GuiContainer(const std::wstring& name, const GeometryRecord& geometry, uint16_t id,
                           HWND parentWindow, std::shared_ptr<ControlIdPool> idPool,
                           MetaDataIF* metaData, int32_t kind, const std::wstring& caption)
    : GuiComponent(name, geometry, id, parentWindow, {}, std::move(idPool), metaData), kind_(kind) {
    setCaption(caption);
}

template <class Step>
void GuiContainer::forEachChild(Step step) {
    try {
        for (const auto& child : children_)
            step(*child);
    } catch (...) {
    }
}

bool GuiContainer::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT& result) {
    if (GuiComponent::handleMessage(window, message, wParam, lParam, result))
        return true;
    bool handled = false;
    try {
        // The first child that handles the message ends the search, and its result is the one
        // returned. If a child throws, the later ones are not asked and the message counts as not
        // handled.
        for (const auto& child : children_)
            if ((handled = child->handleMessage(window, message, wParam, lParam, result)))
                break;
    } catch (...) {
    }
    return handled;
}

void GuiContainer::paint(HDC dc) {
    forEachChild([dc](GuiComponent& child) { child.paint(dc); });
}

void GuiContainer::restoreDefaults() {
    forEachChild([](GuiComponent& child) { child.restoreDefaults(); });
}

void GuiContainer::show() {
    setLabelText(kind_ == Label);
    GuiComponent::show();
    forEachChild([](GuiComponent& child) { child.show(); });
}

void GuiContainer::moveBy(int32_t dx, int32_t dy) {
    GuiComponent::moveBy(dx, dy);
    forEachChild([dx, dy](GuiComponent& child) { child.moveBy(dx, dy); });
}

// Nested containers report while the loop runs, so a framed container may have its own state set
// again by onChildVisibility before this method ends. The final report therefore comes after the
// children.
void GuiContainer::activate() {
    GuiComponent::activate();
    forEachChild([](GuiComponent& child) { child.activate(); });
    notifyParentVisibility(true, false, nullptr);
}

void GuiContainer::deactivate() {
    GuiComponent::deactivate();
    forEachChild([](GuiComponent& child) { child.deactivate(); });
    notifyParentVisibility(false, false, nullptr);
}

void GuiContainer::setHidden() {
    GuiComponent::setHidden();
    forEachChild([](GuiComponent& child) { child.setHidden(); });
    notifyParentVisibility(false, false, nullptr);
}

// A state change shows nothing that is not active: a group a display switch hid keeps its
// frame hidden while the coordinators inside it follow their items.
void GuiContainer::setEnabled() {
    GuiComponent::setEnabled();
    forEachChild([](GuiComponent& child) { child.setEnabled(); });
    notifyParentVisibility(isActive(), false, nullptr);
}

void GuiContainer::setDisabled(bool hide) {
    GuiComponent::setDisabled(hide);
    forEachChild([hide](GuiComponent& child) { child.setDisabled(hide); });
    // The parent hears the active state left by the calls above, whatever hide was.
    notifyParentVisibility(isActive(), false, nullptr);
}

bool GuiContainer::setFocus() {
    try {
        for (const auto& child : children_)
            if (child->setFocus())
                return true;
    } catch (...) {
    }
    return false;
}

// Looks for the next component after child that accepts the focus, and climbs when this container
// has none left. With a root holding A, a group (x, y) and B, leaving y finds nothing more in the
// group, so the root goes on behind the group with B; leaving B wraps round to A.
bool GuiContainer::focusNext(const std::shared_ptr<GuiComponent>& child) {
    try {
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it != children_.end())
            for (++it; it != children_.end(); ++it)
                if ((*it)->setFocus())
                    return true;
        if (std::shared_ptr<GuiContainer> container = parent())
            return container->focusNext(self());
        // Reached only at the root, since a container with a parent has already handed the search
        // on.
        return !children_.empty() && children_.front()->setFocus();
    } catch (...) {
        return false;
    }
}

HWND GuiContainer::createWindow() {
    if (kind_ == Plain || getId() == kNoId)
        return nullptr;
    const uint32_t common = WS_CHILD | WS_VISIBLE | WS_GROUP;
    // Any kind other than Plain and Label gets the group box frame.
    if (kind_ == Label)
        return createChildWindow(L"Static", caption(), common, WS_EX_NOPARENTNOTIFY);
    return createChildWindow(L"Button", caption(), common | BS_GROUPBOX, WS_EX_NOPARENTNOTIFY);
}

// Starts from the container's own rectangle and grows to cover children that reach beyond it. If
// its own is all zero, the first child with a rectangle supplies the starting value.
RECT GuiContainer::getRect() {
    RECT total = GuiComponent::getRect();
    forEachChild([&total](GuiComponent& child) { unite(total, child.getRect()); });
    return total;
}

// Children are searched first, depth first, so a match inside the container wins over the
// container itself.
std::shared_ptr<GuiComponent> GuiContainer::findComponent(const std::wstring& typeName,
                                                          const std::wstring& name) {
    try {
        for (const auto& child : children_)
            if (auto found = child->findComponent(typeName, name))
                return found;
    } catch (...) {
    }
    return GuiComponent::findComponent(typeName, name);
}

// The constructor gives the base class no coordinator, so only children can supply one.
std::shared_ptr<Coordinator> GuiContainer::findCoordinator(const std::wstring& typeName,
                                                           const std::wstring& name) {
    try {
        for (const auto& child : children_)
            if (auto found = child->findCoordinator(typeName, name))
                return found;
    } catch (...) {
    }
    return nullptr;
}

std::wstring GuiContainer::findNameByWindow(HWND window) {
    std::wstring found = GuiComponent::findNameByWindow(window);
    try {
        for (auto it = children_.begin(); found.empty() && it != children_.end(); ++it)
            found = (*it)->findNameByWindow(window);
    } catch (...) {
    }
    return found;
}

void GuiContainer::addMessageAction(MessageMatcher matcher,
                                    const std::shared_ptr<Command>& command) {
    forEachChild(
        [matcher, &command](GuiComponent& child) { child.addMessageAction(matcher, command); });
}

void GuiContainer::invalidateContainers() {
    invalidate(true);
    forEachChild([](GuiComponent& child) {
        // The type name stands in for a dynamic cast: the static_cast holds only as long as
        // nothing but a GuiContainer returns this name.
        if (child.getTypeName() == L"GuiContainer")
            static_cast<GuiContainer&>(child).invalidateContainers();
    });
}

void GuiContainer::addChild(const std::shared_ptr<GuiComponent>& child) {
    if (!child)
        return;
    children_.push_back(child);
    child->setParent(std::static_pointer_cast<GuiContainer>(self()));
    // From the first nested container on, this one stops reporting its own changes and leaves that
    // to the containers below it.
    if (child->getTypeName() == L"GuiContainer")
        leaf_ = false;
}

// Without force, only a leaf gets through. Force is for passing on what came from below, and an
// empty child means that this container reports for itself.
void GuiContainer::notifyParentVisibility(bool visible, bool force,
                                          const std::shared_ptr<GuiComponent>& child) {
    if (!leaf_ && !force)
        return;
    if (std::shared_ptr<GuiContainer> container = parent())
        container->onChildVisibility(child ? child : self(), visible);
}

void GuiContainer::onChildVisibility(const std::shared_ptr<GuiComponent>& child, bool visible) {
    if (kind_ == Plain) {
        // The original child is passed on, not this container. The framed ancestor thus keeps a
        // separate entry for each reporter; under one shared entry the last report would overwrite
        // the others.
        notifyParentVisibility(visible, true, child);
        return;
    }
    // The map's weak keys do not keep a child alive. With two groups inside a label both visible,
    // a false from the first leaves one true entry and the frame stays; a false from the second
    // hides the frame and sends false upwards.
    childVisibility_[child] = visible;
    bool anyVisible = false;
    for (const auto& entry : childVisibility_)
        anyVisible = anyVisible || entry.second;
    // The base versions are called by name because they change this container alone. The overrides
    // would run through the children, whose reports would lead back here.
    if (anyVisible)
        GuiComponent::activate();
    else
        GuiComponent::deactivate();
    notifyParentVisibility(anyVisible, true, nullptr);
}
