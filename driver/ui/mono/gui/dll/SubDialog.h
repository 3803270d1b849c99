// A screen shown as a dialog box of its own, modal or modeless, over a dialog template built in
// memory (its layout gives only the size). While it is open its settings model is cut off
// from the sheet, and the temporary document of the storage keeps a snapshot: OK joins the
// sheet again and keeps the changes, Cancel rolls them back. A window that goes without
// either (a modeless dialog closed from outside) keeps the changes and ends the snapshot.
//
// And the opening of the dialogs that layouts name: a hook plug-in's ("plugin::M" or
// "plugin::M::D") through the hook modules' dialog dispatcher, any other as a modal sub-dialog
// of that name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <windows.h>

#include "driver/ui/mono/gui/dll/Screen.h"

class Command;

class SubDialog : public Screen {
  public:
    SubDialog(std::wstring name, const ScreenEnvironment& environment, HWND parentWindow);
    ~SubDialog() override;

    // Cuts the model off from the sheet, sets the title and size, snapshots the storage.
    void build(HWND window) override;
    std::wstring getTypeName() const override { return L"SubDialog"; }
    bool handleOwnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT& result) override;
    // False, the dialog staying open, without a validator or with an invalid entry.
    bool ok() override;
    // Only the first call acts.
    void cancel() override;

    // Returns when the box has ended; nothing while the dialog has a window.
    virtual void runModal();
    // The window (the existing one, when there is one); null on failure. A modeless dialog
    // has no system menu and no "?" button, nor has any later box of the same object.
    virtual HWND openModeless();
    virtual void closeModeless();
    virtual bool isAccepted();
    // Description units; a template already built keeps its size.
    virtual void setSize(int32_t width, int32_t height);
    // False removes the "?" button from an existing window.
    virtual void setContextHelp(bool show);
    virtual void centerOnParent();
    // Null when it cannot be made.
    virtual const DLGTEMPLATE* buildTemplate();
    virtual void setCloseCommand(const std::shared_ptr<Command>& command);

    void teardown() override;

    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  protected:
    // What an accepted OK does after its checks: the model joins the sheet again, the pending
    // values are committed, the box ends with IDOK and the storage keeps its changes.
    void accept();
    bool isCancelled() const { return cancelled; }
    HWND ownerWindow() const { return parentWindow; }

  private:
    void resizeWindow();
    // Drops (keep) or restores the storage's snapshot, once.
    void endSnapshot(bool keep);
    bool topmost() const;
    // The dialog's window while it exists, built or not (a dialog without layouts builds
    // nothing, yet its window must still close).
    HWND dialogWindow() const;

    HWND parentWindow;
    HWND shownWindow = nullptr;
    bool accepted = false;
    bool cancelled = false;
    int32_t width = 100;
    int32_t height = 100;
    HGLOBAL dialogTemplate = nullptr;
    std::shared_ptr<Command> closeCommand;
    bool snapshotOpen = false;
};

// Returns when the dialog has ended. What the dispatcher, the registry or the dialog raise
// passes on.
void openDialogByName(const std::wstring& dialogName, const ScreenEnvironment& environment,
                      HWND owner, const std::shared_ptr<Application>& opener);
