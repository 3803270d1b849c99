// Stand-ins for the later subsystems' routines that the post-processor core calls.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_job.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_writer.h"

using namespace PostDoubles;

namespace PostDoubles {

// Lives in one static object for the whole run, so counts add up across tests until
// resetDoubles().
PathEngineDouble& pathEngine() {
    static PathEngineDouble d;
    return d;
}
JobLanguageDouble& jobLanguage() {
    static JobLanguageDouble d;
    return d;
}

void resetDoubles() {
    pathEngine() = PathEngineDouble();
    jobLanguage() = JobLanguageDouble();
}

}  // namespace PostDoubles

// ---- job language ----

int PJL_WriteJobQIJL(VSTOR* storage, GLOBALQIJL*, QIJLDATA* previous, QIJLDATA*, PAGEQIJL*) {
    // The count and the previous settings are noted before the result is looked at, so a failing
    // call is visible to the test as well.
    JobLanguageDouble& d = jobLanguage();
    ++d.calls;
    d.previous = previous;
    // Leaves before the storage is cleared, so after a failure it still holds its earlier content.
    // Any other result goes on to replace that content.
    if (d.result == -1)
        return -1;
    VSTOR_ClearData(storage);
    // An empty text leaves the storage cleared and skips the write.
    if (!d.text.empty())
        VSTOR_Write(storage, d.text.data(), static_cast<DWORD>(d.text.size()));
    return d.result;
}

int PJL_WritePageQIJL(VSTOR* storage, PAGEQIJL* previous, PAGEQIJL*, GLOBALQIJL*) {
    JobLanguageDouble& d = jobLanguage();
    ++d.pageCalls;
    // Copies the width rather than the pointer, so the value outlives the caller's page data; -1
    // records that no previous page was given.
    d.previousPageWidth = previous ? previous->pageWidth : -1;
    // Same order as the job-level writer: a failure returns with the storage untouched.
    if (d.pageResult == -1)
        return -1;
    VSTOR_ClearData(storage);
    if (!d.pageText.empty())
        VSTOR_Write(storage, d.pageText.data(), static_cast<DWORD>(d.pageText.size()));
    return d.pageResult;
}
