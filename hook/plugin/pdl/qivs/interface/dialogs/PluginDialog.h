// A list dialog of the plug-in (text watermarks, image watermarks, overlays, colour profiles):
// the hook object makes one for event 302 and only runs it.
#pragma once

class PluginDialog {
  public:
    virtual ~PluginDialog() = default;
    // Shows the dialog modally over its owner and returns when it closes.
    virtual void run() = 0;
};
