// Stand-ins for the character cache's placement of character objects.
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/ModifyCharDoubles.h"

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/modify.h"

namespace PostDoubles {

// Kept for the whole run, so recorded calls and a changed result carry over to the next test
// unless it assigns a fresh value.
ModifyCharDouble& modifyCharDouble() {
    static ModifyCharDouble d;
    return d;
}

}  // namespace PostDoubles

namespace {

// Copies the placement's fields, so the caller may reuse it, but keeps the object as a bare
// pointer. The id tells which of the two entry points was called.
int recordCall(BYTE id, BYTE* object, const PLACEMENT* p) {
    auto& d = PostDoubles::modifyCharDouble();
    d.calls.push_back({id, object, p->x, p->y, p->xscale, p->yscale});
    return d.result;
}

}  // namespace

int ModifyIDLPutCharBitmap(DRIVERCTX*, DEVSTATE*, BYTE* object, const PLACEMENT* p) {
    return recordCall(0x53, object, p);
}

int ModifyIDLPutCharBitmapUnCache(DRIVERCTX*, DEVSTATE*, BYTE* object, const PLACEMENT* p) {
    return recordCall(0x57, object, p);
}
