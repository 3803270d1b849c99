/*
 * Reads a layout into shared items and builds components from them. The loading calls move state_
 * from Empty or Loaded through Loading and SetOpen to Loaded, and attach uses that state to put a
 * value into the innermost open item or set. startBuild, which needs Loaded, hands the registered
 * instances to the items, resolves the functions, creates the agents and then links them;
 * finishBuild lets the agents and function targets go. allValues_ keeps the values so that the
 * destructor can empty them and break reference cycles.
 */
#include "common/script/DIContainer.h"

#include <boost/xpressive/xpressive_dynamic.hpp>

#include <new>

#include "common/foundation/StringUtil.h"
#include "common/script/SharedChecked.h"

namespace {

const wchar_t kChildren[] = L"@children";

// Runs one operation: an allocation failure goes on, anything else ends it where it stands.
template <class Body>
void guarded(Body&& body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
    }
}

// Clears a flag when the scope ends, however it ends.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& flag_;
};

}  // namespace

namespace DI {

std::shared_ptr<void> ComponentItem::getValue() {
    std::shared_ptr<void> component;
    guarded([&] {
        // With no agent yet and creating_ set, this read comes from inside the item's own factory
        // call; returning here ends the recursion.
        if (!factory_ || (!agent_ && creating_))
            return;
        create();
        if (agent_)
            component = agent_->getComponent();
    });
    return component;
}

void ComponentItem::setType(const std::wstring& typeName, const ComponentFactory& factory) {
    if (factory_ || !factory)
        return;
    typeName_ = typeName;
    factory_ = factory;
}

void ComponentItem::addParameter(const std::wstring& name, const std::shared_ptr<Value>& value) {
    guarded([&] {
        if (!params_)
            params_ = makeSharedChecked(new Set::Hash());
        params_->add(value, name);
    });
}

std::shared_ptr<Value> ComponentItem::getParameter(const std::wstring& name) const {
    return params_ ? params_->getMember(name) : nullptr;
}

void ComponentItem::create() {
    guarded([&] {
        if (!factory_ || agent_ || creating_)
            return;
        FlagScope creating(creating_);
        // params_ is null here if nothing was ever added to the item. agent_ stays null until the
        // factory returns, which is how getValue recognises a read made during creation.
        std::shared_ptr<AgentFactory> agent = factory_(name_, params_);
        agent_ = agent;
    });
}

void ComponentItem::connect() {
    guarded([&] {
        if (agent_)
            agent_->link(params_);
    });
}

void ComponentItem::clear() {
    // The factory and the agent were handed this same hash and may still hold it; emptying it
    // first breaks cycles that dropping the pointer alone would leave.
    if (params_)
        params_->clear();
    params_.reset();
    agent_.reset();
    factory_ = nullptr;
}

}  // namespace DI

DIContainer::DIContainer(std::shared_ptr<ComponentRegistry> registry)
    : registry_(std::move(registry)) {}

// Items and sets refer to each other through their parameters, a layout's items may even refer
// to themselves: every value is emptied before the lists let go of it.
DIContainer::~DIContainer() {
    for (const auto& value : allValues_) {
        if (auto* item = dynamic_cast<DI::ComponentItem*>(value.get()))
            item->clear();
        else if (auto* set = dynamic_cast<DI::Set*>(value.get()))
            set->clear();
        else if (auto* function = dynamic_cast<DI::Function*>(value.get()))
            function->resolve(nullptr, nullptr);
    }
    allValues_.clear();
    namedItems_.clear();
    functions_.clear();
    instances_.clear();
    registry_.reset();
    frames_.clear();
    sets_.clear();
}

void DIContainer::beginDocument() {
    // Nothing is emptied, so loading again after Loaded adds to the items already there.
    if (state_ == Empty || state_ == Loaded)
        state_ = Loading;
}

void DIContainer::beginRootItem(const std::wstring& name, const std::wstring& type) {
    if (state_ != Empty && state_ != Loaded)
        return;
    state_ = Loading;
    guarded([&] {
        auto item = makeSharedChecked(new DI::ComponentItem(name));
        allValues_.push_back(item);
        ComponentFactory factory = registry_ ? registry_->findFactory(type) : ComponentFactory();
        // Without a factory the root gets no frame: parameters given directly to it find nothing
        // to attach to, while nested items still load as items without a parent.
        if (!factory)
            return;
        item->setType(type, factory);
        pushFrame(item);
    });
}

void DIContainer::endRootItem() {
    if (state_ != Loading)
        return;
    state_ = Loaded;
    // There is no root frame after beginDocument, or for a root without a factory; the state
    // change is then all there is to do.
    if (frames_.empty())
        return;
    guarded([&] {
        namedItems_.push_back(frames_.back().item);
        endFrame();
    });
}

