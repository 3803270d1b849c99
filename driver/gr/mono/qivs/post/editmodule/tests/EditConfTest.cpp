// The edit module's configuration: Windows and system temporary folder, output procedures of
// both bindings, printer and port name, the spool folder and its fallbacks, the spool-file
// switches, and the spool-folder search and free-space query.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/BareEditModule.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/SpoolPrinter.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/SystemModules.h"

namespace {

const char kMakerKey[] = "SOFTWARE\\VELMO\\QIVSDrv";
// The fallback ends in a backslash, while configured folders are expected back as they were given,
// without one. The string comparisons depend on this.
const char kDefaultSpoolDir[] = "C:\\ProgramData\\VELMO\\temp\\";

// Gives each test an open printer and puts the SYSTEMDRIVE variable back afterwards, since some
// tests change it for the whole process.
class EditConf : public ::testing::Test {
  protected:
    void SetUp() override {
        printer_ = SpoolPrinter::add();
        ASSERT_NE(printer_, nullptr);
        char old[MAX_PATH] = {};
        // A result of 0 is taken as an unset variable, which TearDown has to remove again rather
        // than set to an empty text.
        hadSystemDrive_ = GetEnvironmentVariableA("SYSTEMDRIVE", old, sizeof old) != 0;
        oldSystemDrive_ = old;
    }
    void TearDown() override {
        // A null value deletes the variable.
        SetEnvironmentVariableA("SYSTEMDRIVE", hadSystemDrive_ ? oldSystemDrive_.c_str() : nullptr);
        ClosePrinter(printer_);
    }

    // The spool folder a configuration of the printer settles on.
    std::string spoolDir() {
        BareEditModule bare(printer_);
        EXPECT_EQ(edt_conf_sysinit(&bare.conf), 1);
        EXPECT_EQ(edt_set_spool_dir(&bare.em, &bare.conf), 1);
        return bare.conf.spoolDir;
    }

