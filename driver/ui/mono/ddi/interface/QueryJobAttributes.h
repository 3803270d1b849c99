// The operation of DrvQueryJobAttributes: fills the caller's job-attribute block for a DEVMODE.
#pragma once

#include "driver/ui/mono/ddi/interface/Operation.h"

class DriverContext;

class QueryJobAttributes : public Operation {
  public:
    QueryJobAttributes(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                       DriverContext* context)
        : Operation(module, lock, nullptr, nullptr, printer), context_(context) {}

    void run(PDEVMODEW devmode, DWORD level, LPBYTE attributes);

  private:
    DriverContext* context_;
};
