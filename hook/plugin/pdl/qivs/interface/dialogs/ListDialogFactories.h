// The description agents of a list dialog's own controls: the entry name list (a combo box
// whose picks go through the name-list coordinator) and the Add, Update and Delete push
// buttons, whose clicks run their coordinator. Each reads the dialog's store from the item's
// parameters; an item without its store or screen context builds nothing.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandInvoker.h"
#include "hook/plugin/pdl/qivs/interface/EntryStore.h"
#include "hook/plugin/pdl/qivs/interface/dialogs/EntryCoordinators.h"

// The store item of the dialog; empty when the parameters give none of that type.
std::shared_ptr<EntryStore> storeOf(const std::shared_ptr<DI::Set::Hash>& params,
                                    const ListDialogKind& kind);

class NameListAgentBase : public GuiAgentFactory {
  public:
    void link(const std::shared_ptr<DI::Set::Hash>&) override {}

  protected:
    // Always 22 high; the item's own balloon is never attached to the box.
    void buildList(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params,
                   const ListDialogKind& kind);
};

template <const ListDialogKind& Kind>
class NameListAgentFactory final : public NameListAgentBase {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
        return createAgent<NameListAgentFactory>(
            "Bad Allocation in ComboBoxAgentFactory::createComponent", name, params);
    }
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override {
        buildList(name, params, Kind);
    }
};

// A push button whose click runs the coordinator first, then the item's actions; it never
// shows a balloon.
template <class EntryCoordinatorType>
class EntryButtonAgentFactory final : public ButtonAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
        return createAgent<EntryButtonAgentFactory>(
            "Bad Allocation in PureButtonAgentFactory::createComponent", name, params,
            [](EntryButtonAgentFactory& agent) { agent.setBalloonMode(NoBalloon); });
    }
    bool buildButton(const std::wstring& name,
                     const std::shared_ptr<DI::Set::Hash>& params) override {
        const std::shared_ptr<ScreenContext> context = contextOf(params);
        const std::shared_ptr<EntryStore> store = storeOf(params, EntryCoordinatorType::kind);
        if (!context || !store)
            return false;
        const std::shared_ptr<Application> model = context->getApplication();
        auto coordinator = hold(
            EntryCoordinatorType::create(name, model, context->window, context->metaData, store));
        if (!coordinator)
            return false;
        const std::shared_ptr<Command> click =
            hold(makeMemberCommand(coordinator, &EntryCoordinatorType::execute));
        command = hold(CommandInvoker::create(name, model, click));
        balloonMode = NoBalloon;
        return command != nullptr;
    }
};

template <const ListDialogKind& Kind>
using AddButtonAgentFactory = EntryButtonAgentFactory<ListCoordinator<EntryAddCoordinator, Kind>>;
template <const ListDialogKind& Kind>
using UpdateButtonAgentFactory =
    EntryButtonAgentFactory<ListCoordinator<EntryUpdateCoordinator, Kind>>;
template <const ListDialogKind& Kind>
using DeleteButtonAgentFactory =
    EntryButtonAgentFactory<ListCoordinator<EntryDeleteCoordinator, Kind>>;
