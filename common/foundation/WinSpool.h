// The foundation's spooler calls on a printer: level-2 printer and level-3 driver information,
// printer-data reads, and DWORD printer-data writes inside the caller's module lock. The
// spooler handle comes from the PrinterHandle, which opens the printer on first use.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

class CriticalSectionLock;
class PrinterHandle;

class WinSpool {
  public:
    // Null when the object cannot be made.
    static WinSpool* create(PrinterHandle* printerHandle, CriticalSectionLock* lock);
    virtual ~WinSpool() = default;

    bool getPrinterInfo2(std::vector<BYTE>& buffer);
    bool getDriverInfo3(std::vector<BYTE>& buffer);
    bool getPrinterData(const std::wstring& valueName, DWORD* type, std::vector<BYTE>& buffer);
    bool getPrinterDataEx(const std::wstring& keyPath, const std::wstring& valueName, DWORD* type,
                          std::vector<BYTE>& buffer);
    // One read into the caller's buffer (null with size 0 asks the size); the spooler fills
    // in the size needed, also when the buffer is too small. True only for a whole read.
    bool readPrinterData(const std::wstring& valueName, DWORD* type, BYTE* data, DWORD size,
                         DWORD* needed);
    bool readPrinterDataEx(const std::wstring& keyPath, const std::wstring& valueName, DWORD* type,
                           BYTE* data, DWORD size, DWORD* needed);
    bool getPrinterDataDword(const std::wstring& valueName, DWORD* type, DWORD* out, DWORD* needed);
    bool getPrinterDataExDword(const std::wstring& keyPath, const std::wstring& valueName,
                               DWORD* type, DWORD* out, DWORD* needed);
    bool setPrinterDataDword(const std::wstring& valueName, const DWORD* data);
    bool setPrinterDataExDword(const std::wstring& keyPath, const std::wstring& valueName,
                               const DWORD* data);
    // Writes size bytes as a value of the type; false for null data or a failing call.
    bool setPrinterData(const std::wstring& valueName, DWORD type, const BYTE* data, DWORD size);
    bool setPrinterDataEx(const std::wstring& keyPath, const std::wstring& valueName, DWORD type,
                          const BYTE* data, DWORD size);

    // pPrinterName and pDriverName of the printer's level-2 information; empty on failure.
    static std::wstring printerNameOf(PrinterHandle* printerHandle);
    static std::wstring driverNameOf(PrinterHandle* printerHandle);

    // A spooler read of unknown size, call(data, size, needed) answering whether it read it
    // whole: the buffer ends as long as the answer, zero-filled, as after a size query and a
    // read into a buffer of the size asked for. Each spooler call reads the printer's stored
    // records afresh, so the read is tried at once in a buffer that holds a level-2 record with
    // its DEVMODE; only a longer answer takes a second call. False for an empty answer.
    template <typename Call>
    static bool readSized(std::vector<BYTE>& buffer, Call&& call) {
        DWORD needed = 0;
        buffer.assign(kFirstReadSize, 0);
        bool read = call(buffer.data(), kFirstReadSize, &needed);
        if (!read && needed > kFirstReadSize) {
            buffer.assign(needed, 0);
            read = call(buffer.data(), needed, &needed);
        }
        if (needed > buffer.size())
            return false;
        buffer.resize(needed);
        return read && needed != 0;
    }
    static constexpr DWORD kFirstReadSize = 8192;

  private:
    WinSpool(PrinterHandle* printerHandle, CriticalSectionLock* lock)
        : printerHandle_(printerHandle), lock_(lock) {}
    HANDLE handle();

    PrinterHandle* printerHandle_;
    CriticalSectionLock* lock_;
};
