// Typed access to the host's printer data through a copy of its CDB_DataAccess_S block:
// narrow value names are converted in the thread's ANSI code page, values are read and
// written as raw bytes, 32-bit numbers or wide texts (stored as UTF-16 without terminator).
// Every operation answers false (0) without calling anything when its callback is missing.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "common/include/HostBlocks.h"

class DataAccessAdapter {
  public:
    DataAccessAdapter() = default;
    explicit DataAccessAdapter(const CDB_DataAccess_S& block)
        : context_(block.context), write_(block.write), read_(block.read) {}
    DataAccessAdapter(const DataAccessAdapter&) = default;
    DataAccessAdapter& operator=(const DataAccessAdapter&) = default;

    // Asks for the size first, then reads that many bytes. With a size of 0 the vector is
    // left as it is and the first read's answer is returned.
    virtual bool readBinary(const std::string& name, std::vector<BYTE>& out);
    // One read into the caller's buffer: the size needed on success, else 0.
    virtual DWORD readBuffer(const std::string& name, void* buffer, DWORD size);
    // Four bytes, little-endian.
    virtual bool readDword(const std::string& name, DWORD* out);
    // A text of at most 512 UTF-16 units (1024-byte buffer), up to its first NUL.
    virtual bool readString(const std::wstring& name, std::wstring* out);
    virtual bool writeBinary(const std::string& name, const void* data, DWORD size);
    virtual bool writeDword(const std::string& name, DWORD value);
    virtual bool writeString(const std::wstring& name, const std::wstring& value);

    // No virtual destructor: the adapter is embedded in its owner, never deleted through a
    // pointer.
    ~DataAccessAdapter() = default;

  private:
    void* context_ = nullptr;
    CDB_WriteDataFunc write_ = nullptr;
    CDB_ReadDataFunc read_ = nullptr;
};
