// The search for a driver file beside its folder, compressed, and in nearly named folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/support/CommonFunction.h"
#include "installer/support/tests/InstallerTestSupport.h"

namespace {

using namespace installertest;

// Checks the nearly-named-folder helpers of CCommonFunction, from the pattern generator up to the
// full file search. The helper below walks the generator by feeding each result back as the
// current pattern until the call returns FALSE, when the output must be empty; the cap of 1000
// stops a generator that never ends. The later tests lay out files under C:\Media and check which
// path the search picks. The search folder itself is to win over its siblings, and a failed search
// must leave the output string as it was.
std::vector<std::string> seriesOf(const char* name) {
    std::vector<std::string> series;
    CString pattern = name;
    CString next;
    while (CCommonFunction::kStdAfxGetNearlyDirName(name, pattern, next)) {
        series.push_back(next.GetString());
        pattern = next;
        if (series.size() > 1000)
            break;
    }
    EXPECT_TRUE(next.IsEmpty()) << name;
    return series;
}

TEST(NearlyNamedFolders, PatternSeriesOfDisk1) {
    const std::vector<std::string> expected = {
        "DISK?", "DISK??", "DISK???", "DISK????", "?ISK1", "??ISK1", "???ISK1", "????ISK1",
        "DIS??", "DIS???", "DIS????", "DIS?????", "??SK1", "???SK1", "????SK1", "?????SK1",
        "DI???", "DI????", "DI?????", "DI??????", "???K1", "????K1", "?????K1", "??????K1",
        "D????", "D?????", "D??????", "D???????", "????1", "?????1", "??????1", "???????1",
        "?????", "??????", "???????", "????????"};
    EXPECT_EQ(seriesOf("DISK1"), expected);
    EXPECT_EQ(seriesOf("A"), std::vector<std::string>{"?"});
}

// Another is written last yet listed before Sub, so the expected order does not follow creation.
// Each folder's own match comes before those of its subfolders, and Sub is followed down to
// Deeper.
TEST(NearlyNamedFolders, ListingsComeFolderFirstThenDepthFirst) {
    writeMachineFile("C:\\Media\\Disk1\\Model.inf", "");
    writeMachineFile("C:\\Media\\Disk1\\Sub\\Model.inf", "");
    writeMachineFile("C:\\Media\\Disk1\\Sub\\Deeper\\Model.inf", "");
    writeMachineFile("C:\\Media\\Disk1\\Another\\Model.inf", "");
    CStringList files;
    CCommonFunction::kStdAfxDirFileList("C:\\Media\\Disk1", "Model.in?", files);
    std::vector<std::string> found;
    for (POSITION pos = files.GetHeadPosition(); pos;)
        found.push_back(files.GetNext(pos).GetString());
    EXPECT_EQ(found,
              (std::vector<std::string>{
                  "C:\\Media\\Disk1\\Model.inf", "C:\\Media\\Disk1\\Another\\Model.inf",
                  "C:\\Media\\Disk1\\Sub\\Model.inf", "C:\\Media\\Disk1\\Sub\\Deeper\\Model.inf"}));
}

// A sibling that sorts first (Disk0) would answer if the folder's own file were missed.
TEST(NearlyNamedFolders, FindsTheFileBesideTheFolderWithOrWithoutAFinalBackslash) {
    writeMachineFile("C:\\Media\\Disk1\\QIVSUI.DLL", "");
    writeMachineFile("C:\\Media\\Disk0\\QIVSUI.DLL", "");
    // Both spellings must give the same path, with one backslash between folder and file.
    for (const char* folder : {"C:\\Media\\Disk1", "C:\\Media\\Disk1\\"}) {
        CString found;
        EXPECT_TRUE(CCommonFunction::kStdAfxSearchFile(folder, "QIVSUI.DLL", found, 1)) << folder;
        EXPECT_STREQ(found, "C:\\Media\\Disk1\\QIVSUI.DLL") << folder;
    }
}

// The compressed name has an underscore in place of the last character of the extension. A name
// without an extension gets "._" instead, so README is found as README._.
TEST(NearlyNamedFolders, FindsTheCompressedForm) {
    writeMachineFile("C:\\Media\\Disk1\\QIVSUI.DL_", "");
    writeMachineFile("C:\\Media\\Disk1\\README._", "");
    CString found;
    EXPECT_TRUE(CCommonFunction::kStdAfxSearchFile("C:\\Media\\Disk1", "QIVSUI.DLL", found, 1));
    EXPECT_STREQ(found, "C:\\Media\\Disk1\\QIVSUI.DL_");
    EXPECT_TRUE(CCommonFunction::kStdAfxSearchFile("C:\\Media\\Disk1", "README", found, 1));
    EXPECT_STREQ(found, "C:\\Media\\Disk1\\README._");
}

TEST(NearlyNamedFolders, FindsTheFileInASiblingsSubfolder) {
    writeMachineFile("C:\\Media\\Disk1\\Setup.inf", "");
    writeMachineFile("C:\\Media\\Disk2\\Drivers\\QIVSDRV.CFZ", "");
    writeMachineFile("C:\\Media\\Other\\QIVSDRV.CFZ", "");
    CString found = "untouched";
    EXPECT_TRUE(CCommonFunction::kStdAfxSearchFile("C:\\Media\\Disk1", "QIVSDRV.CFZ", found, 1));
    EXPECT_STREQ(found, "C:\\Media\\Disk2\\Drivers\\QIVSDRV.CFZ");

    // The compressed name differs in its last character only, so the "?" file pattern finds it.
    writeMachineFile("C:\\Media\\Disk3\\QIVSHLP.HL_", "");
    EXPECT_TRUE(CCommonFunction::kStdAfxSearchFile("C:\\Media\\Disk1", "QIVSHLP.HLP", found, 1));
    EXPECT_STREQ(found, "C:\\Media\\Disk3\\QIVSHLP.HL_");
}

// A module is taken only from the search folder, plain or compressed: the folder of the other
// platform matches the nearly named patterns.
TEST(NearlyNamedFolders, ModulesAreNotTakenFromOtherFolders) {
    writeMachineFile("C:\\Media\\x64\\QIVSUI.DLL", "");
    writeMachineFile("C:\\Media\\x64\\QIVSGR.DL_", "");
    struct Case {
        const char* name;
        BOOL result;
        const char* found;
    } cases[] = {
        {"QIVSUI.DLL", TRUE, "C:\\Media\\x64\\QIVSUI.DLL"},
        {"QIVSGR.DLL", TRUE, "C:\\Media\\x64\\QIVSGR.DL_"},
        {"tonvexcd.dll", FALSE, "untouched"},
        {"SETUP.EXE", FALSE, "untouched"},
        {"qivsport.Sys", FALSE, "untouched"},
        {"QIVSED.DL_", FALSE, "untouched"},
        {"tonvexcd.psz", TRUE, "C:\\Media\\x86\\tonvexcd.psz"},
        {"qivs.dll.txt", TRUE, "C:\\Media\\x86\\qivs.dll.txt"},
    };
    // Every name is also put into x86, so a FALSE result means refusal and not absence. QIVSGR.DLL
    // lies there uncompressed, yet the compressed copy in x64 must win.
    for (const Case& c : cases)
        writeMachineFile((std::string("C:\\Media\\x86\\") + c.name).c_str(), "");
    for (const Case& c : cases) {
        CString found = "untouched";
        EXPECT_EQ(CCommonFunction::kStdAfxSearchFile("C:\\Media\\x64", c.name, found, 1), c.result)
            << c.name;
        EXPECT_STREQ(found, c.found) << c.name;
    }
}

TEST(NearlyNamedFolders, NothingFoundLeavesTheOutputAlone) {
    writeMachineFile("C:\\Media\\Disk1\\Setup.inf", "");
    // One string serves both failing calls, so the final check covers the empty folder name as
    // well as the missing file.
    CString found = "untouched";
    EXPECT_FALSE(CCommonFunction::kStdAfxSearchFile("", "QIVSGR.DLL", found, 1));
    EXPECT_FALSE(CCommonFunction::kStdAfxSearchFile("C:\\Media\\Disk1", "QIVSGR.DLL", found, 1));
    EXPECT_STREQ(found, "untouched");
}

}  // namespace
