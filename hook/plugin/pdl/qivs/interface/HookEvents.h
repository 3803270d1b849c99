// What the plug-in's exports do (HookExports.cpp), and its table of ten event functions. No
// exception leaves any of them; statuses are 1 (done) and 4 (not done).
#pragma once

#include <cstdint>

#include "common/include/HookInterface.h"

namespace HookEvents {

// ActivateHook: a new hook object for the page description language "QIVS" (exactly), or null.
// A null argument answers null with status untouched; any refusal leaves status 4.
HookHandle activate(HMODULE hostInstance, void* hostValue, DriverContext* context,
                    PrinterHandle* printer, const wchar_t* name, const wchar_t* language,
                    int32_t* status);
// InActivateHook: destroys the hook object (nothing for null).
void inactivate(HookHandle hook);
// GetEventHookFuncList: the table (ids 300, 301, 302, 100 to 105, 107) and 1; 0 for null.
int32_t eventList(int32_t flags, EventHookFuncList* list);

}  // namespace HookEvents
