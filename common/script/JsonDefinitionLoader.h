// The reader of JSON layout descriptions (".dij"): one object per item with "type", "name",
// "params" (an object of values) and "modules" (an array of child items). Files come from the
// storage's read-only layer, the driver archive's document merged with the extensions'
// overlays.
#pragma once

#include <json/value.h>

#include <memory>
#include <string>

#include "common/script/DefinitionLoader.h"

class DIContainer;
class LocalStorage;

class JsonDefinitionLoader : public DefinitionLoader {
  public:
    explicit JsonDefinitionLoader(std::shared_ptr<LocalStorage> storage)
        : storage_(std::move(storage)) {}

    // A syntax error shows the "JSON Syntax Error" box naming the layout, and fails.
    bool loadText(const std::shared_ptr<DIContainer>& target, const std::wstring& name,
                  const std::string& text) override;
    // A missing or broken file fails (the read-only layer reports a broken one).
    bool loadFile(const std::shared_ptr<DIContainer>& target, const std::wstring& folder,
                  const std::wstring& name) override;
    std::wstring extension() const override { return L"dij"; }

  private:
    // Fills the target from the document and forgets it; false when the walk broke off.
    bool walk(const std::shared_ptr<DIContainer>& target, const std::wstring& name,
              const Json::Value& document);
    void readItem(const Json::Value& item, bool root, int depth);
    void readValue(const Json::Value& value, const std::wstring& name, int depth);
    void readMembers(const Json::Value& object, int depth);

    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<DIContainer> target_;
    std::wstring name_;
};
