// Destination folders and copy lists: the Setup API's answer, the installer's own resolution
// of the printer folders, the defaults of an INF without [DestinationDirs], CopyFiles entries
// and names that would leave their folder.
#include <gtest/gtest.h>

#include <string>

#include "installer/catalogue/InfFile.h"
#include "installer/catalogue/tests/CatalogueTestSupport.h"
#include "installer/catalogue/tests/SampleMedia.h"
#include "platform/testing/Machine.h"

namespace {

using namespace cataloguetest;

// Checks how the INF reader turns [DestinationDirs] values and CopyFiles entries into folders and
// "id\file" lists. Tests write a small INF or open the sample, then call the reader and compare
// flattened lists, the id-to-folder map, the log and the environments the spooler double was asked
// for. The machine setting SetupUnknownDirIds makes the Setup API fail for chosen ids, which
// brings the reader's own resolution into play. kEnumDestinationDirs lists "id,folder" pairs,
// while kAddDestinationDirsList fills the map that mapped() reads.
std::string joined(const CStringList& list) {
    std::string text;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        text += std::string(list.GetNext(pos).GetString()) + ";";
    return text;
}

std::string mapped(CInfFile& inf, const char* key) {
    CString value;
    return inf.m_mapDestinationDirs.Lookup(key, value) ? value.GetString() : "<none>";
}

class InfDestinationsTest : public CatalogueTest {
  protected:
    void writeInf(const std::string& body) {
        writeMachineFile("C:\\Media\\x64\\T.INF",
                         "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n"
                         "[Manufacturer]\r\nQIVS=QIVS,NTamd64\r\n" +
                             body);
        // A failed ASSERT leaves only this helper; the calling test carries on with the INF not
        // opened.
        ASSERT_TRUE(openInf("C:\\Media\\x64\\T.INF"));
    }
};

TEST_F(InfDestinationsTest, ThePrinterFolderUnknownToTheSetupApiIsThePlatformsDriverFolder) {
    // Has to be set before the lookup, or the Setup API would answer for 66000 itself.
    platform::setMachineSetting(L"SetupUnknownDirIds", L"66000");
    ASSERT_TRUE(openInf(kSampleInf));
    CString dir;
    EXPECT_TRUE(inf().kGetTargetDir("QIVS_DRIVER", dir));
    // The double's answer comes back upper-cased and without its trailing backslash.
    EXPECT_STREQ(dir, "C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64");
    EXPECT_EQ(folders_.environments, "Windows x64;");
}

TEST_F(InfDestinationsTest, TheSetupApisAnswerIsTakenUpperCased) {
    writeInf("[DestinationDirs]\r\nDefaultDestDir=11\r\nLOWER=66000,Qivs\r\n");
    CString dir;
    // FILES has no line of its own, so DefaultDestDir=11 applies.
    EXPECT_TRUE(inf().kGetTargetDir("FILES", dir));
    EXPECT_STREQ(dir, "C:\\WINDOWS\\SYSTEM32");
    // The installer's own resolution refuses such a short id.
    CString own;
    EXPECT_FALSE(inf().kSetupGetTargetPath(own, "FILES"));
    // On refusal the out parameter holds the id that was read, not a folder, so the result has to
    // be checked before the string is used.
    EXPECT_STREQ(own, "11");
    EXPECT_NE(log().find("CInfFile::kSetupGetTargetPath() return FALSE (5)"), std::string::npos);
}

TEST_F(InfDestinationsTest, OwnResolutionOfEachPrinterId) {
    platform::setMachineSetting(L"SetupUnknownDirIds", L"66000,66001,66002,66003,23");
    // A TRUE result does not promise a folder: 66003 on NT4 succeeds with an empty string. The
    // subfolder in "66000,Sub" does not appear in the answer, and 23 leads to the same colour
    // folder as 66003.
    struct Case {
        const char* value;
        DWORD osKind;
        BOOL result;
        const char* folder;
    } cases[] = {
        {"66001", kOsKindWin7, TRUE, "C:\\WINDOWS\\SYSTEM32\\SPOOL\\PRTPROCS\\X64"},
        {"66002", kOsKindWin7, TRUE, "C:\\WINDOWS\\SYSTEM32"},
        {"66003", kOsKindWinVista, TRUE, "C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\COLOR"},
        {"23", kOsKindWin7, TRUE, "C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\COLOR"},
        {"66003", kOsKindWinNT4, TRUE, ""},
        {"66000,Sub", kOsKindWin7, TRUE, "C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64"},
    };
    for (const Case& c : cases) {
        writeInf(std::string("[DestinationDirs]\r\nFILES=") + c.value + "\r\n");
        // Set after the INF is opened, so the kind applies to the lookup alone; the open itself
        // still ran under the previous case's kind.
        CEnvironment::OsKindFlags = c.osKind;
        // The old text shows that the NT4 case really empties the string.
        CString dir = "old";
        EXPECT_EQ(inf().kGetTargetDir("FILES", dir), c.result) << c.value;
        EXPECT_STREQ(dir, c.folder) << c.value;
    }
}

TEST_F(InfDestinationsTest, WithoutDestinationDirsTheDefaultsAreStored) {
    writeInf("[QIVS.NTamd64]\r\n\"QIVS 4536 PCL\"=Install\r\n");
    CStringList entries;
    // A missing section counts as success with nothing listed, not as an error.
    EXPECT_TRUE(inf().kEnumDestinationDirs(entries));
    EXPECT_TRUE(entries.IsEmpty());
    EXPECT_TRUE(inf().kAddDestinationDirsList("", 0));
    EXPECT_EQ(mapped(inf(), "11"), "C:\\Windows\\System32");
    // The defaults are stored just as they were answered, with mixed case and trailing backslash,
    // unlike the folders that kGetTargetDir returns.
    EXPECT_EQ(mapped(inf(), "66000"), "C:\\Windows\\System32\\spool\\drivers\\x64\\");
    // The default asks for the driver folder with a null environment, where the lookup by id named
    // "Windows x64".
    EXPECT_EQ(folders_.environments, "(null);");
}

TEST_F(InfDestinationsTest, TheSampleMapsItsValuesToFolders) {
    ASSERT_TRUE(openInf(kSampleInf));
    CStringList entries;
    EXPECT_TRUE(inf().kEnumDestinationDirs(entries));
    EXPECT_EQ(joined(entries),
              "66000,C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64\\3;"
              "66003,C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\COLOR;"
              "66002,C:\\WINDOWS\\SYSTEM32;");
    EXPECT_TRUE(inf().kAddDestinationDirsList("", 0));
    EXPECT_EQ(mapped(inf(), "66000"), "C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64\\3");
    EXPECT_EQ(mapped(inf(), "66003"), "C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\COLOR");
    EXPECT_EQ(mapped(inf(), "66002"), "C:\\WINDOWS\\SYSTEM32");
    // An INF with its own [DestinationDirs] gets no defaults added, so 11 stays unknown.
    EXPECT_EQ(mapped(inf(), "11"), "<none>");
}

TEST_F(InfDestinationsTest, CopyFilesListsSingleFilesAndFileLists) {
    ASSERT_TRUE(openInf(kSampleInf));
    CStringList files, flags;
    EXPECT_TRUE(inf().kEnumCopyFilesDirNo("QIVS4536", files, FALSE, flags));
    EXPECT_EQ(joined(files), sampleCopyList(";"));
    // The flag list runs parallel to the file list, with an empty string where a file has no flag.
    // Only the second file has one: three files would give ";0x00000020;;".
    EXPECT_EQ(joined(flags), ";0x00000020" + std::string(files.GetCount() - 1, ';'));
}

TEST_F(InfDestinationsTest, TheNtSectionGivesOnlyItsFirstEntry) {
    writeInf(
        "[Install.NT]\r\nCopyFiles=FILES,MORE\r\n[FILES]\r\nA.DLL\r\n[MORE]\r\nB.DLL\r\n"
        "[DestinationDirs]\r\nDefaultDestDir=66000\r\n[Bare]\r\nDriverFile=A.DLL\r\n");
    CStringList files, flags;
    // The section is asked for as "Install" and found as [Install.NT]. MORE is dropped, so B.DLL
    // is missing, and 66000 comes from DefaultDestDir.
    EXPECT_TRUE(inf().kEnumCopyFilesDirNo("Install", files, FALSE, flags));
    EXPECT_EQ(joined(files), "66000\\A.DLL;");
    // [Bare] exists but has no CopyFiles line, which is a failure; the log shows that the name
    // with .NT was tried as well.
    EXPECT_FALSE(inf().kEnumCopyFilesDirNo("Bare", files, FALSE, flags));
    EXPECT_NE(log().find("strInstallSection=[Bare.NT]"), std::string::npos);
}

TEST_F(InfDestinationsTest, AMissingFileListIsSkippedAndDefaultsFollowTheSystem) {
    // Holds a single file marked with @, a list name without a section, and a real list. There is
    // no [DestinationDirs], so the id in front of each name is a default picked from the system
    // and the NT4 flag.
    const std::string body =
        "[Install]\r\nCopyFiles=@A.DLL,NOSUCH,FILES\r\n[FILES]\r\nB.DLL\r\nC.DLL\r\n";
    struct Case {
        DWORD osKind;
        BOOL nt4Flag;
        BOOL result;
        const char* files;
    } cases[] = {
        {kOsKindWin98, FALSE, TRUE, "11\\A.DLL;11\\B.DLL;11\\C.DLL;"},
        {kOsKindWinNT4, TRUE, TRUE, "11\\A.DLL;11\\B.DLL;11\\C.DLL;"},
        {kOsKindWinNT4, FALSE, TRUE, "66000\\A.DLL;66000\\B.DLL;66000\\C.DLL;"},
        {kOsKindWin7, FALSE, FALSE, ""},
    };
    for (const Case& c : cases) {
        writeInf(body);
        // Changed after writeInf so that it governs the enumeration. On NT4 the flag decides
        // between 11 and 66000; on Windows 7 there is no default and the call fails with nothing
        // listed.
        CEnvironment::OsKindFlags = c.osKind;
        CStringList files, flags;
        EXPECT_EQ(inf().kEnumCopyFilesDirNo("Install", files, c.nt4Flag, flags), c.result)
            << c.osKind << " " << c.nt4Flag;
        EXPECT_EQ(joined(files), c.files) << c.osKind << " " << c.nt4Flag;
    }
}

TEST_F(InfDestinationsTest, NamesThatLeaveTheirFolderAreRefused) {
    struct Case {
        const char* body;
        bool copyList;
    } cases[] = {
        {"[Install]\r\nCopyFiles=@..\\evil.dll\r\n", true},
        {"[Install]\r\nCopyFiles=FILES\r\n[FILES]\r\nC:\\Windows\\evil.dll\r\n", true},
        {"[Install]\r\nCopyFiles=FILES\r\n[FILES]\r\n..\r\n", true},
        {"[DestinationDirs]\r\nFILES=66000,..\\..\\System32\r\n", false},
        {"[DestinationDirs]\r\nFILES=-1,C:\\Windows\r\n", false},
        {"[DestinationDirs]\r\nFILES=11,\\Windows\r\n", false},
    };
    for (const Case& c : cases) {
        // For the copy lists this supplies a valid folder, so the refusal comes from the file name
        // alone. The last three bodies already open the same section; the Setup API merges
        // sections of equal name, which puts a good line after the refused one.
        writeInf(std::string(c.body) + "[DestinationDirs]\r\nDefaultDestDir=66000\r\n");
        CStringList files, flags;
        if (c.copyList) {
            EXPECT_FALSE(inf().kEnumCopyFilesDirNo("Install", files, FALSE, flags)) << c.body;
        } else {
            EXPECT_FALSE(inf().kEnumDestinationDirs(files)) << c.body;
            // The lines after a refused one would give no folder: the list fails as a whole.
            EXPECT_FALSE(inf().kAddDestinationDirsList("", 0)) << c.body;
        }
        // Nothing may be left in the list on refusal, so a caller that ignores the result still
        // has no file to copy.
        EXPECT_TRUE(files.IsEmpty()) << c.body;
    }
}

}  // namespace
