// The base of the objects that carry out one export call: the five references every operation
// gets from its export, none of them owned. An operation that does not use one holds null.
#pragma once

#include <windows.h>

class CapsDBDll;
class CriticalSectionLock;
class Encrypt;
class PrinterHandle;

class Operation {
  public:
    Operation(HMODULE module, CriticalSectionLock* lock, Encrypt* translator, CapsDBDll* capsDB,
              PrinterHandle* printer)
        : module_(module),
          lock_(lock),
          translator_(translator),
          capsDB_(capsDB),
          printer_(printer) {}
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

  protected:
    HMODULE module_;
    CriticalSectionLock* lock_;
    Encrypt* translator_;
    CapsDBDll* capsDB_;
    PrinterHandle* printer_;
};
