// The INF reader: [Version], [Manufacturer] decorations, models, install sections, [DrvInst],
// the OEM web address, description files and source disks.
#include <gtest/gtest.h>

#include <string>

#include "installer/catalogue/InfFile.h"
#include "installer/catalogue/tests/CatalogueTestSupport.h"

namespace {

using namespace cataloguetest;

// Writes every entry followed by ";", the last one too, so one comparison checks the content,
// order and number of entries. A list holding only "Models" gives "Models;", and an empty list
// gives the empty text.
std::string joined(const CStringList& list) {
    std::string text;
    // GetNext returns the entry at pos and moves pos on; after the tail it sets pos to null, which
    // ends the loop.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        text += std::string(list.GetNext(pos).GetString()) + ";";
    return text;
}

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class InfFileTest : public CatalogueTest {};

TEST_F(InfFileTest, VersionAndDrvInstEntriesReadAsWritten) {
    ASSERT_TRUE(openInf(kSampleInf));
    CString text;
    EXPECT_TRUE(inf().kGetClassName(text));
    EXPECT_STREQ(text, "Printer");
    EXPECT_TRUE(inf().kGetOSKind(text));
    EXPECT_STREQ(text, "$Windows NT$");
    EXPECT_TRUE(inf().kGetProviderName(text));
    EXPECT_STREQ(text, "QIVS");
    EXPECT_TRUE(inf().kGetCatalogFile(text));
    EXPECT_STREQ(text, "qivs4536.cat");
    EXPECT_TRUE(inf().kGetDrvInstLanguageMonitor(text));
    EXPECT_STREQ(text, "QIVS Language Monitor");
    // The folder keeps its final backslash, so folder and name joined as they stand give the full
    // path again.
    EXPECT_STREQ(inf().m_strFilePath, "C:\\Media\\x64\\");
    EXPECT_STREQ(inf().m_strFileName, "QIVS4536.INF");

    // Filled beforehand so that the empty third text below can only come from the call itself, not
    // from a fresh CString.
    CString a = "x", b = "x", c = "x";
    EXPECT_TRUE(inf().kGetIniFileName(a, b, c));
    EXPECT_STREQ(a, "ZQISETUP.INI");
    EXPECT_STREQ(b, "Setup");
    EXPECT_STREQ(c, "");

    VendorSetupInfo vendor;
    EXPECT_TRUE(inf().kGetVendorSetup("0411", &vendor));
    EXPECT_STREQ(vendor.strFirst, "vsetup.exe");
    EXPECT_STREQ(vendor.strSecond, "/quiet");
    EXPECT_STREQ(vendor.szLanguage, "0411");

    CStringList names;
    // An entry is already in the list to show that the call appends: "first" must stay at the
    // head, before the names read from the INF.
    names.AddTail("first");
    EXPECT_TRUE(inf().kGetDrvNamesForDrvInst(names));
    EXPECT_EQ(joined(names), "first;QIVS 4536 PCL;QIVS 4536 PCL Fax;");
    // A key with an empty value and a missing key read alike.
    EXPECT_TRUE(inf().kGetComment(text));
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(inf().kGetDriverType(text));
    EXPECT_STREQ(text, "");
}

TEST_F(InfFileTest, AnInfWithoutDrvInstReadsEmpty) {
    writeMachineFile("C:\\Media\\Plain.INF",
                     "[Version]\r\nSignature=$Windows NT$\r\n[Manufacturer]\r\nQIVS=Models\r\n"
                     "[Models]\r\n\"QIVS 4536 PCL\"=Install\r\n");
    ASSERT_TRUE(openInf("C:\\Media\\Plain.INF"));
    // Starts non-empty: with no [DrvInst] section the call must still return TRUE and clear the
    // text, not leave the old one.
    CString text = "x";
    EXPECT_TRUE(inf().kGetComment(text));
    EXPECT_STREQ(text, "");
    CStringList names;
    EXPECT_TRUE(inf().kGetDrvNamesForDrvInst(names));
    EXPECT_TRUE(names.IsEmpty());
    VendorSetupInfo vendor;
    // A leftover from an earlier read. The call has to clear it even though it finds nothing, or a
    // caller reusing the record would act on the old program name.
    vendor.strFirst = "old";
    EXPECT_TRUE(inf().kGetVendorSetup("0409", &vendor));
    EXPECT_STREQ(vendor.strFirst, "");
    // The language asked for is stored only along with an entry: the sample INF gives "0411" back,
    // while here "0409" finds nothing and the field stays empty.
    EXPECT_STREQ(vendor.szLanguage, "");
    CString url = "x", mfg = "x";
    EXPECT_TRUE(inf().kGetOEMUrl(url, mfg));
    EXPECT_STREQ(url, "");
    EXPECT_STREQ(mfg, "");
    // Without a decoration the platform is x86 and the models section the plain name.
    EXPECT_TRUE(inf().kGetPlatform(text));
    EXPECT_STREQ(text, "NTx86");
    CStringList sections;
    EXPECT_TRUE(inf().kGetManufacturerNameSection(sections));
    EXPECT_EQ(joined(sections), "Models;");
}

TEST_F(InfFileTest, DecorationsPickTheModelsSection) {
    // One [Manufacturer] body with what both readers make of it. Decorations match in any case and
    // come back in one fixed spelling: "ntamd64" gives "Models.NTamd64" and "NTIA64" gives
    // "More.NTia64". A line listing both NTamd64 and NTx86 yields just the NTamd64 section. Two
    // manufacturer lines yield one section each, while the platform is that of the first line.
    // With NTarm64 as the only decoration both calls fail.
    struct Case {
        const char* manufacturer;
        BOOL result;
        const char* sections;
        BOOL platformResult;
        const char* platform;
    } cases[] = {
        {"QIVS=Models,NTamd64,NTx86", TRUE, "Models.NTamd64;", TRUE, "NTamd64"},
        {"QIVS=Models,ntamd64", TRUE, "Models.NTamd64;", TRUE, "NTamd64"},
        {"QIVS=Models,NTarm64", FALSE, "", FALSE, ""},
        {"QIVS=Models,NTx86\r\nOther=More,NTIA64", TRUE, "Models.NTx86;More.NTia64;", TRUE,
         "NTx86"},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each row, so every pass also checks that reopening drops
        // the previous row's values. The signature line is needed for the open to succeed. No
        // models section is written: the section names come from the [Manufacturer] line alone.
        writeMachineFile("C:\\Media\\D.INF", std::string("[Version]\r\nSignature=$Windows NT$\r\n"
                                                         "[Manufacturer]\r\n") +
                                                 c.manufacturer + "\r\n");
        ASSERT_TRUE(openInf("C:\\Media\\D.INF")) << c.manufacturer;
        CStringList sections;
        EXPECT_EQ(inf().kGetManufacturerNameSection(sections), c.result) << c.manufacturer;
        // After a failure the content of the list is left open; the platform text below is
        // compared in both cases and must be empty when its call fails.
        if (c.result) {
            EXPECT_EQ(joined(sections), c.sections) << c.manufacturer;
        }
        CString platform;
        EXPECT_EQ(inf().kGetPlatform(platform), c.platformResult) << c.manufacturer;
        EXPECT_STREQ(platform, c.platform) << c.manufacturer;
    }
}

TEST_F(InfFileTest, ModelsAndTheirFields) {
    ASSERT_TRUE(openInf(kSampleInf));
    CStringList descriptions;
    EXPECT_TRUE(inf().kEnumDeviceDescriptions(descriptions));
    EXPECT_EQ(joined(descriptions), "QIVS 4536 PCL;QIVS 4536 PCL Fax;");
    CString field;
    EXPECT_TRUE(inf().kGetInstallSectionName("QIVS 4536 PCL", field));
    EXPECT_STREQ(field, "QIVS4536");
    EXPECT_TRUE(inf().kGetHardwareID("QIVS 4536 PCL", field));
    EXPECT_STREQ(field, "QIVSQIVS_4536_PCL0F1A");
    EXPECT_TRUE(inf().kGetCompatibleID("QIVS 4536 PCL", field));
    EXPECT_STREQ(field, "QIVS_4536_PCL");
    // An unknown model is not an error: the call returns TRUE and empties the field, which still
    // holds the compatible ID from the call before.
    EXPECT_TRUE(inf().kGetInstallSectionName("No Such Model", field));
    EXPECT_STREQ(field, "");
    // A null output pointer is refused with FALSE, even for a model that exists.
    EXPECT_FALSE(inf().kGetDeviceDescriptionField("QIVS 4536 PCL", 1, nullptr));
    CString url, mfg;
    EXPECT_TRUE(inf().kGetOEMUrl(url, mfg));
    EXPECT_STREQ(url, "https://www.qivs.example/support");
    EXPECT_STREQ(mfg, "QIVS");
}

TEST_F(InfFileTest, ExtensionKeysFallBackToTheDataSection) {
    ASSERT_TRUE(openInf(kSampleInf));
    CString value;
    EXPECT_TRUE(inf().kGetExtensionName("QIVS4536", "DriverFile", value));
    EXPECT_STREQ(value, "QIVSGR.DLL");
    EXPECT_TRUE(inf().kGetExtensionName("QIVS4536", "HelpFile", value));
    EXPECT_STREQ(value, "QIVSHLP.HLP");
    // A key that is found nowhere returns TRUE with an empty text, replacing the help file name
    // left by the previous call.
    EXPECT_TRUE(inf().kGetExtensionName("QIVS4536", "NoSuchKey", value));
    EXPECT_STREQ(value, "");
}

TEST_F(InfFileTest, OpenNeedsAnAbsoluteWindows4Inf) {
    EXPECT_FALSE(openInf("QIVS4536.INF"));
    // A drive-relative name has no folder of its own: refused for its form, before any lookup.
    EXPECT_FALSE(openInf("C:QIVS4536.INF"));
    // FALSE alone would not tell this refusal from that of a file that isn't there, so the logged
    // reason is checked as well.
    EXPECT_NE(log().find("not absolute path.\n  pszInfFileName=[C:QIVS4536.INF]"),
              std::string::npos)
        << log();
    // The path is absolute and the file exists, so the signature is the only thing left that can
    // make this open fail.
    writeMachineFile("C:\\Media\\Old.INF", "[Version]\r\nSignature=$Old$\r\n");
    EXPECT_FALSE(openInf("C:\\Media\\Old.INF"));
    // A refused open must leave no handle behind; the member has to read as closed.
    EXPECT_EQ(inf().m_hInf, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(openInf("C:\\Media\\Missing.INF"));
    // A second open reads the next INF.
    ASSERT_TRUE(openInf(kSampleInf));
    // "$Chicago$" is accepted as well as "$Windows NT$". The class differs from the sample's
    // "Printer", so a value kept from the first INF would show.
    writeMachineFile("C:\\Media\\Next.INF", "[Version]\r\nSignature=$Chicago$\r\nClass=Fax\r\n");
    ASSERT_TRUE(openInf("C:\\Media\\Next.INF"));
    CString text;
    EXPECT_TRUE(inf().kGetClassName(text));
    EXPECT_STREQ(text, "Fax");
    EXPECT_STREQ(inf().m_strFileName, "Next.INF");
}

TEST_F(InfFileTest, ModelNamesComeFromTheDescriptionFile) {
    // The key with the driver's name after "ModelName." wins; a driver without one takes the plain
    // ModelName. So "QIVS 4536 PCL" reads "QIVS 4536", and "QIVS 4536 PCL Fax" falls back to "QIVS
    // series". No INF is opened in this test: the path passed in is enough.
    writeMachineFile("C:\\Media\\x64\\DRVINST.DSC",
                     "[DrvInst]\r\nModelName.QIVS 4536 PCL=QIVS 4536\r\nModelName=QIVS series\r\n");
    writeMachineFile("C:\\Media\\x64\\EMPTY.DSC", "[DrvInst]\r\nPlatform=NTamd64\r\n");
    struct Case {
        const char* driver;
        const char* dsc;
        const char* model;
    } cases[] = {{"QIVS 4536 PCL", "C:\\Media\\x64\\DRVINST.DSC", "QIVS 4536"},
                 {"QIVS 4536 PCL Fax", "C:\\Media\\x64\\DRVINST.DSC", "QIVS series"},
                 {"QIVS 4536 PCL", "C:\\Media\\x64\\EMPTY.DSC", "unchanged"}};
    for (const Case& c : cases) {
        // With neither key in the file the call returns TRUE and leaves the text alone, unlike the
        // INF readers above, which empty it. A caller must therefore set its default before the
        // call.
        CString model = "unchanged";
        EXPECT_TRUE(inf().kGetModelName(model, c.driver, c.dsc));
        EXPECT_STREQ(model, c.model) << c.driver << " " << c.dsc;
    }
}

TEST_F(InfFileTest, DiskNamesComeFromTheLayout) {
    ASSERT_TRUE(openInf(kSampleInf));
    UINT id = 0;
    CString name;
    EXPECT_TRUE(inf().kGetDiskName("QIVSGR.DLL", &id, name));
    EXPECT_EQ(id, 1u);
    EXPECT_STREQ(name, "QIVS Driver Disk");
    // A file that the layout doesn't list is a failure, not an empty name; id and name are not
    // checked after it.
    EXPECT_FALSE(inf().kGetDiskName("NOSUCH.DLL", &id, name));
}

}  // namespace
