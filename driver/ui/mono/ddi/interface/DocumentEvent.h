// The operation of DrvDocumentEvent: the driver's part in the life of a printer device context
// and its documents. It has no printer handle: the document events make their own context.
#pragma once

#include "driver/ui/mono/ddi/interface/Operation.h"

// What the document events keep between calls, for the whole process.
struct DocumentEventState {};

class DocumentEvent : public Operation {
  public:
    DocumentEvent(HMODULE module, CriticalSectionLock* lock, Encrypt* translator, CapsDBDll* capsDB)
        : Operation(module, lock, translator, capsDB, nullptr) {}

    static DocumentEventState& processState();

    // The event's answer (DOCUMENTEVENT_*).
    int dispatch(HANDLE printer, HDC hdc, int escape, ULONG inSize, PVOID in, ULONG outSize,
                 PVOID out, DocumentEventState& state);
};
