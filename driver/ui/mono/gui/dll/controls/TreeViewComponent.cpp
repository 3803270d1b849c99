/*
 * Wraps a common-controls tree view and addresses its nodes by path, since the control itself
 * knows only item handles. addNode looks up the parent's handle in itemsByPath_, inserts the new
 * item under it and records the new item under its own path, so a parent has to be added before
 * its children. clearItems drops the items and the handles together. Exceptions are caught within
 * each handler, so none reaches the caller.
 */
#include "driver/ui/mono/gui/dll/controls/TreeViewComponent.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Theme.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"

namespace {

// TVS_LINESATROOT gives top-level nodes lines and buttons too, and TVS_SHOWSELALWAYS keeps the
// selection visible while another control has the focus.
constexpr uint32_t kTreeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | WS_TABSTOP |
                                TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

}  // namespace

std::shared_ptr<TreeViewComponent> TreeViewComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData) {
    return guardedCreate([&] {
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        return makeSharedChecked(new TreeViewComponent(name, geometry, id, parentWindow,
                                                       std::move(coordinator), idPool, metaData));
    });
}

bool TreeViewComponent::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
    try {
        return GuiComponent::handleMessage(window, message, wParam, lParam, result);
    } catch (...) {
        return false;
    }
}

void TreeViewComponent::show() {
    try {
        GuiComponent::show();
        Theme::setExplorerTheme(window());
    } catch (...) {
    }
}

HWND TreeViewComponent::createWindow() {
    try {
        return createChildWindow(L"SysTreeView32", L"", kTreeStyle, WS_EX_NOPARENTNOTIFY);
    } catch (...) {
        return nullptr;
    }
}

void TreeViewComponent::clearItems() {
    try {
        // Deleting TVI_ROOT removes every item. The stored handles die with the items, so the map
        // and rootNode_ are emptied in the same step.
        SendMessageW(window(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        itemsByPath_.clear();
        rootNode_ = nullptr;
    } catch (...) {
    }
}

void TreeViewComponent::addNode(const std::wstring& parentPath, const std::wstring& name,
                                const std::wstring& text) {
    try {
        HTREEITEM parent = TVI_ROOT;
        if (!parentPath.empty()) {
            auto found = itemsByPath_.find(parentPath);
            // A null parent makes the control insert at the top level, as TVI_ROOT does. Such a
            // node is still recorded under the path it was given, and rootNode_ does not change.
            parent = found == itemsByPath_.end() ? nullptr : found->second;
        }
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<wchar_t*>(text.c_str());
        insert.item.cchTextMax = int(text.size());
        auto node = reinterpret_cast<HTREEITEM>(
            SendMessageW(window(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        if (!parentPath.empty()) {
            // A node can only be expanded once it has a child, so this follows the insertion.
            // Expanding may scroll the view, hence the scroll after it.
            SendMessageW(window(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
            SendMessageW(window(), TVM_SELECTITEM, TVGN_FIRSTVISIBLE,
                         reinterpret_cast<LPARAM>(rootNode_));
        } else {
            rootNode_ = node;
        }
        // With an empty parent path and the name "a" the key is "/a"; a child "b" added under "/a"
        // gets "/a/b". emplace keeps an existing entry, so when a path is added twice both items
        // show, but later children go under the first.
        itemsByPath_.emplace(parentPath + L"/" + name, node);
    } catch (...) {
    }
}
