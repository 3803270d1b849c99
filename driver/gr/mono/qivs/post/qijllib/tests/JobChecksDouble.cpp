// Test double of the job checks and the job-information lookup: each answers the result a test
// sets and counts its calls, changing no record.
#include "driver/gr/mono/qivs/post/qijllib/tests/JobChecksDouble.h"

#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"
#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"

JobChecksDouble& JobChecksDouble::get() {
    static JobChecksDouble instance;
    return instance;
}

int chkQijlJobInfo(PJLPARSER*) {
    ++JobChecksDouble::get().jobInfoCalls;
    return JobChecksDouble::get().jobInfoResult;
}

int chkGlobalQijlJobParam(PJLPARSER*, GLOBALQIJL*) {
    ++JobChecksDouble::get().globalCalls;
    return JobChecksDouble::get().globalResult;
}

int chkQijlJobParam(HANDLE, PJLPARSER* parser) {
    ++JobChecksDouble::get().jobCalls;
    if (JobChecksDouble::get().savePassThrough && !savePassThroughQijl(parser))
        return -1;
    return JobChecksDouble::get().jobResult;
}

int chkQijlPageParam(PJLPARSER*) {
    ++JobChecksDouble::get().pageCalls;
    return JobChecksDouble::get().pageResult;
}

int getQIVSJobInfo(PJLPARSER*) {
    ++JobChecksDouble::get().jobInfoLookups;
    return 0;
}
