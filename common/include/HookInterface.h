// The hook-module interface as both sides see it: the three exports of a hook module, its
// table of event functions, and the function type of every event id the hosts raise. Every
// event function takes the hook handle that ActivateHook returned first; a status word is
// preset by the host (2 for a required module, 4 otherwise).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class DriverContext;
class Encrypt;
class MetaDataIF;
class PrinterHandle;

typedef void* HookHandle;

struct EventHookEntry {
    int64_t eventId;
    void* function;
};
static_assert(sizeof(EventHookEntry) == 16, "EventHookEntry");
static_assert(offsetof(EventHookEntry, function) == 8, "EventHookEntry.function");

// Filled by GetEventHookFuncList into a record the host allocated and zeroed; the table
// stays the module's.
struct EventHookFuncList {
    int32_t count;
    const EventHookEntry* entries;
};
static_assert(sizeof(EventHookFuncList) == 16, "EventHookFuncList");
static_assert(offsetof(EventHookFuncList, entries) == 8, "EventHookFuncList.entries");

// The exports.
typedef HookHandle (*ActivateHookProc)(HMODULE hostModule, void* hostValue, DriverContext* context,
                                       PrinterHandle* printer, const wchar_t* name,
                                       const wchar_t* language, int32_t* status);
typedef void (*InActivateHookProc)(HookHandle hook);
typedef int32_t (*GetEventHookFuncListProc)(int32_t flags, EventHookFuncList* list);

// Event ids: the capability database's feature events, the print-time broadcast, the
// user-interface module's dialog events and the document events.
enum HookEventId : int64_t {
    kHookInitialize = 100,
    kHookTerminate = 101,
    kHookListFeatures = 102,
    kHookOfferValue = 103,
    kHookDescribeFeature = 104,
    kHookResolveFeature = 105,
    kHookNotify = 106,
    kHookReleaseRecord = 107,
    kHookRenderBegin = 200,
    kHookRenderEnd = 201,
    kHookRenderEvent = 202,
    kHookBeginDialogs = 300,
    kHookEndDialogs = 301,
    kHookOpenDialog = 302,
    kHookDocumentEvent = 402,
};

// The event functions, by id.
typedef void (*HookEvent100)(HookHandle hook, const void* initArgs);
typedef void (*HookEvent101)(HookHandle hook);
typedef void* (*HookEvent102)(HookHandle hook);  // first INFO record, or null
typedef int32_t (*HookEvent103)(HookHandle hook, const wchar_t* feature, const wchar_t* value);
typedef void* (*HookEvent104)(HookHandle hook, const wchar_t* feature);  // ITEM record
typedef void (*HookEvent105)(HookHandle hook, const wchar_t* feature, int32_t* result);
typedef void (*HookEvent106)(HookHandle hook, const void* notice);
typedef void (*HookEvent107)(HookHandle hook, void* record);
typedef void (*HookEvent200)(HookHandle hook, int32_t* status);
typedef void (*HookEvent201)(HookHandle hook);
// a: the event's name ("grpre_startjob", ...); b to e: its records (event record, PDEV,
// writer record, ...).
typedef void (*HookEvent202)(HookHandle hook, const wchar_t* a, void* b, void* c, void* d, void* e,
                             int32_t* status);
typedef void (*HookEvent300)(HookHandle hook, int32_t* status);
typedef void (*HookEvent301)(HookHandle hook);
typedef void (*HookEvent302)(HookHandle hook, const wchar_t* dialog, HWND owner,
                             MetaDataIF* metadata, int32_t* status);
typedef void (*HookEvent402)(HookHandle hook, HDC dc, ULONG code, ULONG inputSize, void* input,
                             LONG outputSize, void* output, DriverContext* context,
                             Encrypt* translator, MetaDataIF* model, const wchar_t* text,
                             int32_t* status);

// Status words.
constexpr int32_t kHookStatusDone = 1;
constexpr int32_t kHookStatusRequiredPreset = 2;
constexpr int32_t kHookStatusNotDone = 4;
