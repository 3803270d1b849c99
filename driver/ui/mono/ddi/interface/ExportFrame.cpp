/*
 * Builds the objects an export works with, throwing when one cannot be made. makeContext has to
 * come before an opening that is to use the context, because the openers pass on what context_
 * holds at that moment, null included. A new printer replaces the one held before.
 */
#include "driver/ui/mono/ddi/interface/ExportFrame.h"

namespace {

constexpr int kPrinterOpenAttempts = 10;
constexpr DWORD kPrinterOpenPause = 50;

}  // namespace

ExportFrame::~ExportFrame() {
    translator_.reset();
    context_.reset();
    printer_.reset();
}

void ExportFrame::makeContext(DWORD flags) {
    context_.reset(required(new (std::nothrow) DriverContext(flags), "DriverContext"));
}

void ExportFrame::openPrinter(const WCHAR* name, int32_t accessMode, bool withContext) {
    DriverContext* context = withContext ? context_.get() : nullptr;
    printer_.reset(
        required(PrinterHandle::createByName(name, accessMode, context), "PrinterHandle"));
}

void ExportFrame::openPrinterRetried(const WCHAR* name, int32_t accessMode) {
    for (int attempt = 0; attempt < kPrinterOpenAttempts; ++attempt) {
        printer_.reset(PrinterHandle::createByName(name, accessMode, context_.get()));
        if (printer_)
            return;
        // The pause follows the last attempt too, so ten failures take at least 10 x 50 = 500 ms
        // before the throw.
        Sleep(kPrinterOpenPause);
    }
    throw BadAllocation("PrinterHandle");
}

void ExportFrame::wrapPrinter(HANDLE handle, int32_t accessMode) {
    printer_.reset(required(PrinterHandle::createFromHandle(handle, accessMode), "PrinterHandle"));
}

void ExportFrame::makeTranslator() {
    translator_.reset(required(Encrypt::create(module_.handle()), "Encrypt"));
}
