#include "driver/ui/mono/ddi/interface/DriverEvent.h"

#include <winddiui.h>

void DriverEvent::run(DWORD event) {
    if (event == DRIVER_EVENT_INITIALIZE)
        initializeDriver();
    else if (event == DRIVER_EVENT_DELETE)
        deleteDriver();
}

// Nothing is prepared or removed for the driver yet.
void DriverEvent::initializeDriver() {}

void DriverEvent::deleteDriver() {}
