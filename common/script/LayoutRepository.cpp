/*
 * Finds layouts by name, reads each into a container of its own and caches the successful ones.
 * load picks a loader by the file that exists and loadFromText by the given extension; both go
 * through cached first and keep last, and failures are not remembered, so the next call tries
 * again. Factories and commands should be registered before the first load, because a container
 * receives the registry pointer as it is when the container is made.
 */
#include "common/script/LayoutRepository.h"

#include <new>

#include "common/foundation/LocalStorage.h"
#include "common/script/DIContainer.h"
#include "common/script/JsonDefinitionLoader.h"
#include "common/script/SharedChecked.h"

namespace {

// Loading and registering absorb every failure but the allocation failure.
template <class Body>
auto absorbed(Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // Gives a null pointer for the loads and is a plain void expression for the registrations.
        return decltype(body())();
    }
}

}  // namespace

std::shared_ptr<void> Layout::getComponent(const std::wstring& name) const {
    return container_ ? container_->findObject(name) : nullptr;
}

ComponentList Layout::getEditBoxFeatures() const {
    ComponentList list;
    if (container_)
        list.items = container_->getEditBoxFeatures();
    return list;
}

LayoutRepository::LayoutRepository(std::shared_ptr<LocalStorage> storage, std::wstring folder)
    : storage_(std::move(storage)), folder_(std::move(folder)) {}

void LayoutRepository::addLoader(const std::shared_ptr<DefinitionLoader>& loader) {
    // Must run first: it acts only on an empty map, so a loader added before it would keep JSON
    // out.
    ensureDefaultLoader();
    if (loader)
        loaders_.emplace(loader->extension(), loader);
}

void LayoutRepository::registerFactory(const std::wstring& typeName,
                                       const ComponentFactory& factory) {
    absorbed([&] {
        // The registry is created on first use, so a layout loaded before any registration got a
        // null one.
        if (!registry_)
            registry_ = makeSharedChecked(new ComponentRegistry());
        registry_->addFactory(typeName, factory);
    });
}

void LayoutRepository::registerCommand(const std::wstring& typePattern,
                                       const std::wstring& commandName,
                                       const std::shared_ptr<CommandHandler>& handler) {
    absorbed([&] {
        if (!registry_)
            registry_ = makeSharedChecked(new ComponentRegistry());
        registry_->addCommand(typePattern, commandName, handler);
    });
}

std::shared_ptr<Layout> LayoutRepository::load(const std::wstring& name) {
    return absorbed([&]() -> std::shared_ptr<Layout> {
        ensureDefaultLoader();
        if (auto layout = cached(name))
            return layout;
        auto container = std::make_shared<DIContainer>(registry_);
        for (const auto& loader : loaders_) {
            // The empty key is the JSON alias for loadFromText and stands for no file extension.
            if (loader.first.empty())
                continue;
            if (!storage_ || !storage_->exists(folder_, name + L"." + loader.first, 0))
                continue;
            // The first existing file decides: when its loader refuses it, files with later
            // extensions are not tried.
            if (!loader.second->loadFile(container, folder_, name))
                return nullptr;
            return keep(name, container);
        }
        return nullptr;
    });
}

std::shared_ptr<Layout> LayoutRepository::loadFromText(const std::wstring& name,
                                                       const std::string& text,
                                                       const std::wstring& extension) {
    return absorbed([&]() -> std::shared_ptr<Layout> {
        ensureDefaultLoader();
        if (auto layout = cached(name))
            return layout;
        auto container = std::make_shared<DIContainer>(registry_);
        auto loader = loaders_.find(extension);
        if (loader == loaders_.end() || !loader->second->loadText(container, name, text))
            return nullptr;
        return keep(name, container);
    });
}

void LayoutRepository::ensureDefaultLoader() {
    if (!loaders_.empty())
        return;
    std::shared_ptr<DefinitionLoader> json = std::make_shared<JsonDefinitionLoader>(storage_);
    loaders_.emplace(json->extension(), json);
    // Both keys share one loader object.
    loaders_.emplace(L"", json);
}

std::shared_ptr<Layout> LayoutRepository::cached(const std::wstring& name) const {
    auto found = cache_.find(name);
    return found == cache_.end() ? nullptr : found->second;
}

std::shared_ptr<Layout> LayoutRepository::keep(const std::wstring& name,
                                               const std::shared_ptr<DIContainer>& container) {
    auto layout = std::make_shared<Layout>(container);
    // The cache and the callers share the layout, so remove drops only the cache's hold on it.
    cache_[name] = layout;
    return layout;
}
