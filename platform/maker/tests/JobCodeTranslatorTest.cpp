// The job-code translator stand-in: a real, reversible translation behind the four-entry
// table, refusing what a caller gets wrong.
#include <gtest/gtest.h>

#include <JobCodeTranslator.h>

#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "platform/testing/Machine.h"
#include "platform/testing/MakerLibraries.h"
#include "platform/testing/TempRoot.h"

namespace {

// Drives a translator library through the function table it hands out, with real files in a test
// folder. The fixture installs the library, writes its settings file, loads it and fetches the
// table; run() then takes one translator through create, parameter, size query, translation and
// release. The tests compare result codes and bytes, and some rewrite the settings file while the
// library is loaded, which counts because it is read again at the calls. The parameter in the code
// and the one in the file must agree for encoding and decoding to work.
const std::wstring kFolder = L"C:\\Drivers\\";
// The same 15 bytes that settings() writes as hexadecimal digits; change both together, or
// encoding and decoding are refused with 3.
const unsigned char kParameter[15] = {0x51, 0x46, 0xA2, 0x0C, 0x33, 0xD1, 0xE7, 0x09,
                                      0x4B, 0x8E, 0x61, 0xF0, 0xA2, 0xC4, 0x55};

using Bytes = std::vector<unsigned char>;

class JobCodeTranslatorTest : public ::testing::Test {
  protected:
    // The settings file is in place before the library is loaded and asked for its table, since
    // the file can decide that answer.
    void SetUp() override {
        platform::testing::installJobCodeTranslator(kFolder);
        settings("");
        module_ = LoadLibraryW((kFolder + L"qjcode64.dll").c_str());
        ASSERT_NE(module_, nullptr);
        getInterface_ = procCast<JCGetInterfaceProc>(GetProcAddress(module_, "JCGetInterface"));
        dispose_ = procCast<JCDisposeInterfaceProc>(GetProcAddress(module_, "JCDisposeInterface"));
        ASSERT_TRUE(getInterface_ && dispose_);
        ASSERT_EQ(getInterface_(JC_INTERFACE_VERSION, &table_), 0);
    }
    // The table goes back first: dispose_ points into the module and cannot be called once that is
    // unloaded.
    void TearDown() override {
        dispose_(table_);
        FreeLibrary(module_);
    }
    // Writes the whole file anew. The extra lines come last and so fall into the [translator]
    // section; each needs its own line end.
    void settings(const std::string& extra) {
        platform::testing::writeFile(
            platform::hostPath(kFolder + L"qjcode64.ini"),
            "[translator]\r\nParameter=5146A20C33D1E7094B8E61F0A2C455\r\n" + extra);
    }

    // Translates with a translator of the kind; the library's result code.
    INT run(DWORD kind, const Bytes& in, Bytes& out, const void* parameter = kParameter) {
        JCTranslator t = nullptr;
        INT rc = table_->createTranslator(kind, &t);
        // No translator was made, so there is nothing to release, and out keeps its old content.
        if (rc != 0)
            return rc;
        // The other kinds refuse a parameter, so it is set for these two alone. A null parameter
        // skips the step, which lets a test see the code for a translator without one.
        if (parameter && (kind == JC_KIND_ENCODE || kind == JC_KIND_DECODE))
            rc = table_->setTranslationInfo(t, JC_INFO_PARAMETER, parameter, JC_PARAMETER_SIZE);
        // Stays 0 when setting the parameter fails, so out ends up empty then.
        DWORD size = 0;
        if (rc == 0)
            rc = table_->translateData(t, in.data(), static_cast<DWORD>(in.size()), nullptr, 0,
                                       &size);
        // The first translateData call, without a buffer, has only reported the size; the second
        // one fills out.
        out.assign(size, 0);
        if (rc == 0)
            rc = table_->translateData(t, in.data(), static_cast<DWORD>(in.size()), out.data(),
                                       size, &size);
        // Reached with or without an error in the steps after creation; rc keeps the code of the
        // step that failed.
        table_->releaseTranslator(t);
        return rc;
    }

    HMODULE module_ = nullptr;
    JCGetInterfaceProc getInterface_ = nullptr;
    JCDisposeInterfaceProc dispose_ = nullptr;
    JCFunctionTable* table_ = nullptr;
};

Bytes bytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

}  // namespace

TEST_F(JobCodeTranslatorTest, DecodeReversesEncodeAndEncodingIsNoCopy) {
    // The explicit length keeps the NUL inside the text; without it the string would end after
    // "code", at 4 bytes instead of 7.
    const Bytes plain = bytes(std::string("code\0 9", 7));
    Bytes encoded, decoded;
    ASSERT_EQ(run(JC_KIND_ENCODE, plain, encoded), 0);
    // Encoded data is two hexadecimal digits a byte, so 7 bytes become 14.
    EXPECT_EQ(encoded.size(), 2 * plain.size());
    EXPECT_NE(encoded, plain);
    ASSERT_EQ(run(JC_KIND_DECODE, encoded, decoded), 0);
    EXPECT_EQ(decoded, plain);
}

TEST_F(JobCodeTranslatorTest, CallersThatDoNotShareTheParameterAreRefused) {
    Bytes out;
    const unsigned char other[15] = {};
    EXPECT_EQ(run(JC_KIND_ENCODE, bytes("x"), out, other), 3);
    EXPECT_EQ(run(JC_KIND_ENCODE, bytes("x"), out, nullptr), 4);  // no parameter set
    // Takes the configured parameter away under the loaded library, so the default parameter of
    // run(), good until now, is refused.
    platform::testing::writeFile(platform::hostPath(kFolder + L"qjcode64.ini"), "");
    EXPECT_EQ(run(JC_KIND_ENCODE, bytes("x"), out), 3);  // none configured
}

TEST_F(JobCodeTranslatorTest, BadRequestsGetTheirCodes) {
    JCTranslator t = nullptr;
    EXPECT_EQ(table_->createTranslator(5, &t), 2);
    EXPECT_EQ(t, nullptr);
    Bytes out;
    EXPECT_EQ(run(JC_KIND_DECODE, bytes("ABC"), out), 5);  // odd length
    EXPECT_EQ(run(JC_KIND_DECODE, bytes("ZZ"), out), 5);   // no hexadecimal
    ASSERT_EQ(table_->createTranslator(JC_KIND_DATA, &t), 0);
    unsigned char small[1];
    DWORD size = 0;
    // Two bytes into a buffer of one: refused with 6, not cut.
    EXPECT_EQ(table_->translateData(t, "ab", 2, small, 1, &size), 6);
    EXPECT_EQ(table_->setTranslationInfo(t, JC_INFO_PARAMETER, kParameter, 15), 3);  // kind 1
    table_->releaseTranslator(t);

    JCFunctionTable* none = nullptr;
    // An unknown interface version leaves the pointer null, and disposing of that null is an error
    // too.
    EXPECT_EQ(getInterface_(641, &none), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(dispose_(none), 0);
}

TEST_F(JobCodeTranslatorTest, TheInterfaceAnswerIsASetting) {
    // The fixture already holds its table from SetUp, so TearDown still has one to dispose of
    // although this request gets none.
    settings("GetInterfaceResult=9\r\n");
    JCFunctionTable* table = nullptr;
    EXPECT_EQ(getInterface_(JC_INTERFACE_VERSION, &table), 9);
    EXPECT_EQ(table, nullptr);
}
