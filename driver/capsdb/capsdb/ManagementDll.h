// The module's binding of the maker's device-management library DVLApi64.dll, loaded by its
// bare name and addressed by printer name. Its device operations take the arguments of the
// device-information operations of DeviceCommDll and answer with the same codes: 0 success,
// 1 temporary (no answer in time, cancelled, retry), 2 failure or no device handle, 3 no
// printer address.
#pragma once

#include <MakerDeviceLibraries.h>

#include <memory>
#include <string>
#include <vector>

class ManagementDll {
  public:
    // Bound, device closed; null when the library or one of its ten functions is missing.
    // The name is not kept: openDevice and getPrinterAddress are given it again.
    static std::unique_ptr<ManagementDll> create(const std::string& printerName);

    // Unbinds; the owner closes the device first.
    virtual ~ManagementDll();
    ManagementDll(const ManagementDll&) = delete;
    ManagementDll& operator=(const ManagementDll&) = delete;

    // No library function is bound for media type lists.
    virtual void freeMediaTypeList(void* list);
    virtual DWORD getCategory(DWORD kind, DWORD* category);
    virtual DWORD getInfo(DWORD category, DWORD reserved, DWORD level, DWORD index, void** block);
    virtual void freeInfo(void* block, DWORD level);
    virtual DWORD getFuncCategory(DWORD kind, DWORD* category);
    virtual DWORD getFuncInfo(DWORD category, DWORD reserved, DWORD level, DWORD index,
                              void** block);
    virtual void freeFuncInfo(void* block, DWORD level);
    // Address lookup, open and connection check: 0, 1, 2, or 3 when the library has no
    // address for the printer (its error 50).
    virtual DWORD openDevice(const std::string& printerName);
    virtual void closeDevice();
    // 1025 bytes, the address NUL-terminated: 0, 3 when the lookup fails, 2 when unbound.
    virtual DWORD getPrinterAddress(const std::string& printerName, std::vector<BYTE>* bytes);
    virtual bool bind();
    virtual void unbind();

  protected:
    ManagementDll() = default;

  private:
    // The module handle, then the entry points; the two media type list entries stay empty.
    struct Library_S {
        HMODULE module;
        PMGetWinPrnAddr_t getWinPrnAddr;
        PMDevOpen_t devOpen;
        PMDevClose_t devClose;
        PMDevConnectInfo_t devConnectInfo;
        PMDevGetMediaTypeList_t devGetMediaTypeList;
        PMDevFreeMediaTypeList_t devFreeMediaTypeList;
        PMDevGetCategory_t devGetCategory;
        PMDevGetInfo_t devGetInfo;
        PMDevFreeInfo_t devFreeInfo;
        PMDevGetFuncInfo_t devGetFuncInfo;
        PMDevFreeFuncInfo_t devFreeFuncInfo;
        PMDevGetFuncCategory_t devGetFuncCategory;
    };
    static_assert(sizeof(Library_S) == 13 * sizeof(void*), "13 pointer-sized entries");

    bool bindEntryPoints();
    bool ready() const { return library_ && deviceHandle_; }

    std::unique_ptr<Library_S> library_;
    HANDLE deviceHandle_ = nullptr;
};
