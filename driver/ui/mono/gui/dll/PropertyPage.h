// A screen shown as one page of the document or device property sheet. Its window comes from
// the resource module's template named like the sheet's scope ("documentproperties" or
// "deviceproperties"); its dialog procedure attaches that window to the page and turns the
// sheet's notifications into the screen's operations: activation (a device page is read-only
// for a user who cannot write the printer's data), leaving the page (an invalid entry keeps the
// user on it), apply, cancel and help. Apply and cancel are counted by the sheet host.
//
// A page whose host has gone still works as a screen: it uses the document template, is not
// counted and takes no part in the sheet's apply.
#pragma once

#include <memory>
#include <string>

#include <prsht.h>
#include <windows.h>

#include "driver/ui/mono/gui/dll/Screen.h"

class PropertySheetHost;

class PropertyPage : public Screen {
  public:
    PropertyPage(std::wstring name, const ScreenEnvironment& environment, HMODULE resourceModule,
                 const std::weak_ptr<PropertySheetHost>& sheetHost);
    ~PropertyPage() override;

    bool usesTabTexture() override { return true; }
    // Registers the page with its host, which counts it.
    void build(HWND window) override;
    // Lowers the host's count for a page it counted.
    void teardown() override;
    std::wstring getTypeName() const override { return L"PropertyPage"; }
    // The sheet's notifications (WM_NOTIFY with a PSN_* code); other codes go to the
    // components.
    bool handleOwnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT& result) override;
    // With valid entries, the sheet's own OK; false otherwise.
    bool ok() override;
    void cancel() override;

    // Made once, inside the given activation context; null when it cannot be made.
    virtual HPROPSHEETPAGE createPage(HANDLE activationContext);
    virtual void onSetActive();
    // False keeps the sheet on the page (2 in DWLP_MSGRESULT).
    virtual bool onKillActive();
    virtual void onApply();
    virtual void onReset();

    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    const std::weak_ptr<PropertySheetHost>& getSheetHost() const { return sheetHost; }

  private:
    std::wstring pageTitle() const;
    std::wstring templateName() const;
    static void attachWindow(HWND window, LPARAM record);

    std::weak_ptr<PropertySheetHost> sheetHost;
    HMODULE resourceModule;
    HPROPSHEETPAGE pageHandle = nullptr;
    // Whether the host counts this page now: a teardown lowers only what a build raised.
    bool counted = false;
};
