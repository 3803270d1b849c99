// The recording post-processor the graphics module's job tests load: what it records, its
// write faults, and its form without DrvSplStartDocEx.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

// These signatures must match the module's exports, since the functions are reached by name and
// the compiler cannot check them. StartDocProc serves both DrvSplStartDocEx and DrvSplStartDoc.
typedef HANDLE (*StartDocProc)(HANDLE, DWORD);
typedef BOOL (*WriteProc)(HANDLE, LPVOID, DWORD, LPDWORD);
typedef BOOL (*PageProc)(HANDLE);
typedef void (*CloseProc)(HANDLE);

// Relies on QIVS_GR_FIXTURES being an absolute Linux path, whose leading slash becomes the
// backslash after the drive.
std::wstring fixture(const std::string& file) {
    std::string linux = std::string(QIVS_GR_FIXTURES) + "/" + file;
    std::replace(linux.begin(), linux.end(), '/', '\\');
    return L"Z:" + std::wstring(linux.begin(), linux.end());
}

std::string readOrEmpty(const wchar_t* path) {
    return platform::testing::readFile(platform::hostPath(path));
}

class SpoolCaptureTest : public ::testing::Test {
  protected:
    // module_ is still null when loading failed, and then there is nothing to free.
    void TearDown() override {
        if (module_)
            FreeLibrary(module_);
    }
    void load(const std::string& file) {
        module_ = LoadLibraryW(fixture(file).c_str());
        ASSERT_NE(module_, nullptr) << file;
    }
    // The caller picks T to fit the export; load must have run first.
    template <typename T>
    T proc(const char* name) {
        return procCast<T>(GetProcAddress(module_, name));
    }
    HMODULE module_ = nullptr;
};

TEST_F(SpoolCaptureTest, RecordsCallsBytesAndWriteFaults) {
    load("spoolcapture.dll");
    // Written before the document starts, so the faults are in place for the writes below.
    platform::testing::writeFile(platform::hostPath(L"C:\\spoolcapture.ini"), "short=2\nfail=3\n");
    HANDLE doc = proc<StartDocProc>("DrvSplStartDocEx")(reinterpret_cast<HANDLE>(1), 7);
    ASSERT_NE(doc, nullptr);
    proc<PageProc>("DrvSplStartPage")(doc);
    char bytes[] = "abcdef";
    // Starts at a value no write here should report, so a count left untouched would show up.
    DWORD written = 99;
    auto write = proc<WriteProc>("DrvSplWritePrinter");
    EXPECT_TRUE(write(doc, bytes, 3, &written));
    EXPECT_EQ(written, 3u);
    // The short write still succeeds, but reports only two of its three bytes as taken.
    EXPECT_TRUE(write(doc, bytes + 3, 3, &written));
    EXPECT_EQ(written, 2u);
    EXPECT_FALSE(write(doc, bytes, 3, &written));
    EXPECT_EQ(written, 0u);
    proc<PageProc>("DrvSplEndPage")(doc);
    proc<PageProc>("DrvSplEndDoc")(doc);
    proc<CloseProc>("DrvSplClose")(doc);
    // The log holds the length asked for, so the short and the failed write both appear as 3. The
    // data file holds only what was accepted: abc, then de, then nothing.
    EXPECT_EQ(readOrEmpty(L"C:\\spoolcapture.log"),
              "StartDocEx 7\nStartPage\nWrite 3\nWrite 3\nWrite 3\nEndPage\nEndDoc\nClose\n");
    EXPECT_EQ(readOrEmpty(L"C:\\spoolcapture.bin"), "abcde");
}

TEST_F(SpoolCaptureTest, PlainFormHasNoStartDocEx) {
    load("spoolcapture_plain.dll");
    EXPECT_EQ(GetProcAddress(module_, "DrvSplStartDocEx"), nullptr);
    // A null printer handle is what the log's noprinter mark reflects; the other test passes a
    // non-null one and gets no mark.
    HANDLE doc = proc<StartDocProc>("DrvSplStartDoc")(nullptr, 3);
    proc<CloseProc>("DrvSplClose")(doc);
    EXPECT_EQ(readOrEmpty(L"C:\\spoolcapture.log"), "StartDoc 3 noprinter\nClose\n");
}

}  // namespace
