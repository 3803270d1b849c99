// The operation of the two property-sheet exports: the document and the device property sheet.
// A property sheet or the thread's cache keeps it beyond the export call.
#pragma once

#include "driver/ui/mono/ddi/interface/Operation.h"

class PropertySheets : public Operation {
  public:
    using Operation::Operation;
};
