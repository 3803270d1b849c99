// Doubles of the later services the edit module calls: the job-information lookup of the
// job-language reader.
#include "driver/gr/mono/qivs/post/editmodule/tests/doubles/EditDoubles.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"

namespace EditDoubles {

void resetDoubles() {
    post() = PostProcessorDouble();
}

}  // namespace EditDoubles

// Job information of the job-language reader.

int getQIVSJobInfo(PJLPARSER*) {
    return 0;
}
