// The records the graphics module hands to the hook modules serving "render" with event 202:
// argument b is the event record, c the PDEV (opaque to the module), d the writer record.
// Both sides include this header, so the layout is fixed here.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class PaperDB;
class MediaTypeDB;

inline constexpr wchar_t kRenderEventStartJob[] = L"grpre_startjob";
inline constexpr wchar_t kRenderEventStartPage[] = L"grpre_startpage";

// The databases belong to the host's settings model; the settings text is one JSON object,
// UTF-8 and zero-terminated, valid during the call.
struct RenderEvent_S {
    PaperDB* paperDB;
    MediaTypeDB* mediaTypeDB;
    void* reserved1;
    void* reserved2;
    const char* settingsText;
};
static_assert(sizeof(RenderEvent_S) == 40, "RenderEvent_S");
static_assert(offsetof(RenderEvent_S, paperDB) == 0, "RenderEvent_S.paperDB");
static_assert(offsetof(RenderEvent_S, mediaTypeDB) == 8, "RenderEvent_S.mediaTypeDB");
static_assert(offsetof(RenderEvent_S, settingsText) == 32, "RenderEvent_S.settingsText");

// Puts the text into the display-list stream as the job text (grpre_startjob) or page text
// (grpre_startpage) item; a null text or a length of 0 fails.
typedef BOOL (*RenderTextWriterProc)(void* pdev, const char* text, ULONG length);

struct RenderTextWriter_S {
    RenderTextWriterProc write;
};
static_assert(sizeof(RenderTextWriter_S) == 8, "RenderTextWriter_S");
