// Doubles of the later services the edit module calls: the print log, merge and form files,
// and the job-information lookup of the job-language reader.
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_layout.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_merge.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_printlog.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/doubles/EditDoubles.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/postprocessor/zozezo.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"

using EditDoubles::later;
using EditDoubles::post;

namespace {

void record(const char* call, long number = -1) {
    char text[96];
    if (number < 0) {
        snprintf(text, sizeof text, "%s", call);
    } else {
        snprintf(text, sizeof text, "%s %ld", call, number);
    }
    post().calls.push_back(text);
}

}  // namespace

namespace EditDoubles {

LaterServicesDouble& later() {
    static LaterServicesDouble d;
    return d;
}

void resetDoubles() {
    post() = PostProcessorDouble();
    later() = LaterServicesDouble();
}

}  // namespace EditDoubles


// Print log.

BOOL logInit(EDITMODULE*) {
    record("logInit");
    return TRUE;
}

BOOL fillLog2(EDITMODULE* em) {
    record("fillLog2", em->currPaper != nullptr ? em->currPaper->number : 0);
    return TRUE;
}

BOOL logEnd(EDITMODULE*) {
    record("logEnd");
    return TRUE;
}

// Merge and form files: the header carries only its signature.

BOOL edt_iobj_set_mergeheader(EDITMODULE*, BYTE* header, const char* signature, const char*,
                              const char*, const char*, GLOBALQIJL*, const char*) {
    record("edt_iobj_set_mergeheader");
    memset(header, 0, EDT_FILE_HEADER_SIZE);
    memcpy(header, signature, strlen(signature));
    return TRUE;
}

// A read form holds a form page whose drawing data are the bytes of formData.
BOOL edt_iobj_read_formdata(EDITMODULE* em) {
    record("edt_iobj_read_formdata");
    if (later().failFormRead) {
        return FALSE;
    }
    auto* form = static_cast<EDTFORMDATA*>(edit_alloc(em, sizeof(EDTFORMDATA)));
    form->settings = static_cast<PAGEQIJL*>(edit_alloc(em, sizeof(PAGEQIJL)));
    form->pageData = VSTOR_CreateMemory(0, 1);
    const std::string& data = later().formData;
    VSTOR_Write(form->pageData, data.data(), static_cast<DWORD>(data.size()));
    em->formData = form;
    return TRUE;
}

// Job information of the job-language reader.

int getQIVSJobInfo(PJLPARSER*) {
    return 0;
}
