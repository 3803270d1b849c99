// The watermark library's entry points as the page code calls them: each call is recorded with
// the page record it was handed.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

using PostDoubles::watermarkLayer;

namespace {

// Serves both watermark entry points, which pass their own name so that a test can tell them
// apart. dev and work must not be null. The form recording state is overwritten by each call, so a
// test sees that of the last one.
int recordWatermark(const char* entry, DEVSTATE* dev, const WMKWORK* work) {
    PostDoubles::WatermarkLayerDouble& d = watermarkLayer();
    d.watermarks.push_back({entry, *work});
    d.formRecordingSeen = dev->form_recording;
    return d.result;
}

// Building a std::string from a null pointer is undefined, so a missing text is recorded as an
// empty one.
std::string text(const char* s) {
    return s ? s : "";
}

}  // namespace

int QWMK_AddStringWaterMarkForFreeType(DRIVERCTX*, DEVSTATE* dev, WMKINFO*, WMKWORK* work) {
    return recordWatermark(__func__, dev, work);
}

int QWMK_AddImageWaterMark(DRIVERCTX*, DEVSTATE* dev, WMKINFO*, DRIVERCTX*, WMKWORK* work) {
    return recordWatermark(__func__, dev, work);
}

int QCAP_AddHeaderAndFooterForFreeType(DRIVERCTX*, DEVSTATE*, CAPWORK* work) {
    PostDoubles::CaptionCall call{};
    call.level = work->level;
    call.page_number = work->page_number;
    call.device_width = work->device_width;
    call.device_height = work->device_height;
    call.resolution = work->resolution;
    call.rotation = work->rotation;
    call.black_text = work->black_text;
    call.date = text(work->date);
    call.job_name = text(work->job_name);
    call.user_name = text(work->user_name);
    // Disabled entries are recorded too, so a test can check what was left off.
    for (int n = 0; n < CAP_COUNT; ++n) {
        call.enabled[n] = work->entries[n].enabled;
        call.position[n] = work->entries[n].position;
        call.text[n] = text(work->entries[n].text);
    }
    watermarkLayer().captions.push_back(call);
    return watermarkLayer().result;
}

// The box is read without a check, so it must not be null.
int AddMark(DRIVERCTX*, DEVSTATE*, const MARKBOX* box) {
    watermarkLayer().marks.push_back(*box);
    return watermarkLayer().result;
}

// Looks at neither argument: the answer is whatever the test set beforehand, and the counter shows
// that a comparison was asked for.
int WMKINFO_IsEqual(const WMKINFO*, const WMKINFO*) {
    ++watermarkLayer().compared;
    return watermarkLayer().equal;
}
