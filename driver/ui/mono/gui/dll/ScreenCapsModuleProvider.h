// The script modules a screen's scripts see its settings through: "Mogu.CapsDB" over the
// screen's settings model (pending values, cached details, writes announced to the sheet, the
// driver archive's private features hidden), and "Mogu.LangDB" and "Mogu.PaperDB", which need
// only the screen's metadata and come from the script host's own provider.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "common/foundation/Utf16.h"
#include "common/script/ModuleProvider.h"

class Application;
class CapsModuleProvider;
class ScreenContext;

// What the functions of Mogu.CapsDB reach through their one upvalue.
struct ScreenModelBinding {
    std::shared_ptr<Application> model;
    std::set<std::wstring, Utf16::Less> hiddenFeatures;
};

class ScreenCapsModuleProvider : public ModuleProvider {
  public:
    // The context reference is not owned: the caller keeps it for the provider's whole life.
    static std::shared_ptr<ScreenCapsModuleProvider> create(
        const std::shared_ptr<ScreenContext>* context);
    ~ScreenCapsModuleProvider() override;

    void attach(lua_State* state) override { (void)state; }
    // The first load of Mogu.CapsDB binds the screen's model and reads the private features;
    // the other names go to the host's provider.
    bool load(lua_State* state, const std::string& name) override;
    void detach() override {}

    const ScreenModelBinding& binding() const { return binding_; }

  private:
    explicit ScreenCapsModuleProvider(const std::shared_ptr<ScreenContext>* context);
    void bindModel();

    std::shared_ptr<CapsModuleProvider> delegate_;
    ScreenModelBinding binding_;
    const std::shared_ptr<ScreenContext>* context_;
};
