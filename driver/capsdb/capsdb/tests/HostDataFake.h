// A host's printer data for tests: values by name, with a log of the calls made.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/include/HostBlocks.h"

// The callbacks are static and find their object through the context pointer, which block() sets
// to this. The fake must therefore outlive the blocks it hands out and must not be moved
// meanwhile.
struct HostDataFake {
    std::map<std::wstring, std::vector<BYTE>> values;
    std::vector<std::wstring> calls;  // "read:name:size" / "write:name:size"
    // When false, a short buffer is filled as far as it goes and the read reports success: of a
    // 10-byte value read with size 4, 4 bytes are copied and needed is 10.
    bool refuseShortBuffers = true;

    static BOOL write(void* context, LPCWSTR name, const void* data, DWORD size) {
        auto* self = static_cast<HostDataFake*>(context);
        self->calls.push_back(L"write:" + std::wstring(name) + L":" + std::to_wstring(size));
        const BYTE* p = static_cast<const BYTE*>(data);
        self->values[name] = std::vector<BYTE>(p, p + size);
        return 1;
    }
    static BOOL read(void* context, LPCWSTR name, void* buffer, DWORD size, DWORD* needed) {
        auto* self = static_cast<HostDataFake*>(context);
        self->calls.push_back(L"read:" + std::wstring(name) + L":" + std::to_wstring(size));
        auto it = self->values.find(name);
        // An unknown name leaves needed at 0, while a refused short buffer or a null buffer leaves
        // the full size there, so a caller can tell the two failures apart.
        if (it == self->values.end()) {
            *needed = 0;
            return 0;
        }
        *needed = static_cast<DWORD>(it->second.size());
        if (buffer == nullptr || size < it->second.size()) {
            if (!self->refuseShortBuffers && buffer != nullptr) {
                std::copy(it->second.begin(), it->second.begin() + size,
                          static_cast<BYTE*>(buffer));
                return 1;
            }
            return 0;
        }
        std::copy(it->second.begin(), it->second.end(), static_cast<BYTE*>(buffer));
        return 1;
    }

    // A host that cannot be written to is shown by a null write callback, not by one that fails.
    CDB_DataAccess_S block(bool writable = true) {
        return CDB_DataAccess_S{this, writable ? &HostDataFake::write : nullptr,
                                &HostDataFake::read};
    }
};
