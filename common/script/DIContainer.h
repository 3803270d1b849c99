// The component container: a layout description read into items (a name, a type, parameters,
// nested items under "@children"), objects registered under names, and the build that creates
// every item of a registered type through its factory, resolves the function values and links
// the agents. Loaders call the loading operations in document order; each operation acts only
// in the states it names and does nothing otherwise.
//
// Every operation keeps what raised inside it to itself, except an allocation failure. One
// thread uses a container; nothing locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/script/AgentFactory.h"
#include "common/script/ComponentRegistry.h"
#include "common/script/DISet.h"
#include "common/script/DIValue.h"

namespace DI {

// One description item, shared by the container, its parent's "@children" and every reference
// to its name. Its value is the component its agent built (made on first read).
class ComponentItem : public Value {
  public:
    explicit ComponentItem(std::wstring name) : name_(std::move(name)), typeName_(undefinedType) {}

    // Empty without a factory, and while the item's own agent is being made: a reference to
    // itself read during its creation.
    std::shared_ptr<void> getValue() override;
    std::wstring getTypeName() const override { return typeName_; }
    const std::wstring& getName() const { return name_; }

    // Only the first type that comes with a factory is taken.
    void setType(const std::wstring& typeName, const ComponentFactory& factory);
    // The first value of a name stays.
    void addParameter(const std::wstring& name, const std::shared_ptr<Value>& value);
    std::shared_ptr<Value> getParameter(const std::wstring& name) const;
    const std::shared_ptr<Set::Hash>& params() const { return params_; }

    // Makes the agent unless there is one (or no factory).
    void create();
    // The agent's link step.
    void connect();
    void releaseAgent() { agent_.reset(); }
    // Drops the parameters, the agent and the factory.
    void clear();

  private:
    std::wstring name_;
    std::wstring typeName_;
    std::shared_ptr<Set::Hash> params_;
    std::shared_ptr<AgentFactory> agent_;
    ComponentFactory factory_;
    bool creating_ = false;
};

// An object registered with the container under a name.
struct InstanceItem {
    std::wstring name;
    std::wstring typeName;
    std::shared_ptr<void> object;
};

class InstanceValue : public Value {
  public:
    InstanceValue(std::shared_ptr<void> object, std::wstring typeName)
        : object_(std::move(object)), typeName_(std::move(typeName)) {}

    // A std::shared_ptr<void> holding the object: readers take the object out of it.
    std::shared_ptr<void> getValue() override {
        return std::make_shared<std::shared_ptr<void>>(object_);
    }
    std::wstring getTypeName() const override { return typeName_; }
    virtual void set(const std::shared_ptr<void>& object) { object_ = object; }
    const std::shared_ptr<void>& object() const { return object_; }

  private:
    std::shared_ptr<void> object_;
    std::wstring typeName_;
};

}  // namespace DI

class DIContainer {
  public:
    enum State : int32_t { Empty = 0, Loading = 1, SetOpen = 2, Loaded = 3 };

    // The registry may be empty: then no type has a factory and no command a handler.
    explicit DIContainer(std::shared_ptr<ComponentRegistry> registry);
    virtual ~DIContainer();
    DIContainer(const DIContainer&) = delete;
    DIContainer& operator=(const DIContainer&) = delete;

    // Loading.
    void beginDocument();
    void beginRootItem(const std::wstring& name, const std::wstring& type);
    void endRootItem();
    void beginItem(const std::wstring& name, const std::wstring& type);
    void endItem();
    // "DI::Set::Hash" or "DI::Set::Array"; a set parameter of that name is reopened instead.
    void beginSet(const std::wstring& setType, const std::wstring& name);
    void endSet();
    void addReference(const DI::ComponentItem& reference, const std::wstring& name);
    void addFunction(const DI::Function& function, const std::wstring& name);
    void addInteger(const DI::Integer& value, const std::wstring& name);
    void addString(const DI::String& value, const std::wstring& name);
    void addBoolean(const DI::Boolean& value, const std::wstring& name);

    // Building.
    void addInstance(const DI::InstanceItem& instance);
    void startBuild();
    void finishBuild();
    // The component of the item of that name, else the object registered under it; empty
    // before the description is loaded.
    std::shared_ptr<void> findObject(const std::wstring& name);
    // (name, type) of the items of the three edit-box feature types, in item order.
    std::vector<std::pair<std::wstring, std::wstring>> getEditBoxFeatures() const;

    State state() const { return state_; }
    // In the order each was first named: pre-order as met, a referenced item at its first
    // reference, the root last.
    const std::vector<std::shared_ptr<DI::ComponentItem>>& namedItems() const {
        return namedItems_;
    }

  private:
    struct Frame {
        std::shared_ptr<DI::ComponentItem> item;
        std::shared_ptr<DI::Set::Array> children;
    };

    std::shared_ptr<DI::ComponentItem> findNamedItem(const std::wstring& name) const;
    std::shared_ptr<DI::ComponentItem> newNamedItem(const std::wstring& name);
    void pushFrame(const std::shared_ptr<DI::ComponentItem>& item);
    void endFrame();
    std::shared_ptr<DI::Value> reopenedSet(const std::wstring& name) const;
    // Attaches the value to the current item or set; false when nothing is open to take it.
    bool attach(const std::shared_ptr<DI::Value>& value, const std::wstring& name);
    template <class T>
    void addCopy(const T& value, const std::wstring& name);
    void resolveFunctions();

    std::vector<Frame> frames_;
    std::vector<std::shared_ptr<DI::Set>> sets_;
    std::vector<std::shared_ptr<DI::ComponentItem>> namedItems_;
    std::vector<std::shared_ptr<DI::Function>> functions_;
    std::map<std::wstring, std::shared_ptr<DI::InstanceValue>> instances_;
    std::vector<std::shared_ptr<DI::Value>> allValues_;
    State state_ = Empty;
    std::shared_ptr<ComponentRegistry> registry_;
};