void DIContainer::beginItem(const std::wstring& name, const std::wstring& type) {
    if (state_ != Loading)
        return;
    guarded([&] {
        // An earlier reference may have listed this name already; that same item now receives its
        // type, so the reference sees the full component.
        std::shared_ptr<DI::ComponentItem> item = findNamedItem(name);
        if (!item)
            item = newNamedItem(name);
        if (registry_) {
            if (ComponentFactory factory = registry_->findFactory(type))
                item->setType(type, factory);
        }
        if (!frames_.empty())
            frames_.back().children->add(item, name);
        pushFrame(item);
    });
}

void DIContainer::endItem() {
    if (state_ == Loading && !frames_.empty())
        guarded([&] { endFrame(); });
}

void DIContainer::beginSet(const std::wstring& setType, const std::wstring& name) {
    if (state_ != Loading && state_ != SetOpen)
        return;
    guarded([&] {
        std::shared_ptr<DI::Value> existing = reopenedSet(name);
        auto reopened = std::dynamic_pointer_cast<DI::Set>(existing);
        if (reopened && StringUtil::regexMatch(existing->getTypeName(), L"DI::Set.*")) {
            sets_.push_back(reopened);
            state_ = SetOpen;
            return;
        }
        std::shared_ptr<DI::Set> set;
        if (setType == L"DI::Set::Array")
            set = makeSharedChecked(new DI::Set::Array());
        else if (setType == L"DI::Set::Hash")
            set = makeSharedChecked(new DI::Set::Hash());
        else
            return;
        // attach must run before the push and the state change: it chooses its receiver from
        // state_ and sets_.back(), so a set pushed first, with SetOpen, would be added to itself.
        if (attach(set, name)) {
            sets_.push_back(set);
            allValues_.push_back(set);
        }
        // Set even if nothing took the new set; attach then refuses its members until endSet
        // returns to Loading.
        state_ = SetOpen;
    });
}

void DIContainer::endSet() {
    if (state_ != SetOpen)
        return;
    if (!sets_.empty())
        sets_.pop_back();
    // With set B inside set A, the first call pops B and stays in SetOpen; the second pops A and
    // returns to Loading.
    if (sets_.empty())
        state_ = Loading;
}

void DIContainer::addReference(const DI::ComponentItem& reference, const std::wstring& name) {
    if (state_ != Loading && state_ != SetOpen)
        return;
    guarded([&] {
        // A name not yet described gets a placeholder without a factory, which a later beginItem
        // of that name can complete.
        std::shared_ptr<DI::ComponentItem> item = findNamedItem(reference.getName());
        if (!item)
            item = newNamedItem(reference.getName());
        attach(item, name);
    });
}

void DIContainer::addFunction(const DI::Function& function, const std::wstring& name) {
    if (state_ != Loading && state_ != SetOpen)
        return;
    guarded([&] {
        auto copy = makeSharedChecked(
            new DI::Function(function.getTargetName(), function.getCommandName()));
        if (attach(copy, name)) {
            allValues_.push_back(copy);
            functions_.push_back(copy);
        }
    });
}

template <class T>
void DIContainer::addCopy(const T& value, const std::wstring& name) {
    if (state_ != Loading && state_ != SetOpen)
        return;
    guarded([&] {
        std::shared_ptr<DI::Value> copy = makeSharedChecked(new T(value));
        if (attach(copy, name))
            allValues_.push_back(copy);
    });
}

void DIContainer::addInteger(const DI::Integer& value, const std::wstring& name) {
    addCopy(value, name);
}

void DIContainer::addString(const DI::String& value, const std::wstring& name) {
    addCopy(value, name);
}

void DIContainer::addBoolean(const DI::Boolean& value, const std::wstring& name) {
    addCopy(value, name);
}

void DIContainer::addInstance(const DI::InstanceItem& instance) {
    if (state_ != Empty && state_ != Loaded)
        return;
    guarded([&] {
        auto found = instances_.find(instance.name);
        if (found != instances_.end()) {
            // Items may already hold this value as a parameter, so replacing the object inside it
            // reaches them all. The type name of the first registration stays.
            found->second->set(instance.object);
            return;
        }
        auto value = makeSharedChecked(new DI::InstanceValue(instance.object, instance.typeName));
        instances_.emplace(instance.name, value);
        allValues_.push_back(value);
        if (state_ == Loaded) {
            for (const auto& item : namedItems_)
                item->addParameter(instance.name, value);
        }
    });
}

