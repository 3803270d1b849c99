// The device query command: shows the device-query dialog, has the capability database update
// the printer's options from the device and runs the commands registered under id 0 (before
// the update) and id 1 (after it). On a property page the dialog stays open until the sheet's
// apply completes or a page window goes (the sheet host's close command); without a host it
// closes as soon as the query is done.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <windows.h>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class Command;
class PropertySheetHost;
class SubDialog;

class BidiCommunicator : public Coordinator {
  public:
    // Attached to the model. An allocation failure passes on; any other failure gives an
    // empty reference.
    static std::shared_ptr<BidiCommunicator> create(const std::wstring& name,
                                                    const std::shared_ptr<Application>& model,
                                                    HWND window,
                                                    const std::shared_ptr<SubDialog>& dialog);

    void onModelUpdate() override {}
    void execute() override;
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"BidiCommunicator"; }
    // A second command under an id runs after the first; an empty one changes nothing.
    virtual void setCommand(int32_t id, const std::shared_ptr<Command>& command);
    virtual void runCommand(int32_t id);

    void setSheetHost(const std::weak_ptr<PropertySheetHost>& host) { sheetHost = host; }

  private:
    BidiCommunicator(const std::wstring& name, std::shared_ptr<Application> model, HWND window,
                     std::shared_ptr<SubDialog> dialog);
    void closeDialog();

    std::shared_ptr<SubDialog> dialog;
    std::map<int32_t, std::shared_ptr<Command>> commands;
    std::weak_ptr<PropertySheetHost> sheetHost;
};
