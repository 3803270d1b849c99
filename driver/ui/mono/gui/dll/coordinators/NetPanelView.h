// Opens the printer's embedded web page in the user's browser, from the address the device
// reported in the feature "npvportname".
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class NetPanelView : public Coordinator {
  public:
    static std::shared_ptr<NetPanelView> create(const std::wstring& name,
                                                const std::shared_ptr<Application>& model);

    void onModelUpdate() override {}
    void execute() override;
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"NetPanelView"; }

    // The page of an address: a host name or IPv4 address as it is, an IPv6 literal in
    // brackets; empty for anything that is no plain address.
    static std::wstring pageOf(const std::wstring& address);

  private:
    using Coordinator::Coordinator;
};
