// Test double of the job-information lookup the reader calls at the first job text.
#pragma once

struct JobInfoDouble {
    int lookups = 0;
    static JobInfoDouble& get();
};
