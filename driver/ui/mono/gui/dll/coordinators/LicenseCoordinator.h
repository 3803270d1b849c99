// Fills the about box: a list box of the driver's name and version, the rights line, whether
// the driver is customised, the customer id, the versions of the two core modules and the
// lines of the licence document. Reacts to model updates only and never writes a value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class DriverInfo;
class GuiComponent;
class LocalStorage;

class LicenseCoordinator : public Coordinator {
  public:
    static std::shared_ptr<LicenseCoordinator> create(
        const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
        std::shared_ptr<LocalStorage> storage, MetaDataIF* metaData,
        std::shared_ptr<DriverInfo> driverInfo, const std::wstring& licenseTxtUri);

    // Every update appends the whole set of lines again.
    void onModelUpdate() override;
    void execute() override {}
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"LicenseCoordinator"; }
    // Keeps the first component given.
    virtual void setGui(const std::shared_ptr<GuiComponent>& component);

    // The rights line's range: the first year is fixed, the last one comes from the printer
    // data "Date" ("m/d/yyyy") when it has that form.
    static const wchar_t* const firstYear;
    static const wchar_t* const defaultLastYear;
    static std::wstring lastYearOf(const std::wstring& date);

  private:
    LicenseCoordinator(const std::wstring& name, const std::shared_ptr<Application>& model,
                       HWND window, std::shared_ptr<LocalStorage> storage, MetaDataIF* metaData,
                       std::shared_ptr<DriverInfo> driverInfo, std::wstring licenseTxtUri);

    void addLine(const std::wstring& key, const std::wstring& text);
    void addBlankLines(int count);
    std::wstring wordingOf(const std::wstring& key) const;
    std::wstring printerData(const std::wstring& name) const;
    // The current value of the feature; false when the model has no such feature.
    bool currentValue(const std::wstring& feature, std::wstring& value) const;

    void addHeadLines();
    void addConfigurationLines();
    void addModuleVersion(const std::wstring& key, const std::wstring& wordingKey,
                          const std::wstring& iniKey, const std::wstring& section);
    void addLicenseLines();
    // The read-only variants of the licence document, the default document when the named one
    // has none.
    std::vector<std::vector<unsigned char>> licenseVariants() const;

    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<DriverInfo> driverInfo_;
    std::shared_ptr<GuiComponent> listBox_;
    std::wstring licenseTxtUri_;
};
