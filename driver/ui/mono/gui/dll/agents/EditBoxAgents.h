// The agents of features the user types: a text entry (masked for private features), a
// numeric entry limited by two other items, an entry typed twice, and a spin box; each in a
// labelled group with the feature's balloon icon and feature icon.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

class EditBoxComponent;
class GuiContainer;
class ScreenContext;

// What the three agents share: the labelled group and the icons after the box.
class TypedEntryAgentFactory : public GuiAgentFactory {
  public:
    void link(const std::shared_ptr<DI::Set::Hash>&) override {}

  protected:
    std::shared_ptr<GuiContainer> labelledGroup(const std::shared_ptr<DI::Set::Hash>& params,
                                                const std::wstring& name,
                                                const GeometryRecord& box);
    // The balloon shown while the group is disabled, then the feature icon.
    void addIcons(const std::shared_ptr<DI::Set::Hash>& params, const std::wstring& name,
                  const GeometryRecord& box, const std::shared_ptr<GuiContainer>& group);
    // The entry is checked before the page applies its settings.
    static void validate(const ScreenContext& context,
                         const std::shared_ptr<EditBoxComponent>& box);
};

// "Gui::EditBox::Feature" and "Gui::EditBox::Range::Feature".
class EditBoxAgentFactory : public TypedEntryAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    static std::shared_ptr<AgentFactory> createRangeComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

    // The names listed under ".private_features" of the archive's "gui/main/fixed_settings".
    static bool isPrivateFeature(const ScreenContext& context, const std::wstring& name);

    bool rangeMode = false;

  private:
    std::shared_ptr<EditBoxComponent> makeBox(const std::wstring& name,
                                              const std::shared_ptr<DI::Set::Hash>& params,
                                              const GeometryRecord& geometry,
                                              const ScreenContext& context,
                                              const std::shared_ptr<Coordinator>& coordinator);
    // The current value of the item as a limit; the fallback when the item is unknown. A value
    // that is no number is a failure.
    static int32_t limitFrom(const ScreenContext& context, const std::wstring& item,
                             int32_t fallback);
};

class ConfirmEditBoxAgentFactory : public TypedEntryAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    // The second box 40 units below the first unless "confirm" places it, with a label of its
    // own ("<name>_confirmation").
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class SpinBoxAgentFactory : public TypedEntryAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    // Always 22 units high.
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};