    HANDLE printer_ = nullptr;
    bool hadSystemDrive_ = false;
    std::string oldSystemDrive_;
};

TEST_F(EditConf, SystemFoldersComeFromTheWindowsFolder) {
    EDTCONF conf{};
    ASSERT_EQ(edt_conf_sysinit(&conf), 1);
    EXPECT_STREQ(conf.windowsDir, "C:\\Windows");
    EXPECT_STREQ(conf.sysTempDir, "C:\\TEMP");
    // A null configuration is refused with -1 instead of being written to.
    EXPECT_EQ(edt_conf_sysinit(nullptr), -1);
}

TEST_F(EditConf, ClientBindingUsesTheSpoolerClientAndAnsiNames) {
    BareEditModule bare(printer_, EDT_BIND_CLIENT);
    ASSERT_EQ(edt_conf_sysinit(&bare.conf), 1);
    ASSERT_EQ(edt_conf_init(&bare.em, &bare.conf), 1);
    // The client binding loads no library; its procedures are the functions this program is linked
    // with.
    EXPECT_EQ(bare.conf.library, nullptr);
    EXPECT_EQ(bare.conf.writeProc, &WritePrinter);
    EXPECT_EQ(bare.conf.getPrinterProc, &GetPrinterA);
    EXPECT_STREQ(bare.conf.printerName, "QIVS Office");
    EXPECT_STREQ(bare.conf.portName, "C:\\out\\job.prn");
}

TEST_F(EditConf, SpoolssBindingUsesItsExportsAndWideNames) {
    BareEditModule bare(printer_, EDT_BIND_SPOOLSS);
    ASSERT_EQ(edt_conf_sysinit(&bare.conf), 1);
    ASSERT_EQ(edt_conf_init(&bare.em, &bare.conf), 1);
    ASSERT_NE(bare.conf.library, nullptr);
    // The write procedure has to be the loaded library's own export. The casts to void* allow the
    // comparison between differently typed function pointers.
    EXPECT_EQ(reinterpret_cast<void*>(bare.conf.writeProc),
              reinterpret_cast<void*>(GetProcAddress(bare.conf.library, "WritePrinter")));
    EXPECT_EQ(reinterpret_cast<void*>(bare.conf.getPrinterProc),
              reinterpret_cast<void*>(&GetPrinterW));
    // The record is read with wide names in this binding, yet the configuration keeps them as char
    // text, so both bindings must end with equal strings.
    EXPECT_STREQ(bare.conf.printerName, "QIVS Office");
    EXPECT_STREQ(bare.conf.portName, "C:\\out\\job.prn");
}

TEST_F(EditConf, AMissingSpoolssExportFailsTheConfiguration) {
    for (const char* name : {"WritePrinter", "GetPrinterW"}) {
        // The reset comes before each removal so that one pass's missing export does not carry
        // over into the next.
        platform::runResetHooks();
        platform::removeSystemExport(L"spoolss.dll", name);
        BareEditModule bare(printer_, EDT_BIND_SPOOLSS);
        ASSERT_EQ(edt_conf_sysinit(&bare.conf), 1);
        EXPECT_EQ(edt_conf_set_print_proc(&bare.conf), -1) << name;
        // A failed binding must not leave a library handle behind, because the module's destructor
        // frees whatever handle it finds there.
        EXPECT_EQ(bare.conf.library, nullptr) << name;
        EXPECT_EQ(edt_conf_init(&bare.em, &bare.conf), -1) << name;
    }
    platform::runResetHooks();
    // Here the whole library is gone, so the failure comes at loading and not at the lookup of an
    // export.
    platform::removeSystemModule(L"spoolss.dll");
    BareEditModule bare(printer_, EDT_BIND_SPOOLSS);
    EXPECT_EQ(edt_conf_set_print_proc(&bare.conf), -1);
}

TEST_F(EditConf, APrinterThatCannotBeReadFailsTheConfiguration) {
    // This value was never returned by OpenPrinter. The system folders can still be set up, as
    // that step does not get the module or its printer; the failure appears when the printer's
    // record is read.
    BareEditModule bare(reinterpret_cast<HANDLE>(0x1234), EDT_BIND_CLIENT);
    ASSERT_EQ(edt_conf_sysinit(&bare.conf), 1);
    EXPECT_EQ(edt_conf_init(&bare.em, &bare.conf), -1);
    EXPECT_EQ(edt_get_printer_info(&bare.em, &bare.conf), -1);
}

TEST_F(EditConf, NamesAreCutToTheirFields) {
    // The name has 80 characters and the port 607, both longer than what is kept: 63 and 511.
    const std::wstring longName(80, L'N');
    const std::wstring longPort = L"C:\\out\\" + std::wstring(600, L'p');
    HANDLE printer = SpoolPrinter::add(longName, longPort);
    ASSERT_NE(printer, nullptr);
    for (DWORD mode : {EDT_BIND_CLIENT, EDT_BIND_SPOOLSS}) {
        BareEditModule bare(printer, mode);
        // The procedures are bound before the record is read. These two steps return 0 on success,
        // whereas edt_conf_sysinit and edt_conf_init return 1.
        ASSERT_EQ(edt_conf_set_print_proc(&bare.conf), 0);
        ASSERT_EQ(edt_get_printer_info(&bare.em, &bare.conf), 0) << mode;
        EXPECT_EQ(std::string(bare.conf.printerName), std::string(63, 'N')) << mode;
        // The string is built up to the terminator, so its size also shows that the cut text is
        // still terminated.
        EXPECT_EQ(std::string(bare.conf.portName).size(), 511u) << mode;
        EXPECT_EQ(std::string(bare.conf.portName).substr(0, 8), "C:\\out\\p") << mode;
    }
    ClosePrinter(printer);
}

// A record larger than the first buffer tried is asked for again at its size, in both bindings.
TEST_F(EditConf, ALargePrinterRecordIsReadWhole) {
    // The three lengths make records of growing size; with 4000 the port alone takes more than
    // 8000 bytes as wide text. The length is also part of the printer's name, which keeps the
    // three printers apart.
    for (size_t portLength : {size_t(900), size_t(1100), size_t(4000)}) {
        const std::wstring port = L"C:\\out\\" + std::wstring(portLength, L'q');
        const std::wstring name = L"Large record " + std::to_wstring(portLength);
        HANDLE printer = SpoolPrinter::add(name, port);
        ASSERT_NE(printer, nullptr) << portLength;
        for (DWORD mode : {EDT_BIND_CLIENT, EDT_BIND_SPOOLSS}) {
            BareEditModule bare(printer, mode);
            ASSERT_EQ(edt_conf_set_print_proc(&bare.conf), 0);
            ASSERT_EQ(edt_get_printer_info(&bare.em, &bare.conf), 0) << portLength << " " << mode;
            EXPECT_EQ(std::string(bare.conf.printerName),
                      "Large record " + std::to_string(portLength))
                << mode;
            // Reading the whole record does not lift the field limit: the port is still cut to 511
            // characters.
            EXPECT_EQ(std::string(bare.conf.portName).size(), 511u) << portLength << " " << mode;
        }
        ClosePrinter(printer);
    }
}

TEST_F(EditConf, SpoolFolderFromPrinterDataThenRegistryThenDefault) {
    // With neither printer data nor a registry value, the default is chosen, and its folder is
    // created on the way.
    EXPECT_EQ(spoolDir(), kDefaultSpoolDir);
    EXPECT_NE(GetFileAttributesA(kDefaultSpoolDir), INVALID_FILE_ATTRIBUTES);

    // The steps build on each other: the registry value set here stays in place, is overridden by
    // the printer data below, and is found again once that data is no longer text.
    SpoolPrinter::setRegistryText(kMakerKey, "SpoolDirectory", "C:\\spool\\registry");
    EXPECT_EQ(spoolDir(), "C:\\spool\\registry");

    SpoolPrinter::setText(printer_, L"SpoolDirectory", u"C:\\spool\\printer\\data");
    EXPECT_EQ(spoolDir(), "C:\\spool\\printer\\data");
    // The folder is made with its missing levels, and the probe file is gone again.
    EXPECT_NE(GetFileAttributesA("C:\\spool\\printer\\data") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(SpoolPrinter::files("C:\\spool\\printer\\data").empty());

    // Printer data that is not text is passed over.
    SpoolPrinter::setDword(printer_, L"SpoolDirectory", 7);
    EXPECT_EQ(spoolDir(), "C:\\spool\\registry");
}

TEST_F(EditConf, SystemDrivePrefixIsExpanded) {
    // The prefix is matched without regard to case, and an unset variable counts as C:. The last
    // case shows that the name is left alone when it does not stand at the start.
    struct Case {
        const char16_t* value;
        const char* systemDrive;  // null: unset
        const char* folder;
    } cases[] = {{u"%SYSTEMDRIVE%\\spool", "C:", "C:\\spool"},
                 {u"%systemdrive%\\spool", "C:", "C:\\spool"},
                 {u"%SystemDrive%\\spool\\b", nullptr, "C:\\spool\\b"},
                 {u"C:\\%SYSTEMDRIVE%", "C:", "C:\\%SYSTEMDRIVE%"}};
    for (const Case& c : cases) {
        SetEnvironmentVariableA("SYSTEMDRIVE", c.systemDrive);
        SpoolPrinter::setText(printer_, L"SpoolDirectory", c.value);
        EXPECT_EQ(spoolDir(), c.folder) << std::string(c.value, c.value + 20);
    }
}

TEST_F(EditConf, FoldersThatClimbOrTakeNoFileFallBackToTheDefault) {
    // An ordinary file at this path stops a folder from being made there or below it, which the
    // last two cases rely on.
    SpoolPrinter::touch("C:\\afile");
    struct Case {
        // The first three values contain a parent step and are refused for that, even where the
        // path would stay on the same drive. No registry value is set, so each refusal leads
        // straight to the default.
        const char16_t* value;
    } cases[] = {{u"C:\\spool\\..\\Windows"},
                 {u"..\\..\\etc"},
                 {u"C:\\spool\\.."},
                 {u"C:\\afile"},
                 {u"C:\\afile\\below"}};
    for (const Case& c : cases) {
        SpoolPrinter::setText(printer_, L"SpoolDirectory", c.value);
        EXPECT_EQ(spoolDir(), kDefaultSpoolDir) << std::u16string(c.value).size();
    }
    // A folder whose probe file cannot be written.
    SpoolPrinter::setText(printer_, L"SpoolDirectory", u"C:\\spool\\locked");
    platform::faults::Fault fault;
    // The fault is tied to the name of the probe file, so that other files can still be opened
    // while it is armed.
    fault.subject = L"qivsdum";
    platform::faults::arm("CreateFileW", fault);
    EXPECT_EQ(spoolDir(), kDefaultSpoolDir);
    platform::faults::disarmAll();
    // The same folder is accepted once the fault is gone, which shows that the failed probe alone
    // caused the fallback.
    EXPECT_EQ(spoolDir(), "C:\\spool\\locked");
}

TEST_F(EditConf, WithoutAnyUsableFolderTheSpoolFolderStaysUnset) {
    SpoolPrinter::setText(printer_, L"SpoolDirectory", u"C:\\spool\\..\\up");
    // The parent folder has to exist before the file can be put in it. A file named like the
    // default's next level then blocks the default, while the parent step in the printer data
    // rules out the first choice.
    CreateDirectoryA("C:\\ProgramData", nullptr);
    SpoolPrinter::touch("C:\\ProgramData\\VELMO");
    // Finding no folder is not an error: spoolDir() also checks that edt_set_spool_dir returned 1,
    // and the sign of failure is the empty text.
    EXPECT_EQ(spoolDir(), "");
}

TEST_F(EditConf, BothBindingsWriteToThePrintersPort) {
    for (DWORD mode : {EDT_BIND_CLIENT, EDT_BIND_SPOOLSS}) {
        BareEditModule bare(printer_, mode);
        ASSERT_EQ(edt_conf_set_print_proc(&bare.conf), 0);
        DOC_INFO_1W doc{const_cast<LPWSTR>(L"report"), nullptr, const_cast<LPWSTR>(L"RAW")};
        // The document has to be open before the write procedure is called, and ended before the
        // port's file is read.
        ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        char bytes[] = "\x1b%-12345X@PJL\n";
        DWORD written = 0;
        // The size leaves out the terminator of the array, which is not part of the job.
        EXPECT_TRUE(bare.conf.writeProc(printer_, bytes, sizeof bytes - 1, &written)) << mode;
        EXPECT_EQ(written, sizeof bytes - 1) << mode;
        EXPECT_TRUE(EndDocPrinter(printer_));
        // Both passes write to one port file and expect a single copy of the bytes, so the second
        // document must replace the first.
        EXPECT_EQ(SpoolPrinter::read("C:\\out\\job.prn"), std::string(bytes)) << mode;
    }
}

TEST_F(EditConf, SpoolFileSwitchesTakeTheirLowestByte) {
    // 0x100 has a lowest byte of 0 and reads as off, though the value is not zero; 0x101 reads as
    // 1. DiskLimit is taken whole: 500 is 0x1F4, and its lowest byte would give 244.
    SpoolPrinter::setDword(printer_, L"QMFSave", 0x100);
    SpoolPrinter::setDword(printer_, L"QDFSave", 0x101);
    SpoolPrinter::setDword(printer_, L"DiskLimit", 500);
    BareEditModule bare(printer_);
    ASSERT_EQ(edt_conf_sysinit(&bare.conf), 1);
    ASSERT_EQ(edt_conf_init(&bare.em, &bare.conf), 1);
    EXPECT_EQ(bare.conf.QMFSave, 0);
    EXPECT_EQ(bare.conf.QDFSave, 1);
    EXPECT_EQ(bare.conf.DiskLimit, 500u);

    // A second module reads the changed settings afresh. A deleted switch and a limit stored as
    // text both give 0.
    BareEditModule none(printer_);
    SpoolPrinter::setText(printer_, L"DiskLimit", u"500");
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(L"QDFSave"));
    ASSERT_EQ(edt_conf_sysinit(&none.conf), 1);
    ASSERT_EQ(edt_conf_init(&none.em, &none.conf), 1);
    EXPECT_EQ(none.conf.QDFSave, 0);
    EXPECT_EQ(none.conf.DiskLimit, 0u);
}

TEST_F(EditConf, SearchListsMatchingFilesIntoSlots) {
    CreateDirectoryA("C:\\spool", nullptr);
    // This folder's name matches the pattern, so the count of 2 below shows that folders are left
    // out.
    CreateDirectoryA("C:\\spool\\QMFfolder.1", nullptr);
    for (const char* name :
         {"QMF03051407_00012.00000", "QMF01020304_00001.00000", "QDF01020304_00001.00001"})
        SpoolPrinter::touch(std::string("C:\\spool\\") + name);
    // Without slots the call just counts the matches, which lets a caller find out how many it
    // needs.
    EXPECT_EQ(edt_search_files("C:\\spool", "QMF*.*", nullptr, 0), 2u);
    char names[4][32];
    ASSERT_EQ(edt_search_files("C:\\spool", "QMF*.*", names, 4), 2u);
    // The names come back in ascending order although the files were created the other way round.
    // Each has 23 characters and fits its 32-byte slot.
    EXPECT_STREQ(names[0], "QMF01020304_00001.00000");
    EXPECT_STREQ(names[1], "QMF03051407_00012.00000");
    // No more names than slots.
    EXPECT_EQ(edt_search_files("C:\\spool", "Q*", names, 1), 1u);
    EXPECT_EQ(edt_search_files("C:\\spool", "QPF*.*", names, 4), 0u);
    // A folder that does not exist gives 0, the same as one without matches.
    EXPECT_EQ(edt_search_files("C:\\nowhere", "*", names, 4), 0u);
}

TEST_F(EditConf, FreeSpaceWithAndWithoutTheExtendedQuery) {
    // 524288000 bytes are 500 x 1024 x 1024.
    platform::setMachineSetting(L"DiskFreeBytes", L"524288000");
    ULONGLONG free = 0;
    ASSERT_TRUE(edt_get_disk_free_space("C:\\", &free));
    EXPECT_EQ(free, 524288000ull);
    // Taking the export away forces the older route, which has to arrive at the same number.
    platform::removeSystemExport(L"kernel32.dll", "GetDiskFreeSpaceExA");
    // Cleared so that the value of the first query cannot satisfy the second check.
    free = 0;
    ASSERT_TRUE(edt_get_disk_free_space("C:\\Windows\\..", &free));
    EXPECT_EQ(free, 524288000ull);
    // A drive that does not exist is reported as a failure and not as zero free bytes.
    EXPECT_FALSE(edt_get_disk_free_space("Q:\\", &free));
}

}  // namespace
