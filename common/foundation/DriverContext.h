// The context of one call into a driver module: a 32-bit flags word naming the kind of call.
#pragma once

#include <windows.h>

class DriverContext {
  public:
    // Flag bits.
    static constexpr DWORD kDocumentEvent = 1;
    static constexpr DWORD kHookFeatures = 2;
    static constexpr DWORD kPrinterNameFromSpooler = 4;
    static constexpr DWORD kPrinterInterfaceCall = 8;
    static constexpr DWORD kGraphicsModule = 16;
    static constexpr DWORD kPropertySheet = 32;
    static constexpr DWORD kPrintProxy = 128;

    explicit DriverContext(DWORD flags = 0) : flags_(flags) {}
    virtual ~DriverContext() = default;

    DWORD getFlags() const { return flags_; }
    void setFlags(DWORD flags) { flags_ = flags; }
    bool has(DWORD bit) const { return (flags_ & bit) != 0; }

  private:
    DWORD flags_;
};

static_assert(sizeof(DriverContext) == 16, "DriverContext");
