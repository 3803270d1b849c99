// The owner of one thread-local storage slot of the module; the slot is freed with the object.
#pragma once

#include <windows.h>

class GenericTLS {
  public:
    // Null when no slot is left.
    static GenericTLS* create();
    ~GenericTLS();
    GenericTLS(const GenericTLS&) = delete;
    GenericTLS& operator=(const GenericTLS&) = delete;

    // The calling thread's value; null when none was set.
    void* get() const;
    bool set(void* value) const;
    DWORD index() const { return index_; }

  private:
    explicit GenericTLS(DWORD index) : index_(index) {}

    DWORD index_;
};
