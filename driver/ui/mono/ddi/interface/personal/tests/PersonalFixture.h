// The stand-in machine as the personal-data tests use it: a printer interface module with its
// settings file and the maker's job-code translator in the driver folder, and helpers that
// build job-code documents and look at what the stores left in the registry and the common
// folder.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalData.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalDataContext.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"
#include "platform/testing/Machine.h"
#include "platform/testing/Users.h"

namespace personal_test {

using Document = std::vector<BYTE>;
using Members = std::map<std::string, std::string>;

inline const std::wstring kDriverName = L"VELMO QIVS 4536";
inline const std::wstring kDirectoryName = L"p7k2q1";
inline const std::wstring kPrinterName = L"Office 4536";
inline const std::wstring kJobCodeKey = L"SOFTWARE\\VELMO\\JOBCODEv2\\VELMO QIVS 4536";

// The compressed block of a JSON text.
Document document(const std::string& json);
// The JSON text a document holds ("<none>" when it does not inflate).
std::string jsonOf(const Document& document);
// The string members of a document ({"<none>": ""} when it does not open).
Members membersOf(Document document);
// Whether the bytes hold the text in UTF-8, UTF-16LE or the JSON escape of either.
bool holdsInClear(const std::vector<BYTE>& bytes, const std::string& ascii);

// A value of the job-code key in the hive of a user (the process's user when empty).
bool readStored(const std::wstring& valueName, std::vector<BYTE>& bytes, DWORD& type,
                const std::wstring& user = L"", const std::wstring& key = kJobCodeKey);
void writeStored(const std::wstring& valueName, const std::vector<BYTE>& bytes, DWORD type,
                 const std::wstring& user = L"", const std::wstring& key = kJobCodeKey);
// Every value under the job-code key and its sub-keys, of every user.
std::vector<std::vector<BYTE>> everyStoredValue();
// A file of the driver's common folder ("current_jobcode.dat").
std::wstring commonFile(const std::wstring& name);

class PersonalDataTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    PersonalDataContext context(DWORD flags = DriverContext::kPrinterNameFromSpooler,
                                const std::wstring& printerName = kPrinterName);
    std::unique_ptr<PersonalData> make(const std::wstring& printerName = kPrinterName);
    // The translator's bare encoding of a document, as an earlier driver stored it.
    std::vector<BYTE> bareEncoding(const Document& document);

    HMODULE module_ = nullptr;
    CriticalSectionLock lock_;
    std::unique_ptr<Encrypt> translator_;
    DriverContext driverContext_{DriverContext::kPrinterNameFromSpooler};
};

// Runs fn while the calling thread acts as user.
template <typename Fn>
auto asUser(const wchar_t* user, Fn fn) {
    HANDLE token = platform::createUserToken(user);
    EXPECT_TRUE(ImpersonateLoggedOnUser(token));
    auto result = fn();
    RevertToSelf();
    CloseHandle(token);
    return result;
}

}  // namespace personal_test
