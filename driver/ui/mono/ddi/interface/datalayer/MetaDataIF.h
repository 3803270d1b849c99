// The metadata interface of one driver call (or one PDEV): the data layer's databases and the
// four hook dispatchers, each made on first request and owned behind the interface, plus the
// call's context. The user-interface module and the hook modules call it by slot, so the
// operations keep this order.
#pragma once

#include <windows.h>

class BroadcastHookIF;
class CapsDBIF;
class DeviceDBIF;
class DialogHookIF;
class DriverContext;
class FeatureHookIF;
class HelpDB;
class LangDB;
class MediaTypeDB;
class PaperDB;
class UiEventHookIF;

class MetaDataIF {
  public:
    // Deletes the databases and dispatchers it handed out.
    virtual ~MetaDataIF() = default;
    // Each answers null when its product cannot be made; the next call tries again.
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
    // The context given at creation.
    virtual DriverContext* getContext() = 0;
};
