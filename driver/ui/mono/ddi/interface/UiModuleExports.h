// The exports of the user-interface module that the printer interface module binds by name,
// and the notification function it hands them.
#pragma once

#include <cstdint>

#include <windows.h>

class CriticalSectionLock;
class LiteDelegateIF;
class MetaDataIF;
class PrinterHandle;

// (context, applied, unused, unused): applied 1 when every page was applied, 0 on a reset.
typedef void (*PFN_GuiNotify)(void* context, int32_t applied, LPARAM value1, LPARAM value2);

// The page handles of a new sheet instance (valid while it lives), or null; the instance
// handle is written through the last argument.
typedef void** (*PFN_CreateProperty)(MetaDataIF* metadata, int32_t device, PrinterHandle* printer,
                                     CriticalSectionLock* lock, PFN_GuiNotify notify,
                                     LiteDelegateIF* delegate, int32_t* pageCount,
                                     int32_t* startPage, void** instance);
typedef BOOL (*PFN_AutoConfig)(MetaDataIF* metadata, void* instance, PFN_GuiNotify notify,
                               LiteDelegateIF* delegate);
typedef void (*PFN_DestroyProperty)(void* instance);
