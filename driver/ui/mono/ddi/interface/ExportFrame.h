// The objects one printer-driver export makes for its call: the printer handle, the call context
// and the job-code translator. Each maker throws BadAllocation naming what it could not make;
// the frame deletes what it holds in the order the operations rely on: translator, context,
// printer handle (the operation, made last, is gone before the frame).
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include <windows.h>

#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/InterfaceModule.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

class ExportFrame {
  public:
    ExportFrame() : module_(InterfaceModule::instance()) {}
    ~ExportFrame();
    ExportFrame(const ExportFrame&) = delete;
    ExportFrame& operator=(const ExportFrame&) = delete;

    void makeContext(DWORD flags);
    // By name, tried once; with the frame's context when withContext is set.
    void openPrinter(const WCHAR* name, int32_t accessMode, bool withContext);
    // By name, tried up to ten times with 50 ms between the attempts.
    void openPrinterRetried(const WCHAR* name, int32_t accessMode);
    // Around the caller's spooler handle, which stays the caller's.
    void wrapPrinter(HANDLE handle, int32_t accessMode);
    void makeTranslator();

    // An operation with the base references of the module and the frame, then its own.
    template <typename T, typename... Rest>
    std::unique_ptr<T> makeOperation(const char* name, Rest&&... rest) {
        return std::unique_ptr<T>(required(
            new (std::nothrow) T(module_.handle(), module_.lock(), translator_.get(),
                                 module_.capsDB(), printer_.get(), std::forward<Rest>(rest)...),
            name));
    }

    InterfaceModule& module() { return module_; }
    DriverContext* context() const { return context_.get(); }
    PrinterHandle* printer() const { return printer_.get(); }
    Encrypt* translator() const { return translator_.get(); }

  private:
    InterfaceModule& module_;
    std::unique_ptr<PrinterHandle> printer_;
    std::unique_ptr<DriverContext> context_;
    std::unique_ptr<Encrypt> translator_;
};
