// Calls run inside the activation context of a module's own manifest (resource 2), as a
// library built isolation-aware makes them; without that context they run as they are.
#pragma once

#include <utility>

#include <windows.h>

class IsolationScope {
  public:
    explicit IsolationScope(HMODULE module);
    ~IsolationScope();
    IsolationScope(const IsolationScope&) = delete;
    IsolationScope& operator=(const IsolationScope&) = delete;

  private:
    HANDLE context_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

template <class Call>
auto runIsolated(HMODULE module, Call&& call) {
    IsolationScope scope(module);
    return std::forward<Call>(call)();
}
