// Test double of the job-information lookup: counts its calls and fills nothing.
#include "driver/gr/mono/qivs/post/qijllib/tests/JobInfoDouble.h"

#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"

JobInfoDouble& JobInfoDouble::get() {
    static JobInfoDouble instance;
    return instance;
}

int getQIVSJobInfo(PJLPARSER*) {
    ++JobInfoDouble::get().lookups;
    return 0;
}
