// The operation of DrvDocumentEvent: the driver's part in the life of a printer device context
// and its documents. The DC's DEVMODE is stamped with the tick count of its creation, the DC
// keeps a settings model loaded from it, the user-interface hook modules hear of each
// document's start and end, and the personal data forget the job at its end. It has no printer
// handle: each handler makes its own from the event's spooler handle.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <windows.h>

#include "common/foundation/DriverContext.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/Operation.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

class ComponentFactoryIF;

// What one DC with a stamped DEVMODE keeps; the members go in this order: model, context,
// printer handle, DEVMODE copy.
struct MetaComponent {
    std::unique_ptr<DrvDevmode_S> devmode;
    std::unique_ptr<PrinterHandle> printer;
    std::unique_ptr<DriverContext> context;
    std::unique_ptr<MetaDataIF> model;
};

// What the document events keep between calls, for the whole process. The lock serialises
// the events of all DCs.
struct DocumentEventState {
    std::recursive_mutex lock;
    std::map<HDC, std::unique_ptr<MetaComponent>> documents;
    std::map<HDC, int32_t> jobs;
    // The stamped copies handed to the engine and not yet taken back.
    std::set<const void*> stamped;
};

class DocumentEvent : public Operation {
  public:
    // Context flags inside the events; the print proxy of 32-bit applications adds its bit.
    static constexpr DWORD kContextFlags = 13;
    static constexpr DWORD kProxyContextFlags = 141;

    DocumentEvent(HMODULE module, CriticalSectionLock* lock, Encrypt* translator, CapsDBDll* capsDB)
        : Operation(module, lock, translator, capsDB, nullptr) {}

    static DocumentEventState& processState();
    // 141 when the executable's base name is "splwow64.exe" in any case, else 13.
    static DWORD contextFlagsFor(const std::wstring& executablePath);

    // DOCUMENTEVENT_FAILURE for an input or output shorter than its event reads or writes,
    // else DOCUMENTEVENT_SUCCESS; what fails inside only ends its handler.
    int dispatch(HANDLE printer, HDC hdc, int escape, ULONG inSize, PVOID in, ULONG outSize,
                 PVOID out, DocumentEventState& state);

  protected:
    // The components of a DC, from the component factory, and the engine's answers.
    virtual MetaDataIF* createMetaData(DriverContext* context, PrinterHandle* printer);
    // Loads the DEVMODE and the printer's device settings into the model; writes nothing.
    virtual void convert(MetaDataIF& model, DriverContext* context, PrinterHandle* printer,
                         const DEVMODEW* devmode);
    virtual void clearJobValues(DriverContext* context, PrinterHandle* printer,
                                const std::wstring& jobName);
    // The graphics module's answer to the job-id escape; 0 when it has none.
    virtual int32_t graphicsJobId(HDC hdc);
    virtual std::wstring executablePath();

  private:
    static bool hookModulesSee(MetaDataIF& model);
    // Throws "Bad Allocation : ComponentFactoryIF." when it cannot be made.
    std::unique_ptr<ComponentFactoryIF> factory(DriverContext* context, PrinterHandle* printer);
    void stamp(ULONG inSize, PVOID in, ULONG outSize, PVOID out, DocumentEventState& state);
    void keep(HANDLE printer, HDC hdc, ULONG inSize, PVOID in, DocumentEventState& state);
    void announceStamp(HDC hdc, int escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                       DocumentEventState& state);
    void announceJobStart(HDC hdc, int escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                          DocumentEventState& state);
    void announceJobEnd(HANDLE printer, HDC hdc, int escape, ULONG inSize, PVOID in, ULONG outSize,
                        PVOID out, DocumentEventState& state);
    void forget(HDC hdc, DocumentEventState& state);
    void endOfJob(HANDLE printer, int32_t jobId);
};
