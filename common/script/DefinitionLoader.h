// The readers of layout descriptions: each fills the container it is given, during the call
// only, from a file of the layout folder or from a text. What both formats share lives here: a
// string value's three meanings and the deepest nesting a description may have.
#pragma once

#include <memory>
#include <string>

class DIContainer;

class DefinitionLoader {
  public:
    virtual bool loadText(const std::shared_ptr<DIContainer>& target, const std::wstring& name,
                          const std::string& text) = 0;
    virtual bool loadFile(const std::shared_ptr<DIContainer>& target, const std::wstring& folder,
                          const std::wstring& name) = 0;
    // Without the dot: "dij", "dil".
    virtual std::wstring extension() const = 0;
    virtual ~DefinitionLoader() = default;
};

namespace definition {

// Items and sets nested deeper than the JSON reader allows add nothing, in either format.
constexpr int kMaxNesting = 1000;

// The loader's target and layout name, set for one load and emptied however it ends.
class LoadScope {
  public:
    LoadScope(std::shared_ptr<DIContainer>& target, std::wstring& name,
              const std::shared_ptr<DIContainer>& loadTarget, const std::wstring& loadName)
        : target_(target), name_(name) {
        target_ = loadTarget;
        name_ = loadName;
    }
    ~LoadScope() {
        target_.reset();
        name_.clear();
    }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

  private:
    std::shared_ptr<DIContainer>& target_;
    std::wstring& name_;
};

// "module::item" adds a reference to the item, "call::item.command" a function value (nothing
// unless the rest holds exactly one "."), any other text a DI::String.
void addText(DIContainer& target, const std::wstring& name, const std::wstring& text);

}  // namespace definition
