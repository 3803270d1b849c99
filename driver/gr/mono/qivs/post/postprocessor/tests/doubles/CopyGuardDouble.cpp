// Test double of the background text pattern, which the page code calls for a text watermark
// with a fore or back pattern: it counts its calls and answers what the test set.
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/CopyGuardDouble.h"

#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"

namespace PostDoubles {

CopyGuardDouble& copyGuard() {
    static CopyGuardDouble d;
    return d;
}

}  // namespace PostDoubles

int QJIM_AddJimonForFreeType(DRIVERCTX*, DEVSTATE*, WMKINFO*, WMKWORK*) {
    ++PostDoubles::copyGuard().calls;
    return PostDoubles::copyGuard().result;
}
