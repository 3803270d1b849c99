// The working copy of the driver's DEVMODE for one load and store: recognises a caller's
// record as the driver's own by its sizes, its private checksum and streams that load (a
// foreign one is laid over the printer's stored default, else the factory default), hands out and
// takes back the two feature stream areas, and writes the finished record with fresh checksums to
// the caller's output, whole or not at all.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/DrvDevmode.h"

class CriticalSectionLock;
class DriverContext;
class DriverDevmodeHost;
class PrinterHandle;

class DriverDevmode {
  public:
    // Null when the module, the printer name, the host or the context is null, or when memory
    // runs out.
    static DriverDevmode* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                                 const wchar_t* printerName, DriverDevmodeHost* host,
                                 DriverContext* context);
    virtual ~DriverDevmode();
    DriverDevmode(const DriverDevmode&) = delete;
    DriverDevmode& operator=(const DriverDevmode&) = delete;

    // Checks on a record (null answers false or 0).
    static bool hasValidSizes(const DrvDevmode_S* record);
    static bool verifyPublicChecksum(const DrvDevmode_S* record);
    static bool verifyPrivateChecksum(const DrvDevmode_S* record);
    static DWORD computePublicChecksum(const DrvDevmode_S* record);
    static DWORD computePrivateChecksum(const DrvDevmode_S* record);
    // Whether each stream area is empty (all zero) or holds a block that loads.
    static bool hasLoadableStreams(const DrvDevmode_S& record);

    // Fills the work copy from the input (may be null). The input is read only within the
    // size its dmSize and dmDriverExtra state. output, at least kDrvDevmodeSize bytes, is
    // written by finish only.
    void attach(const DEVMODEW* input, BYTE* output);
    // The whole area 0 or 1, padding included; empty without a device database or a record.
    std::vector<BYTE> readStream(int area);
    // One block into the area; false for an empty block, one that does not fit with room to
    // spare, or an unknown area.
    bool writeStream(int area, const std::vector<BYTE>& block);
    void applyPublicFields();
    bool finish();

    const DrvDevmode_S& work() const { return *work_; }

  private:
    DriverDevmode(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                  const wchar_t* printerName, DriverDevmodeHost* host, DriverContext* context,
                  std::unique_ptr<DrvDevmode_S> work);
    void attachRecord(const BYTE* input);
    bool isOwnRecord(const BYTE* input);
    // The printer's stored default when its streams load, else the factory default.
    bool loadDefault(DrvDevmode_S& record, bool* factory = nullptr);
    static void giveEmptyStream(DrvDevmode_S& record);

    [[maybe_unused]] HMODULE module_;
    [[maybe_unused]] CriticalSectionLock* lock_;
    [[maybe_unused]] PrinterHandle* printer_;
    std::wstring printerName_;
    DriverDevmodeHost* host_;
    const BYTE* input_ = nullptr;
    BYTE* output_ = nullptr;
    std::unique_ptr<DrvDevmode_S> work_;
    [[maybe_unused]] DriverContext* context_;
    // The work copy is a caller's public part laid over the factory default.
    bool overFactory_ = false;
};
