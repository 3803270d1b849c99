// The driver's wrapper of one renderer plug-in: a module from the plug-in archive that paints a
// picture from named values into a device context, with the two name lists of the picture's
// configuration document ("itemlist" and "eracetriggerlist").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/Utf16.h"

class CriticalSectionLock;
class DllFile;
class LocalStorage;
class PrinterHandle;

class RenderPlugin {
  public:
    // Ordered as a sorted map of wide strings compares them: code unit by code unit.
    using Values = std::map<std::wstring, std::wstring, Utf16::Less>;

    // The plug-in's exports.
    using CreateObjectFn = void* (*)();
    // The item list handed to a paint: the driver's nodes and strings, freed after the call.
    struct RenderItem {
        wchar_t* name;
        wchar_t* value;
        RenderItem* next;
    };
    using PaintImageFn = int32_t (*)(void* object, RenderItem* firstItem, HDC dc);
    using ReleaseObjectFn = int32_t (*)(void* object);

    // The module is the plug-in file of the archive that the settings file beside `module`
    // names; only a plain file name is looked for. Empty when the plug-in cannot be found or
    // loaded, or does not export QCI_CreateObject.
    static std::shared_ptr<RenderPlugin> create(CriticalSectionLock* lock, HMODULE module,
                                                PrinterHandle* printer,
                                                const std::shared_ptr<LocalStorage>& storage,
                                                const std::wstring& configFileUri,
                                                const std::wstring& dllName);
    // Releases the plug-in's object, then frees the module.
    virtual ~RenderPlugin();

    // The features the plug-in draws.
    virtual std::vector<std::wstring> getItemList();
    // The features whose change repaints with the background erased.
    virtual std::vector<std::wstring> getEraseTriggerList();
    // True when the plug-in painted the values into the context; entries with an empty name or
    // value are not handed over.
    virtual bool paint(const Values& values, HDC dc);
    // Fills the rectangle with 0xFEFEFE.
    virtual void eraseBackground(HDC dc, const RECT& rect);

    // A new zero-filled array of the text's length plus one with the text in it; the caller
    // deletes it with delete[].
    static wchar_t* toWideCharArray(const std::wstring& text);

  protected:
    RenderPlugin() = default;
    RenderPlugin(const RenderPlugin&) = delete;
    RenderPlugin& operator=(const RenderPlugin&) = delete;

  private:
    bool load();
    void bind();
    void readNameLists();

    CriticalSectionLock* lock_ = nullptr;
    std::shared_ptr<DllFile> dll_;
    void* object_ = nullptr;
    HMODULE module_ = nullptr;
    std::shared_ptr<LocalStorage> storage_;
    PrinterHandle* printer_ = nullptr;
    CreateObjectFn createObject_ = nullptr;
    ReleaseObjectFn releaseObject_ = nullptr;
    PaintImageFn paintImage_ = nullptr;
    std::wstring configFileUri_;
    std::wstring dllName_;
    std::vector<std::wstring> itemList_;
    std::vector<std::wstring> eraseTriggerList_;
};
