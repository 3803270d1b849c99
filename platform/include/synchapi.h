// Waitable kernel objects: mutexes, named or not. Named mutexes are exclusive across the
// threads and processes of the machine (a lock file under the platform root) and recursive
// for the thread that owns them; a mutex whose owner thread or process ended without
// releasing it is handed to the next waiter with WAIT_ABANDONED. The machine has no access
// control: security attributes are checked for their form only.
#pragma once

#include <handleapi.h>
#include <winnt.h>

constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
constexpr DWORD CREATE_MUTEX_INITIAL_OWNER = 0x00000001;

extern "C" {
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES mutexAttributes, BOOL initialOwner, LPCWSTR name);
HANDLE CreateMutexExW(LPSECURITY_ATTRIBUTES mutexAttributes, LPCWSTR name, DWORD flags,
                      DWORD desiredAccess);
HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
}
