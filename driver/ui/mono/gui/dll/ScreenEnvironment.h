// The services of a property-sheet instance as its screens receive them (ScreenEnvironment) and
// as a screen hands them to its layout (ScreenContext, the built-in item "context"): plain
// pointers that are not owned and weak references, so that nothing below the instance keeps
// the instance or a screen alive.
#pragma once

#include <memory>

#include <windows.h>

class Application;
class ApplicationRegistry;
class ControlIdPool;
class CriticalSectionLock;
class DriverInfo;
class InputValidator;
class LayoutRepository;
class LocalStorage;
class MetaDataAdapter;
class MetaDataIF;
class PrinterHandle;
class ShortcutModel;

// Copied by value into every screen; the printer handle is null for a sheet opened without one.
struct ScreenEnvironment {
    PrinterHandle* printerHandle = nullptr;
    MetaDataIF* metaData = nullptr;
    CriticalSectionLock* lock = nullptr;
    std::weak_ptr<DriverInfo> driverInfo;
    std::weak_ptr<LayoutRepository> layouts;
    std::weak_ptr<MetaDataAdapter> metaDataAdapter;
    std::weak_ptr<ApplicationRegistry> applications;
    std::weak_ptr<LocalStorage> localStorage;
    std::weak_ptr<ShortcutModel> shortcutModel;
};

// Each accessor answers the object while it lives and an empty reference once it is gone; the
// window stays the one the screen had when the context was made.
class ScreenContext {
  public:
    virtual ~ScreenContext() = default;

    std::shared_ptr<LayoutRepository> getLayoutRepository() const { return layouts.lock(); }
    std::shared_ptr<Application> getApplication() const { return settingsModel.lock(); }
    std::shared_ptr<InputValidator> getInputValidator() const { return inputValidator.lock(); }
    std::shared_ptr<LocalStorage> getLocalStorage() const { return localStorage.lock(); }
    std::shared_ptr<ControlIdPool> getControlIdPool() const { return controlIds.lock(); }
    std::shared_ptr<DriverInfo> getDriverInfo() const { return driverInfo.lock(); }
    std::shared_ptr<ApplicationRegistry> getApplicationRegistry() const {
        return applications.lock();
    }
    std::shared_ptr<MetaDataAdapter> getMetaDataAdapter() const { return metaDataAdapter.lock(); }
    std::shared_ptr<ShortcutModel> getShortcutModel() const { return shortcutModel.lock(); }
    // What a screen built inside this one is given.
    ScreenEnvironment makeScreenEnvironment() const {
        ScreenEnvironment environment;
        environment.printerHandle = printerHandle;
        environment.metaData = metaData;
        environment.lock = lock;
        environment.driverInfo = driverInfo;
        environment.layouts = layouts;
        environment.metaDataAdapter = metaDataAdapter;
        environment.applications = applications;
        environment.localStorage = localStorage;
        environment.shortcutModel = shortcutModel;
        return environment;
    }

    HWND window = nullptr;
    PrinterHandle* printerHandle = nullptr;
    MetaDataIF* metaData = nullptr;
    CriticalSectionLock* lock = nullptr;
    std::weak_ptr<LayoutRepository> layouts;
    std::weak_ptr<Application> settingsModel;
    std::weak_ptr<InputValidator> inputValidator;
    std::weak_ptr<LocalStorage> localStorage;
    std::weak_ptr<ControlIdPool> controlIds;
    std::weak_ptr<DriverInfo> driverInfo;
    std::weak_ptr<ApplicationRegistry> applications;
    std::weak_ptr<MetaDataAdapter> metaDataAdapter;
    std::weak_ptr<ShortcutModel> shortcutModel;
};
