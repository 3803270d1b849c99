// Kernel handles of the stand-in: a HANDLE names a reference to a KernelObject in a
// process-wide table. CloseHandle drops the reference; the object dies with its last one.
#pragma once

#include <memory>

#include <handleapi.h>

#include "platform/testing/Machine.h"

namespace platform {

class KernelObject {
  public:
    virtual ~KernelObject() = default;
    // Called by CloseHandle before the reference goes; false fails the close.
    virtual bool onClose() { return true; }
};

// Adds a reference to the table and answers its handle (never null or INVALID_HANDLE_VALUE).
HANDLE makeHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null (last error ERROR_INVALID_HANDLE) when the handle is
// unknown or names an object of another type.
std::shared_ptr<KernelObject> lookupHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> lookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(lookupHandle(handle));
}

}  // namespace platform
