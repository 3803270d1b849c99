#include "driver/ui/mono/ddi/interface/PrinterEvent.h"

#include <winddiui.h>

BOOL PrinterEvent::run(INT event) {
    switch (event) {
        case PRINTER_EVENT_INITIALIZE:
            return initializePrinter();
        case PRINTER_EVENT_DELETE_CONNECTION:
        case PRINTER_EVENT_DELETE:
            removePrinter();
            return TRUE;
        default:
            return TRUE;
    }
}

// Printer initialisation is not built yet: it reports failure rather than success for work
// it did not do.
BOOL PrinterEvent::initializePrinter() {
    return FALSE;
}

void PrinterEvent::removePrinter() {}
