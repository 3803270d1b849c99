// Makes, on first request, and owns the databases and hook dispatchers behind one metadata
// object. The getters call one another through this interface, so the order in which a
// caller asks does not matter; none lets an exception out.
#pragma once

#include <windows.h>

class BroadcastHookIF;
class CapsDBDll;
class CapsDBIF;
class CriticalSectionLock;
class DeviceDBIF;
class DialogHookIF;
class DriverContext;
class FeatureHookIF;
class HelpDB;
class LangDB;
class MediaTypeDB;
class PaperDB;
class PrinterHandle;
class UiEventHookIF;

class DatabaseFactoryIF {
  public:
    // Null when the module, the lock, the printer or the context is null; the binding may be
    // null. Throws std::bad_alloc ("Bad Allocation : DatabaseFactoryIF.") when memory runs
    // out.
    static DatabaseFactoryIF* create(HMODULE module, CriticalSectionLock* lock,
                                     PrinterHandle* printer, DriverContext* context,
                                     CapsDBDll* binding);

    virtual ~DatabaseFactoryIF() = default;
    virtual CapsDBIF* getCapsDB() = 0;
    virtual LangDB* getLangDB() = 0;
    virtual PaperDB* getPaperDB() = 0;
    virtual DeviceDBIF* getDeviceDB() = 0;
    virtual HelpDB* getHelpDB() = 0;
    virtual MediaTypeDB* getMediaTypeDB() = 0;
    virtual FeatureHookIF* getFeatureHook() = 0;
    virtual DialogHookIF* getDialogHook() = 0;
    virtual BroadcastHookIF* getBroadcastHook() = 0;
    virtual UiEventHookIF* getUiEventHook() = 0;
};
