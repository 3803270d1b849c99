// Whole private DEVMODE records for the metadata and validation objects: the printer's stored
// default and the factory default built from the driver archive.
#pragma once

#include <windows.h>

class DeviceDBIF {
  public:
    virtual ~DeviceDBIF() = default;
    virtual DWORD getDevmodeSize() = 0;
    // buffer: 4840 bytes, left unchanged on failure.
    virtual bool getPrinterDevmode(BYTE* buffer) = 0;
    // buffer: 4840 bytes, zero-filled first.
    virtual bool getFactoryDefaultDevmode(BYTE* buffer) = 0;
};
