// The background text pattern and copy-guard images of a text watermark whose fore or back
// pattern is not NONE; the page code dispatches to it instead of the plain text watermark.
#pragma once

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct WMKINFO;
struct WMKWORK;

// 1 when the copy-guard image was added to the page list.
int QJIM_AddJimonForFreeType(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* watermark, WMKWORK* work);
