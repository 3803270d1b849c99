// The operation of DrvPrinterEvent: what the driver does when a printer or a printer connection
// is added, initialised or deleted.
#pragma once

#include <string>

#include "driver/ui/mono/ddi/interface/Operation.h"

class PrinterEvent : public Operation {
  public:
    using Operation::Operation;

    // One of the four handled events (add and delete connection, initialise, delete).
    BOOL run(INT event);

  private:
    BOOL initializePrinter();
    void removePrinter();

    // The extension of the printer-data seed file beside the module.
    std::wstring seedExtension_ = L".irj";
};
