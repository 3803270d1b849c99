// The personal-data component as the printer interface module and the data layer use it:
// job-code documents (compressed blocks of a JSON object) per user and printer.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class PrivateInformationUIInterface {
  public:
    virtual ~PrivateInformationUIInterface() = default;
    virtual bool readDefaultJobCode(std::vector<BYTE>& document) = 0;
    // An empty job name reads the current document, another one the job's temporary document.
    virtual bool readJobCode(std::vector<BYTE>& document, const std::wstring& jobName) = 0;
    virtual bool writeDefaultJobCode(const std::vector<BYTE>& document) = 0;
    // The document may be updated with the stored document's account values.
    virtual bool writeJobCode(std::vector<BYTE>& document, const std::wstring& jobName) = 0;
    virtual void clearCurrentJobCode() = 0;
    virtual void clearJobValues(const std::wstring& jobName) = 0;
};
