// A library for scripts to call into: api selects an export, the with_ operations queue up to
// 20 arguments of 64 bits each, and a call operation calls it as a plain C function of that many
// integer arguments (the platform's calling convention), then clears the selection and the
// queue.
//
// A C++ exception escaping the callee is caught and gives 0. A processor fault is not: the
// platform turns no signal into a structured exception. Addresses handed to or returned by the
// callee are the script's responsibility.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "common/script/NativeMemory.h"

namespace Native {

class Dll {
  public:
    static constexpr size_t maxArguments = 20;

    // LoadLibraryA of the name, else of the name and ".dll"; null when neither loads.
    explicit Dll(const std::string& name);
    virtual ~Dll();
    Dll(const Dll&) = delete;
    Dll& operator=(const Dll&) = delete;

    // A final "W" becomes "A"; not found, the name with "A" appended is tried.
    Dll& api(const std::string& name);
    // Sign-extended to 64 bits; the four widths are one operation.
    Dll& with_int(int32_t value);
    // A zero-terminated copy in the text slot of the argument's position.
    Dll& with_string(const std::string& text);
    Dll& with_ptr(const Pointer& pointer);

    void call() { invoke(); }
    uint32_t call_byte() { return static_cast<uint8_t>(invoke()); }
    uint32_t call_word() { return static_cast<uint16_t>(invoke()); }
    uint32_t call_dword() { return static_cast<uint32_t>(invoke()); }
    int32_t call_int() { return static_cast<int32_t>(invoke()); }
    Pointer call_ptr() { return Pointer(invoke(), 0); }
    Pointer call_ptr(uint32_t size) { return Pointer(invoke(), size); }

    bool loaded() const { return module_ != nullptr; }
    bool selected() const { return function_ != nullptr; }
    size_t queued() const { return arguments_.size(); }

  private:
    // 0 without a selection, with more than 20 arguments, or when the callee throws.
    uint64_t invoke();

    HMODULE module_ = nullptr;
    FARPROC function_ = nullptr;
    std::vector<uint64_t> arguments_;
    std::array<std::string, maxArguments> texts_;
};

}  // namespace Native
