// Installed colour profiles and their associations with printers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <icm.h>
#include <windows.h>

#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"

namespace {

// Checks the colour-profile calls against files placed on the test machine: profiles are
// installed, listed, associated with a printer and dissociated again. Each listing goes through
// one helper, which also checks the size, count and terminators the enumeration reports. The steps
// build on one another, so each expected list depends on the calls before it.
const std::string kColour = "C:\\Windows\\System32\\spool\\drivers\\color";

std::string host(const std::string& windowsPath) {
    // Widens byte by byte, which holds for ASCII paths only.
    return platform::hostPath(std::wstring(windowsPath.begin(), windowsPath.end()));
}

// The listed names, or the error of the failed call.
std::vector<std::string> listed(ENUMTYPEA type) {
    type.dwSize = sizeof type;
    type.dwVersion = ENUM_TYPE_VERSION;
    // The odd starting count shows that the call itself stores the number, even when it is 0.
    DWORD size = 0, count = 99;
    if (EnumColorProfilesA(nullptr, &type, nullptr, &size, &count) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return {"<first call>"};
    std::vector<BYTE> buffer(size);
    if (!EnumColorProfilesA(nullptr, &type, buffer.data(), &size, &count))
        return {"error " + std::to_string(GetLastError())};
    std::vector<std::string> names;
    // Names lie end to end, each with its NUL, and an empty name ends the list. An empty list
    // stops the loop at once, yet must still fill two zero bytes.
    for (const char* n = reinterpret_cast<const char*>(buffer.data()); *n; n += std::strlen(n) + 1)
        names.push_back(n);
    EXPECT_EQ(count, names.size());
    EXPECT_EQ(buffer[size - 1], 0);
    EXPECT_EQ(buffer[size - 2], 0);
    return names;
}

ENUMTYPEA ofPrinter(const char* name) {
    ENUMTYPEA type = {};
    type.dwFields = ET_DEVICENAME;
    // Only the pointer is kept, so the name must outlive the record. Size and version stay zero
    // until the caller sets them.
    type.pDeviceName = name;
    return type;
}

TEST(ColorProfilesTest, InstalledProfilesAndAssociationsOfAPrinter) {
    platform::PrinterSetup setup;
    setup.printerName = L"Office";
    setup.driverName = L"Any Driver";
    ASSERT_TRUE(platform::addPrinter(setup));
    // A profile file already in the colour directory counts as installed without an install call;
    // the text file beside it must not be listed.
    platform::testing::writeFile(host(kColour) + "/a.icm", "a");
    platform::testing::writeFile(host("C:\\media") + "/b.icc", "b");
    platform::testing::writeFile(host(kColour) + "/readme.txt", "not a profile");

    EXPECT_EQ(listed(ofPrinter("Office")), std::vector<std::string>{});
    EXPECT_FALSE(InstallColorProfileA(nullptr, "b.icc"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(InstallColorProfileA(nullptr, "C:\\media\\b.icc"));
    ENUMTYPEA printers = {};
    printers.dwFields = ET_DEVICECLASS;
    printers.dwDeviceClass = CLASS_PRINTER;
    std::vector<std::string> all = listed(printers);
    // Sorted because this listing's order is not part of the test, unlike the association order
    // checked below.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"a.icm", "b.icc"}));

    ASSERT_TRUE(AssociateColorProfileWithDeviceA(nullptr, "b.icc", "Office"));
    ASSERT_TRUE(AssociateColorProfileWithDeviceA(nullptr, "a.icm", "Office"));
    // The same profile in other case succeeds but adds no second entry.
    ASSERT_TRUE(AssociateColorProfileWithDeviceA(nullptr, "A.ICM", "Office"));
    EXPECT_EQ(listed(ofPrinter("Office")), (std::vector<std::string>{"b.icc", "a.icm"}));
    EXPECT_FALSE(AssociateColorProfileWithDeviceA(nullptr, "c.icm", "Office"));
    EXPECT_FALSE(AssociateColorProfileWithDeviceA(nullptr, "a.icm", "Nowhere"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));

    ASSERT_TRUE(DisassociateColorProfileFromDeviceA(nullptr, "b.icc", "Office"));
    EXPECT_FALSE(DisassociateColorProfileFromDeviceA(nullptr, "b.icc", "Office"));
    EXPECT_EQ(listed(ofPrinter("Office")), (std::vector<std::string>{"a.icm"}));

    // "a.icm", its NUL and the list's: a buffer one byte short is refused with the size.
    ENUMTYPEA type = ofPrinter("Office");
    type.dwSize = sizeof type;
    type.dwVersion = ENUM_TYPE_VERSION;
    BYTE buffer[7];
    DWORD size = sizeof buffer;
    EXPECT_TRUE(EnumColorProfilesA(nullptr, &type, buffer, &size, nullptr));
    EXPECT_EQ(size, 7u);
    // The size is both input and output, so it is set again before the failing call, which must
    // put back 7 (5 + 1 + 1).
    size = 6;
    EXPECT_FALSE(EnumColorProfilesA(nullptr, &type, buffer, &size, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 7u);
}

}  // namespace
