// The class factory of the PrintTicket provider: makes provider objects and keeps the module
// loaded while a client has locked it.
#pragma once

#include <unknwn.h>
#include <windows.h>

class PrintTicketProviderFactory final : public IClassFactory {
  public:
    // {46AC151B-8490-4531-96CC-55BF2BF19E11}
    static constexpr CLSID kClassId = {
        0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};

    // With a reference count of 1.
    PrintTicketProviderFactory() = default;
    PrintTicketProviderFactory(const PrintTicketProviderFactory&) = delete;
    PrintTicketProviderFactory& operator=(const PrintTicketProviderFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  private:
    ~PrintTicketProviderFactory() = default;

    LONG volatile references_ = 1;
};
