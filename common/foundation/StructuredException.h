// Processor faults as C++ exceptions: the translator that the driver modules install at process
// attach turns a structured exception into one of these, so that the exports' catch-all
// handlers see it like any other exception. They are thrown by value and caught by reference.
#pragma once

#include <exception>
#include <string>

#include <windows.h>

class structured_exception : public std::exception {
  public:
    explicit structured_exception(const EXCEPTION_POINTERS* pointers);
    const char* what() const noexcept override { return message_.c_str(); }
    const void* address() const { return address_; }

  private:
    const void* address_;
    std::string message_;
};

class access_violation : public structured_exception {
  public:
    using structured_exception::structured_exception;
    const char* what() const noexcept override { return "access violation"; }
};

class divide_by_zero : public structured_exception {
  public:
    using structured_exception::structured_exception;
    const char* what() const noexcept override { return "divide by zero"; }
};

namespace StructuredException {

// Throws the exception of the fault's code: never returns.
[[noreturn]] void translate(unsigned int code, const EXCEPTION_POINTERS* pointers);
// Installs translate for the calling thread. No signal becomes a structured exception on this
// platform, so there is nothing to register; the modules call it where Windows needs it.
void installTranslator();

}  // namespace StructuredException
