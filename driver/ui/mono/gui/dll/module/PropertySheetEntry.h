// The user-interface module's three entry points and the sheet instance they share. The
// module's exports call these; each catches everything raised inside it.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include <prsht.h>
#include <windows.h>

#include "driver/ui/mono/gui/dll/PropertySheetHost.h"

class ApplicationRegistry;
class CriticalSectionLock;
class DriverInfo;
class LayoutRepository;
class LocalStorage;
class MetaDataAdapter;
class MetaDataIF;
class PrinterHandle;
class PropertyPage;
class ShortcutModel;

// One property sheet, from CreateProperty to DestroyProperty. Members go in the reverse of
// their order here.
struct GuiObjects_S {
    std::shared_ptr<DriverInfo> driverInfo;
    std::shared_ptr<LayoutRepository> layouts;
    std::shared_ptr<ApplicationRegistry> applications;
    std::shared_ptr<MetaDataAdapter> metaDataAdapter;
    std::shared_ptr<LocalStorage> localStorage;
    std::shared_ptr<ShortcutModel> shortcutModel;
    std::shared_ptr<PropertySheetHost> sheetHost;
    PrinterHandle* printerHandle = nullptr;
    MetaDataIF* metaData = nullptr;
    CriticalSectionLock* lock = nullptr;  // set once the COM use is taken
    std::list<std::shared_ptr<PropertyPage>> pages;
    std::unique_ptr<HPROPSHEETPAGE[]> pageHandles;
    HMODULE resourceModule = nullptr;
    HANDLE activationContext = INVALID_HANDLE_VALUE;
    std::wstring scopeName;
};

// The module's own instance, kept by DllMain; tests place the module they stand for.
void setGuiModuleInstance(HMODULE module);
HMODULE guiModuleInstance();

// The page handles (valid until destroyProperty), or null with pageCount 0 and handle null.
HPROPSHEETPAGE* createProperty(MetaDataIF* metaData, int32_t isDevice, PrinterHandle* printer,
                               CriticalSectionLock* lock, PropertySheetCallback function,
                               void* context, int32_t* pageCount, int32_t* startPage,
                               void** handle);
void destroyProperty(void* handle);
// True when the device query ran.
bool autoConfig(MetaDataIF* metaData, void* handle, PropertySheetCallback function, void* context);
