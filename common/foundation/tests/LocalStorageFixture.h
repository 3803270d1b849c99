// The sample package installed on a fresh stand-in machine, and small helpers the local
// storage tests share.
#pragma once

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/DateTime.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace storagetest {

// SamplePackage writes the package here and open() reads it from here; a test that replaces the
// archive must use the same path.
inline const std::wstring archivePath = L"C:\\Drivers\\QIVS\\qivsdata.cfz";
inline const std::wstring driverName = L"QIVS C500 Series";
inline const std::wstring printerDirectory = L"printer_0001";

inline std::vector<unsigned char> bytesOf(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

inline std::string textOf(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The last argument tells the reader not to collect comments into the value.
inline Json::Value parse(const std::string& text) {
    Json::Value value;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(text, value, false)) << text;
#pragma GCC diagnostic pop
    return value;
}

// Host side of a Windows path of the stand-in machine.
inline std::string host(const std::wstring& windowsPath) {
    return platform::hostPath(windowsPath);
}

inline bool hostExists(const std::wstring& windowsPath) {
    return StorageFileAccess::exists(windowsPath);
}

// A failed ASSERT here returns from this helper only; the calling test records the failure but
// runs on.
inline void writeHost(const std::wstring& windowsPath, const std::string& bytes) {
    ASSERT_TRUE(StorageFileAccess::writeFile(windowsPath, bytesOf(bytes)));
}

// Failure comes back as a marker text, so a comparison in the test fails with a readable message.
inline std::string readHost(const std::wstring& windowsPath) {
    std::vector<unsigned char> bytes;
    if (!StorageFileAccess::readFile(windowsPath, bytes))
        return "<unreadable>";
    return textOf(bytes);
}

// A DateTime moved by a number of seconds.
inline DateTime shifted(const DateTime& time, int seconds) {
    // std::tm counts years from 1900 and months from 0, so both are shifted here and back again
    // below.
    std::tm tm{};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    // timegm reads the fields as UTC, so no local clock change interferes. Going through a count
    // of seconds also handles carries: 23:59:59 on December 31 plus 1 becomes midnight on January
    // 1.
    time_t moved = timegm(&tm) + seconds;
    gmtime_r(&moved, &tm);
    DateTime result;
    result.year = static_cast<uint16_t>(tm.tm_year + 1900);
    result.month = static_cast<uint16_t>(tm.tm_mon + 1);
    result.day = static_cast<uint16_t>(tm.tm_mday);
    result.hour = static_cast<uint16_t>(tm.tm_hour);
    result.minute = static_cast<uint16_t>(tm.tm_min);
    result.second = static_cast<uint16_t>(tm.tm_sec);
    return result;
}

// GoogleTest builds a new fixture for each test, so edits to `data` do not reach the next one.
class SamplePackage : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(data.write(archivePath)); }

    // The order of the extensions matters to callers, since variants are merged in that order. The
    // returned pointer owns the storage.
    std::unique_ptr<LocalStorage> open(const std::vector<std::wstring>& extensions = {L"finisher",
                                                                                      L"booklet"},
                                       const std::wstring& archive = archivePath,
                                       const std::wstring& kind = L"cfz") {
        return std::unique_ptr<LocalStorage>(
            LocalStorage::create(driverName, printerDirectory, archive, extensions, kind));
    }

    // The package contents in memory. Changing them does not affect the installed archive until
    // the test calls write again.
    testsupport::SampleDriverData data;
};

}  // namespace storagetest
