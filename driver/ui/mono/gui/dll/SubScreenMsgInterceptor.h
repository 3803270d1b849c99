// A window-less component in a host screen's tree that stands for a sub-screen: it creates the
// sub-screen's windows when the host is first activated, paints the sub-screen's title bar into
// the host's window and hands the host window's messages that nothing else handled to the
// sub-screen.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class SubScreen;

class SubScreenMsgInterceptor : public GuiComponent {
  public:
    // An allocation failure passes on; any other failure answers empty.
    static std::shared_ptr<SubScreenMsgInterceptor> create(
        const std::wstring& name, HWND hostWindow, const std::shared_ptr<SubScreen>& target);
    ~SubScreenMsgInterceptor() override;

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    void paint(HDC dc) override;
    void activate() override;
    HWND createWindow() override { return nullptr; }
    std::wstring getTypeName() const override { return L"SubScreenMsgInterceptor"; }

  private:
    SubScreenMsgInterceptor(const std::wstring& name, HWND hostWindow,
                            std::shared_ptr<SubScreen> target);

    std::shared_ptr<SubScreen> target_;
    bool windowsCreated_ = false;
};
