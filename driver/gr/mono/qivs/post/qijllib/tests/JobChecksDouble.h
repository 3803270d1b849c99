// Test double of the job checks and the job-information lookup the reader calls.
#pragma once

struct JobChecksDouble {
    int jobInfoResult = 0;
    int globalResult = 0;
    int jobResult = 0;
    int pageResult = 0;
    int jobInfoCalls = 0;
    int globalCalls = 0;
    int jobCalls = 0;
    int pageCalls = 0;
    int jobInfoLookups = 0;
    bool savePassThrough = false;  // the job check saves the pass-through lines

    static JobChecksDouble& get();
    void reset() { *this = JobChecksDouble(); }
};
