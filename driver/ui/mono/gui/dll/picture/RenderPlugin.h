// The driver's wrapper of one renderer plug-in: a module from the plug-in archive that paints a
// picture from named values into a device context, with the two name lists of the picture's
// configuration document ("itemlist" and "eracetriggerlist").
//
// Only the interface is here; the loading wrapper comes with the printer picture.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/Utf16.h"

class CriticalSectionLock;
class LocalStorage;
class PrinterHandle;

class RenderPlugin {
  public:
    // Ordered as a sorted map of wide strings compares them: code unit by code unit.
    using Values = std::map<std::wstring, std::wstring, Utf16::Less>;

    // Empty when the plug-in cannot be found, loaded or initialised.
    static std::shared_ptr<RenderPlugin> create(CriticalSectionLock* lock, HMODULE module,
                                                PrinterHandle* printer,
                                                const std::shared_ptr<LocalStorage>& storage,
                                                const std::wstring& configFileUri,
                                                const std::wstring& dllName);
    virtual ~RenderPlugin() = default;

    // The features the plug-in draws.
    virtual std::vector<std::wstring> getItemList() = 0;
    // The features whose change repaints with the background erased.
    virtual std::vector<std::wstring> getEraseTriggerList() = 0;
    // True when the plug-in painted the values into the context.
    virtual bool paint(const Values& values, HDC dc) = 0;
    // Fills the rectangle with 0xFEFEFE.
    virtual void eraseBackground(HDC dc, const RECT& rect) = 0;

  protected:
    RenderPlugin() = default;
    RenderPlugin(const RenderPlugin&) = delete;
    RenderPlugin& operator=(const RenderPlugin&) = delete;
};
