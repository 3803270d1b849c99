// The configuration list's rows as tree nodes: each row under the node of its path.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/TreeViewComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/SimpleAccessor.h"

class TreeViewAccessor : public SimpleAccessor {
  public:
    explicit TreeViewAccessor(std::shared_ptr<TreeViewComponent> tree) : tree_(std::move(tree)) {}

    void begin() override {
        if (tree_)
            tree_->clearItems();
    }
    void addItem(const std::wstring& path, const std::wstring& key,
                 const std::wstring& text) override {
        if (tree_)
            tree_->addNode(path, key, text);
    }

  private:
    std::shared_ptr<TreeViewComponent> tree_;
};
