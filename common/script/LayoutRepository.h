// The layouts of one folder of the driver's storage ("gui/layout" for a property sheet): a
// layout is found by name, read by the loader of the first extension (in ascending order) whose
// file exists, and cached. The repository also owns the component registry that all its
// containers share.
//
// Used by the property sheet's thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/script/AgentFactory.h"
#include "common/script/ComponentRegistry.h"
#include "common/script/DefinitionLoader.h"

class DIContainer;
class LocalStorage;

// (name, type name) pairs of a layout's items.
class ComponentList {
  public:
    virtual ~ComponentList() = default;
    std::vector<std::pair<std::wstring, std::wstring>> items;
};

class Layout {
  public:
    explicit Layout(std::shared_ptr<DIContainer> container) : container_(std::move(container)) {}
    virtual ~Layout() = default;

    // The root component is found by the layout's own name.
    std::shared_ptr<void> getComponent(const std::wstring& name) const;
    ComponentList getEditBoxFeatures() const;
    const std::shared_ptr<DIContainer>& getContainer() const { return container_; }

  private:
    std::shared_ptr<DIContainer> container_;
};

class LayoutRepository {
  public:
    LayoutRepository(std::shared_ptr<LocalStorage> storage, std::wstring folder);
    virtual ~LayoutRepository() = default;
    LayoutRepository(const LayoutRepository&) = delete;
    LayoutRepository& operator=(const LayoutRepository&) = delete;

    // An extension keeps its first loader; the JSON loader comes first of all.
    void addLoader(const std::shared_ptr<DefinitionLoader>& loader);
    void registerFactory(const std::wstring& typeName, const ComponentFactory& factory);
    void registerCommand(const std::wstring& typePattern, const std::wstring& commandName,
                         const std::shared_ptr<CommandHandler>& handler);
    // Empty before the first registration.
    const std::shared_ptr<ComponentRegistry>& getRegistry() const { return registry_; }

    // The cached layout, or one read now; null when no file exists or its loader refused it.
    // The caller builds it.
    std::shared_ptr<Layout> load(const std::wstring& name);
    // The same from a text, read by the loader of exactly that extension (empty: JSON); a
    // cached name answers the cached layout and the text is not read.
    std::shared_ptr<Layout> loadFromText(const std::wstring& name, const std::string& text,
                                         const std::wstring& extension);
    void remove(const std::wstring& name) { cache_.erase(name); }

  private:
    void ensureDefaultLoader();
    std::shared_ptr<Layout> cached(const std::wstring& name) const;
    std::shared_ptr<Layout> keep(const std::wstring& name,
                                 const std::shared_ptr<DIContainer>& container);

    std::shared_ptr<ComponentRegistry> registry_;
    std::map<std::wstring, std::shared_ptr<Layout>> cache_;
    std::shared_ptr<LocalStorage> storage_;
    std::map<std::wstring, std::shared_ptr<DefinitionLoader>> loaders_;
    std::wstring folder_;
};
