// Candidate records: copies carry every member and share the borrowed driver-file list.
#include <gtest/gtest.h>

#include <memory>

#include "installer/catalogue/CandidateDriver.h"

namespace {

// Checks that a candidate record starts out empty and that copying it, by assignment or by
// constructor, carries its values over while the driver-file list stays shared. The helper builds
// one list entry; the second test puts two of them in a list owned by a unique_ptr. A source
// record in an inner block borrows that list and is destroyed before the copy is checked, so a
// copy still leaning on its source would show.
CDriverFile driverFile(const char* name, const char* destDirId) {
    CDriverFile file;
    file.strFileName = name;
    file.strSourceFolder = "D:\\MEDIA\\X64";
    file.dwSourceDiskId = 1;
    file.strDestDirId = destDirId;
    file.strDestFolder = "C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64\\3";
    file.tmFileTime = 0x1234567890LL;
    file.bFound = TRUE;
    // Wrapping the pointer in CString makes == compare text; on the bare const char* it would
    // compare addresses. "66003" gives TRUE, "66000" gives FALSE.
    file.bColorProfile = CString(destDirId) == "66003";
    return file;
}

TEST(CandidateDriverTest, NewRecordsAreEmpty) {
    const CCandidateDriver candidate;
    EXPECT_TRUE(candidate.strDriverName.IsEmpty());
    EXPECT_EQ(candidate.tmDriverFileTime, 0);
    EXPECT_EQ(candidate.pDriverFileList, nullptr);
    EXPECT_EQ(candidate.wVendorSetupLangID, 0xFFFF);
    const CDriverFile file;
    EXPECT_EQ(file.tmFileTime, 0);
}

TEST(CandidateDriverTest, CopySurvivesItsSourceAndSharesTheFileList) {
    std::unique_ptr<CDriverFileList> files(new CDriverFileList);
    CDriverFile main = driverFile("QIVSGR.DLL", "66000");
    files->AddTail(main);
    CDriverFile profile = driverFile("QIVS4536.ICM", "66003");
    files->AddTail(profile);

    CCandidateDriver copy;
    {
        auto source = std::make_unique<CCandidateDriver>();
        source->strDriverName = "QIVS 4536 PCL";
        source->strDriverFile = "QIVSGR.DLL";
        source->strConfigFile = source->strDriverFile;
        source->strDataFile = source->strDriverFile;
        source->strCopyFileList = "66000\\QIVSGR.DLL,66003\\QIVS4536.ICM,";
        source->strCopyFlagList = "EMPTY,EMPTY,";
        source->dwDriverVersion = 3;
        source->wVendorSetupLangID = 0xFFFF;
        // Needs more than 32 bits: narrowed to a DWORD during a copy, it would arrive as
        // 0xFFFFFF12.
        source->tmDriverFileTime = 0x7FFFFFFF12LL;
        source->dwUserCodeMode = 2;
        source->strPlatform = "NTamd64";
        source->bPrinterPropertyDisplay = TRUE;
        source->pDriverFileList = files.get();
        copy = *source;
        const CCandidateDriver constructed(*source);
        EXPECT_STREQ(constructed.strCopyFlagList, "EMPTY,EMPTY,");
    }
    EXPECT_STREQ(copy.strDriverName, "QIVS 4536 PCL");
    EXPECT_STREQ(copy.strConfigFile, "QIVSGR.DLL");
    EXPECT_STREQ(copy.strDataFile, "QIVSGR.DLL");
    EXPECT_STREQ(copy.strCopyFileList, "66000\\QIVSGR.DLL,66003\\QIVS4536.ICM,");
    EXPECT_EQ(copy.dwDriverVersion, 3u);
    EXPECT_EQ(copy.wVendorSetupLangID, 0xFFFF);
    EXPECT_EQ(copy.tmDriverFileTime, 0x7FFFFFFF12LL);
    EXPECT_EQ(copy.dwUserCodeMode, 2u);
    EXPECT_TRUE(copy.bPrinterPropertyDisplay);
    // The source is gone by now, so a count of 2 also shows that its destructor left the borrowed
    // list filled. Both checks are ASSERTs because the lines below read through the pointer and
    // need a head and a tail.
    ASSERT_EQ(copy.pDriverFileList, files.get());
    ASSERT_EQ(copy.pDriverFileList->GetCount(), 2);
    EXPECT_STREQ(copy.pDriverFileList->GetHead().strFileName, "QIVSGR.DLL");
    EXPECT_TRUE(copy.pDriverFileList->GetTail().bColorProfile);
    EXPECT_EQ(copy.pDriverFileList->GetTail().tmFileTime, 0x1234567890LL);

    // Source and target are now one object: an assignment that emptied its strings before reading
    // the source would lose the name.
    CCandidateDriver& self = copy;
    copy = self;
    EXPECT_STREQ(copy.strDriverName, "QIVS 4536 PCL");
}

}  // namespace