void DIContainer::startBuild() {
    if (state_ != Loaded)
        return;
    guarded([&] {
        // Iterating a copy keeps these loops valid should namedItems_ change while factories and
        // agents run.
        const std::vector<std::shared_ptr<DI::ComponentItem>> items = namedItems_;
        for (const auto& item : items) {
            // The first value of a name stays, so a layout parameter takes precedence over an
            // instance of the same name.
            for (const auto& instance : instances_)
                item->addParameter(instance.first, instance.second);
        }
        // Must follow the instance loop, since reading a function's target can already create that
        // item, and precede the create loop, since factories may read function values.
        resolveFunctions();
        for (const auto& item : items)
            item->create();
        // Linking waits until every item has had its turn at creation, so an agent can reach the
        // components of items listed after its own.
        for (const auto& item : items)
            item->connect();
    });
}

void DIContainer::finishBuild() {
    if (state_ != Loaded)
        return;
    // The items keep their factory and parameters, so a later getValue makes a new agent.
    for (const auto& item : namedItems_)
        item->releaseAgent();
    for (const auto& function : functions_)
        function->dropTarget();
}

std::shared_ptr<void> DIContainer::findObject(const std::wstring& name) {
    std::shared_ptr<void> object;
    if (state_ != Loaded)
        return object;
    guarded([&] {
        // Items win over instances here, the reverse of resolveFunctions. Reading the item may
        // create its agent, and an item that yields no component falls through to the instances.
        if (auto item = findNamedItem(name))
            object = item->getValue();
        if (object)
            return;
        auto instance = instances_.find(name);
        if (instance != instances_.end())
            object = instance->second->object();
    });
    return object;
}

std::vector<std::pair<std::wstring, std::wstring>> DIContainer::getEditBoxFeatures() const {
    std::vector<std::pair<std::wstring, std::wstring>> features;
    guarded([&] {
        const auto pattern = boost::xpressive::wsregex::compile(L"Gui::EditBox::.*Feature");
        for (const auto& item : namedItems_) {
            const std::wstring type = item->getTypeName();
            // The whole type name must match: Gui::EditBox::AFeature does, Gui::EditBox::AFeatures
            // does not.
            if (boost::xpressive::regex_match(type, pattern))
                features.emplace_back(item->getName(), type);
        }
    });
    return features;
}

std::shared_ptr<DI::ComponentItem> DIContainer::findNamedItem(const std::wstring& name) const {
    for (const auto& item : namedItems_) {
        if (item->getName() == name)
            return item;
    }
    return nullptr;
}

std::shared_ptr<DI::ComponentItem> DIContainer::newNamedItem(const std::wstring& name) {
    auto item = makeSharedChecked(new DI::ComponentItem(name));
    namedItems_.push_back(item);
    allValues_.push_back(item);
    return item;
}

void DIContainer::pushFrame(const std::shared_ptr<DI::ComponentItem>& item) {
    auto children = makeSharedChecked(new DI::Set::Array());
    allValues_.push_back(children);
    frames_.push_back({item, children});
}

void DIContainer::endFrame() {
    // The first value of a name stays, so an item described twice keeps the children of the frame
    // that closed first.
    frames_.back().item->addParameter(kChildren, frames_.back().children);
    frames_.pop_back();
}

std::shared_ptr<DI::Value> DIContainer::reopenedSet(const std::wstring& name) const {
    if (state_ == Loading && !frames_.empty())
        return frames_.back().item->getParameter(name);
    if (state_ == SetOpen && !sets_.empty())
        return sets_.back()->getMember(name);
    return nullptr;
}

bool DIContainer::attach(const std::shared_ptr<DI::Value>& value, const std::wstring& name) {
    if (state_ == Loading && !frames_.empty()) {
        frames_.back().item->addParameter(name, value);
        return true;
    }
    if (state_ == SetOpen && !sets_.empty()) {
        sets_.back()->add(value, name);
        return true;
    }
    return false;
}

void DIContainer::resolveFunctions() {
    for (const auto& function : functions_) {
        std::shared_ptr<void> target;
        std::wstring typeName;
        auto instance = instances_.find(function->getTargetName());
        if (instance != instances_.end()) {
            target = instance->second->object();
            typeName = instance->second->getTypeName();
        } else if (auto item = findNamedItem(function->getTargetName())) {
            target = item->getValue();
            typeName = item->getTypeName();
        } else {
            // A target name that is neither an instance nor an item is skipped, and the remaining
            // functions still get their turn.
            continue;
        }
        std::shared_ptr<CommandHandler> handler;
        if (registry_)
            handler = registry_->findCommand(function->getCommandName(), typeName);
        // Target or handler may be null here; Function::getValue then answers null.
        function->resolve(target, handler);
    }
}
