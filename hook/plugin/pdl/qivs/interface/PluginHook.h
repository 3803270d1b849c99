// The hook object behind the handle ActivateHook answers: what the host gave at activation,
// the environment and feature set built at initialisation (event 100), the initialised and
// dialog-phase flags, and the list dialogs of event 302.
//
// Its environment names the host's module through its own host instance, never through the
// module-wide handle, which every activation replaces: with two hosts in one process the
// latter would name the other host's settings file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

struct HostCallbacks;
class DriverInfo;
class FeatureSet;
class ImageWatermarkStore;
class LangDB;
class PluginDialog;
class LocalStorage;
class ManagedColorProfileStore;
class MetaDataIF;
class OverlayWatermarkStore;
class PaperDB;
class PrinterHandle;
class WatermarkStore;

class PluginHook {
  public:
    // mode: 0, 1 or 2 (the host's driver context); builderNumber: always 4.
    PluginHook(void* hostValue, HMODULE hostInstance, PrinterHandle* printer, int32_t mode,
               int32_t builderNumber);
    virtual ~PluginHook();
    PluginHook(const PluginHook&) = delete;
    PluginHook& operator=(const PluginHook&) = delete;

    // A null name changes nothing.
    virtual void setName(const wchar_t* name);
    virtual std::wstring getName() const;
    virtual void* getHostValue() const;
    virtual PrinterHandle* getPrinterHandle() const;
    virtual HMODULE getHostInstance() const;
    virtual std::shared_ptr<FeatureSet> getFeatureSet() const;
    // Empty unless a list dialog of that exact name can be made.
    virtual std::shared_ptr<PluginDialog> createDialog(HWND owner, MetaDataIF* metadata,
                                                       const wchar_t* dialogName);
    // Once until resetInitialized: the environment, then the feature set; initialised even
    // when they fail.
    virtual void initialize(LangDB* langDB, PaperDB* paperDB,
                            const std::shared_ptr<HostCallbacks>& callbacks);
    virtual void resetInitialized();
    virtual void beginDialogPhase();
    virtual void endDialogPhase();
    virtual bool inDialogPhase() const;
    virtual bool isInitialized() const;
    // Driver information, local storage and the four entry stores; false on any failure,
    // keeping what was made.
    virtual bool buildEnvironment(LangDB* langDB, PaperDB* paperDB,
                                  const std::shared_ptr<HostCallbacks>& callbacks);
    // The features of the builders, as one set; empty when there are none or one fails.
    virtual std::shared_ptr<FeatureSet> buildFeatureSet(
        PaperDB* paperDB, LangDB* langDB, const std::shared_ptr<HostCallbacks>& callbacks);

    int32_t mode() const { return mode_; }
    int32_t builderNumber() const { return builderNumber_; }
    const std::shared_ptr<DriverInfo>& driverInfo() const { return driverInfo_; }
    const std::shared_ptr<LocalStorage>& localStorage() const { return localStorage_; }
    const std::shared_ptr<WatermarkStore>& watermarkStore() const { return watermarkStore_; }
    const std::shared_ptr<ImageWatermarkStore>& imageWatermarkStore() const {
        return imageWatermarkStore_;
    }
    const std::shared_ptr<OverlayWatermarkStore>& overlayStore() const { return overlayStore_; }
    const std::shared_ptr<ManagedColorProfileStore>& colorProfileStore() const {
        return colorProfileStore_;
    }

    // The mode of a driver context's flags: bit 0 gives 2, else bit 3 gives 1, else 0.
    static int32_t modeOfFlags(DWORD flags);

  protected:
    // The local storage and the four entry stores over it, in their order.
    void createStores(const std::shared_ptr<LocalStorage>& storage, LangDB* langDB);

  private:
    void* hostValue_;
    HMODULE hostInstance_;
    PrinterHandle* printer_;
    std::shared_ptr<FeatureSet> featureSet_;
    std::shared_ptr<WatermarkStore> watermarkStore_;
    std::shared_ptr<ImageWatermarkStore> imageWatermarkStore_;
    std::shared_ptr<OverlayWatermarkStore> overlayStore_;
    std::shared_ptr<ManagedColorProfileStore> colorProfileStore_;
    std::shared_ptr<DriverInfo> driverInfo_;
    std::shared_ptr<LocalStorage> localStorage_;
    bool inDialogPhase_ = false;
    bool initialized_ = false;
    std::wstring name_;
    int32_t mode_;
    int32_t builderNumber_;
};
