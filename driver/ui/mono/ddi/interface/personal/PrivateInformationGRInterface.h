// The personal-data component as the graphics module uses it at a job's first page.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class PrivateInformationGRInterface {
  public:
    virtual ~PrivateInformationGRInterface() = default;
    virtual bool readJobCode(std::vector<BYTE>& document, const std::wstring& jobName) = 0;
    // Reads and removes the job's pop-up result; true when none was stored.
    virtual bool takePopupResult(const std::wstring& jobName) = 0;
};
