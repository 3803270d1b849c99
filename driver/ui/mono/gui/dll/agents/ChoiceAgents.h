// The agents of one-of-many features: a check box, a combo box, a list box or a group of radio
// buttons placed by the layout, each in a group with the feature's balloon icon and optional
// feature icon, tied to the feature by a pick-one coordinator.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class GuiContainer;
class PickOneCoordinator;
class RadioButtonContainer;
class ScreenContext;
class ValueAccessor;

// What the four agents share: the group, the coordinator, the balloon and the feature icon.
class ChoiceAgentFactory : public GuiAgentFactory {
  public:
    void link(const std::shared_ptr<DI::Set::Hash>&) override {}

  protected:
    // The coordinator of the feature in the screen's model.
    std::shared_ptr<PickOneCoordinator> makeCoordinator(const std::wstring& name,
                                                        const ScreenContext& context);
    // Ties the control to the coordinator through the accessor.
    void bind(const std::shared_ptr<PickOneCoordinator>& coordinator,
              const std::shared_ptr<ValueAccessor>& accessor,
              const std::shared_ptr<GuiContainer>& group);
    // The feature icon steps the feature to its next option.
    void addFeatureIcon(const std::shared_ptr<DI::Set::Hash>& params, const std::wstring& name,
                        const std::shared_ptr<PickOneCoordinator>& coordinator,
                        const std::shared_ptr<GuiContainer>& group);
};

class CheckBoxAgentFactory : public ChoiceAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    // The box is as high as the wording of the feature's name.
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class ComboBoxAgentFactory : public ChoiceAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    // Always 22 units high; options carry icons unless the item has a feature icon.
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class ListBoxAgentFactory : public ChoiceAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class RadioButtonAgentFactory : public ChoiceAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    // A group box with a button for each option the layout places.
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

  private:
    using MemberPositions = std::map<std::wstring, GeometryRecord>;
    // The buttons' places: a member repeating the previous place (the group's corner first)
    // gets none.
    static MemberPositions memberPositions(const std::shared_ptr<DI::Set::Hash>& params,
                                           const std::wstring& name, const GeometryRecord& group,
                                           MetaDataIF* metaData);
    // One button and option balloon for each placed option of the feature, in its order.
    void addButtons(const std::shared_ptr<DI::Set::Hash>& params, const std::wstring& name,
                    const ScreenContext& context, const MemberPositions& positions,
                    const std::shared_ptr<RadioButtonContainer>& buttons,
                    const std::shared_ptr<GuiContainer>& group);
};
