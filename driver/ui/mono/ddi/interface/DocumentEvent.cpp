#include "driver/ui/mono/ddi/interface/DocumentEvent.h"

#include <windows.h>

DocumentEventState& DocumentEvent::processState() {
    static DocumentEventState state;
    return state;
}

// No document event is handled yet.
int DocumentEvent::dispatch(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID, DocumentEventState&) {
    return DOCUMENTEVENT_UNSUPPORTED;
}
