// One hook module listed in hookmodules.json: its DLL is loaded, its event table fetched and
// the module activated at its first event; every event slot does nothing (answering 0) when
// the module cannot be reached. Status words are preset (2 for a required module, 4
// otherwise) before anything else, so an unreachable module leaves the preset.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/include/HookInterface.h"

class CriticalSectionLock;
class DllFile;

class HookModule {
  public:
    // Null when the name, path or language is empty or any of the four references is null.
    static HookModule* create(const std::wstring& name, const std::wstring& path,
                              const std::wstring& language,
                              const std::vector<std::wstring>& support, int32_t required,
                              HMODULE module, CriticalSectionLock* lock, DriverContext* context,
                              PrinterHandle* printer);
    // Inactivates the hook, then unloads the DLL.
    virtual ~HookModule();
    HookModule(const HookModule&) = delete;
    HookModule& operator=(const HookModule&) = delete;

    virtual const std::wstring& name() const;
    virtual std::vector<std::wstring> support() const;

    virtual void event100(const void* initArgs);
    virtual void event101();
    virtual void* event102();
    virtual int32_t event103(const wchar_t* feature, const wchar_t* value);
    virtual void* event104(const wchar_t* feature);
    virtual void event105(const wchar_t* feature, int32_t* result);
    virtual void event106(const void* notice);
    virtual void event107(void* record);
    virtual void event300(int32_t* status);
    virtual void event301();
    virtual void event302(const wchar_t* dialog, HWND owner, MetaDataIF* metadata, int32_t* status);
    virtual void event200(int32_t* status);
    virtual void event201();
    virtual void event202(const wchar_t* a, void* b, void* c, void* d, void* e, int32_t* status);
    virtual void event402(HDC dc, ULONG code, ULONG inputSize, void* input, LONG outputSize,
                          void* output, DriverContext* context, Encrypt* translator,
                          MetaDataIF* model, const wchar_t* text, int32_t* status);

    virtual bool activate();
    virtual bool loadFunctionList();
    virtual void* functionFor(int64_t eventId);
    // "PCLXL" 1, "PostScript" 2, "QIVS" 4, "PCL5" 8, "ZUPL" 16, "XPS" 32, "PC-FAX" 64, else 0.
    virtual uint32_t languageBit(const std::wstring& language) const;

    const std::wstring& path() const { return path_; }
    bool isActive() const { return active_; }

  private:
    HookModule() = default;
    void presetStatus(int32_t* status) const;
    template <typename F>
    F event(int64_t eventId) {
        return reinterpret_cast<F>(functionFor(eventId));
    }

    std::wstring name_;
    std::wstring path_;
    std::wstring language_;
    std::vector<std::wstring> support_;
    int32_t required_ = 0;
    HMODULE hostModule_ = nullptr;
    CriticalSectionLock* hostValue_ = nullptr;
    PrinterHandle* printer_ = nullptr;
    DriverContext* context_ = nullptr;
    std::unique_ptr<DllFile> library_;
    HookHandle hook_ = nullptr;
    std::unique_ptr<EventHookFuncList> functionList_;
    bool active_ = false;
};
