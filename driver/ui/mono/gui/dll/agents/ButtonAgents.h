// The push-button agents: OK, Cancel, Help, restore-defaults, dialog-opening and plain
// buttons. The shared builder makes the button, its balloon, actions and feature icon once the
// type's own step has made the command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

class Coordinator;
class Screen;
class ScreenContext;

// The order of the build is fixed here, and derived classes supply buildButton. The protected
// fields are the channel between the two: buildButton writes them, then build and its helpers read
// them.
class ButtonAgentFactory : public GuiAgentFactory {
  public:
    // Automatic shows a balloon only for an item the application knows, manual shows one without
    // asking the application, and the third shows none.
    enum BalloonMode : int32_t { AutoBalloon = 0, ManualBalloon = 1, NoBalloon = 2 };

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
    // Sets the command; false leaves the item without a button.
    virtual bool buildButton(const std::wstring& name,
                             const std::shared_ptr<DI::Set::Hash>& params) = 0;

    // Takes effect only if called before build reaches addBalloon; PureButtonAgentFactory
    // overwrites the mode from the layout.
    void setBalloonMode(int32_t mode) { balloonMode = mode; }

  protected:
    // Stays kNoId unless buildButton picks a standard id such as IDOK.
    uint16_t controlId = GuiComponent::kNoId;
    // Copied into the geometry record after buildButton has run; only the OK button changes it.
    int32_t buttonStyle = 0;
    // Must not be null when buildButton returns true. It holds a CommandInvoker or, for a button
    // with several dialogs, a CommandSwitcher, and addActions tells them apart by type name.
    std::shared_ptr<Coordinator> command;
    int32_t balloonMode = AutoBalloon;

  private:
    void addBalloon(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params,
                    const std::shared_ptr<ScreenContext>& context, const GeometryRecord& geometry,
                    const std::shared_ptr<GuiContainer>& group);
    // Needs command to be set already; a layout without actions changes nothing.
    void addActions(const std::shared_ptr<DI::Set::Hash>& params);
};

// OK, Cancel, Help and restore-defaults: a command on the screen's own operation.
class StandardButtonAgentFactory : public ButtonAgentFactory {
  protected:
    // Makes command from screenCommand; callers set their control id only after it has returned
    // true.
    bool buildStandard(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params,
                       const wchar_t* screenPattern);
    // Called from buildStandard with a screen that is not null; what it returns becomes the
    // invoker's command.
    virtual std::shared_ptr<Command> screenCommand(const std::shared_ptr<Screen>& screen) = 0;
};

// Accepts dialogs only and makes its button the default one.
class OkAgentFactory : public StandardButtonAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    bool buildButton(const std::wstring& name,
                     const std::shared_ptr<DI::Set::Hash>& params) override;

  protected:
    std::shared_ptr<Command> screenCommand(const std::shared_ptr<Screen>& screen) override;
};

class CancelAgentFactory : public StandardButtonAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    bool buildButton(const std::wstring& name,
                     const std::shared_ptr<DI::Set::Hash>& params) override;

  protected:
    std::shared_ptr<Command> screenCommand(const std::shared_ptr<Screen>& screen) override;
};

class HelpAgentFactory : public StandardButtonAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    bool buildButton(const std::wstring& name,
                     const std::shared_ptr<DI::Set::Hash>& params) override;

  protected:
    std::shared_ptr<Command> screenCommand(const std::shared_ptr<Screen>& screen) override;
};

// The only standard button that also accepts screens other than dialogs.
class RestoreDefaultsAgentFactory : public StandardButtonAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    bool buildButton(const std::wstring& name,
                     const std::shared_ptr<DI::Set::Hash>& params) override;

  protected:
    std::shared_ptr<Command> screenCommand(const std::shared_ptr<Screen>& screen) override;
};

// Opens the one dialog named in the layout, or lets a switcher choose among several by key.
class OpenDialogAgentFactory : public ButtonAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    bool buildButton(const std::wstring& name,
                     const std::shared_ptr<DI::Set::Hash>& params) override;

  private:
    // Also runs checkDialogItems, so making the command can add items to the validator.
    std::shared_ptr<Command> openCommand(const std::shared_ptr<Screen>& screen,
                                         const std::wstring& dialog,
                                         const std::shared_ptr<DI::Set::Hash>& params,
                                         const std::shared_ptr<ScreenContext>& context);
    void checkDialogItems(const std::wstring& dialog, const std::shared_ptr<DI::Set::Hash>& params,
                          const std::shared_ptr<ScreenContext>& context);
};

// The one button type whose balloon mode comes from the layout.
class PureButtonAgentFactory : public ButtonAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    bool buildButton(const std::wstring& name,
                     const std::shared_ptr<DI::Set::Hash>& params) override;
};
