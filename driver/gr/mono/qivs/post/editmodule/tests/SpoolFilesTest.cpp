// The spool files of whole documents written through the edit module: a printer whose spool
// folder and spool-file switches come from its printer data, a document of two job parts, and
// the files that remain in the spool folder after the job end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/EditFixture.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/SpoolPrinter.h"

namespace {

const char kSpoolDir[] = "C:\\spool\\qivs";

class SpoolFiles : public EditFixture {
  protected:
    void SetUp() override {
        EditFixture::SetUp();
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &admin_, &d));
        SpoolPrinter::setText(admin_, L"SpoolDirectory", u"C:\\spool\\qivs");
    }
    void TearDown() override {
        ClosePrinter(admin_);
        EditFixture::TearDown();
    }

    // Two job parts of one page each, written and ended as job 12.
    void printDocument() {
        EDITMODULE* em = edit_enable(printer, EDT_BIND_CLIENT);
        ASSERT_NE(em, EDITMODULE_INVALID);
        EXPECT_STREQ(em->conf->spoolDir, kSpoolDir);
        ASSERT_TRUE(edit_job_start(em, 12));
        Bytes bytes = document({drawing(300, 1)});
        append(bytes, jobText());
        append(bytes, page(drawing(200, 9)));
        ASSERT_EQ(edit_write(em, bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size())
            << log();
        EXPECT_TRUE(edit_job_end(em));
        EXPECT_TRUE(edit_disable(em));
    }

    // The spool files of the kinds a job part and the stream leave.
    static std::vector<std::string> jobFiles() {
        std::vector<std::string> kept;
        for (const std::string& name : SpoolPrinter::files(kSpoolDir)) {
            const std::string kind = name.substr(0, 3);
            if (kind == "QJF" || kind == "QJU" || kind == "QDM" || kind == "QMF")
                kept.push_back(name);
        }
        return kept;
    }

    HANDLE admin_ = nullptr;
};

TEST_F(SpoolFiles, NothingOfTheJobPartsRemainsWithoutTheSwitches) {
    printDocument();
    EXPECT_TRUE(jobFiles().empty());
}

TEST_F(SpoolFiles, QdfSaveKeepsEveryJobPartsFiles) {
    SpoolPrinter::setDword(admin_, L"QDFSave", 1);
    printDocument();
    const std::vector<std::string> expected = {"QDM03051407_00012.00001", "QJF03051407_00012.00001",
                                               "QJF03051407_00012.00002", "QJU03051407_00012.00001",
                                               "QJU03051407_00012.00002"};
    EXPECT_EQ(jobFiles(), expected);
    std::string jobTextBytes =
        SpoolPrinter::read(std::string(kSpoolDir) + "\\QJF03051407_00012.00001");
    EXPECT_EQ(jobTextBytes, kSelection);
    EXPECT_EQ(SpoolPrinter::read(std::string(kSpoolDir) + "\\QDM03051407_00012.00001"),
              std::string(220, '\x11'));
}

TEST_F(SpoolFiles, QmfSaveKeepsTheStreamAsReceived) {
    SpoolPrinter::setDword(admin_, L"QMFSave", 1);
    printDocument();
    EXPECT_EQ(jobFiles(), (std::vector<std::string>{"QMF03051407_00012.00000"}));
    Bytes bytes = document({drawing(300, 1)});
    append(bytes, jobText());
    append(bytes, page(drawing(200, 9)));
    EXPECT_EQ(SpoolPrinter::read(std::string(kSpoolDir) + "\\QMF03051407_00012.00000"),
              std::string(bytes.begin(), bytes.end()));
}

}  // namespace
