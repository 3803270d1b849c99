// The exports the printer interface module binds by name.
#include <cstdint>

#include <windows.h>

#include "driver/ui/mono/gui/dll/module/PropertySheetEntry.h"

QIVS_EXPORT HPROPSHEETPAGE* CreateProperty(MetaDataIF* metaData, int32_t isDevice,
                                           PrinterHandle* printer, CriticalSectionLock* lock,
                                           PropertySheetCallback function, void* context,
                                           int32_t* pageCount, int32_t* startPage, void** handle) {
    return createProperty(metaData, isDevice, printer, lock, function, context, pageCount,
                          startPage, handle);
}

QIVS_EXPORT void DestroyProperty(void* handle) {
    destroyProperty(handle);
}

// The caller's binding expects a BOOL: TRUE when the device query ran.
QIVS_EXPORT BOOL AutoConfig(MetaDataIF* metaData, void* handle, PropertySheetCallback function,
                            void* context) {
    return autoConfig(metaData, handle, function, context) ? TRUE : FALSE;
}
