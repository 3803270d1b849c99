// The named hook over this program's import table, message boxes centred on their owner
// through it, and named resources of loaded modules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "common/foundation/CriticalSectionLock.h"
#include "driver/ui/mono/gui/dll/ImageHack.h"
#include "driver/ui/mono/gui/dll/tests/WindowsPath.h"
#include "platform/testing/Recorder.h"

namespace {

int g_replacementCalls = 0;
// A box opened with MB_OK has no retry button, so an IDRETRY answer shows by itself that a call
// reached this replacement.
int countingBox(HWND, LPCWSTR, LPCWSTR, UINT) {
    ++g_replacementCalls;
    return IDRETRY;
}

// This program's MessageBoxW slot, put back after each test.
class MessageBoxSlot : public ::testing::Test {
  protected:
    void SetUp() override {
        // The lock has to be initialised before registerHook receives it, and TearDown passes the
        // same lock to every unregisterHook call.
        lock_.initialize();
        ASSERT_TRUE(ImageHack::registerHook(L"test", &lock_));
        auto record = ImageHack::findHook(L"test");
        ASSERT_TRUE(record);
        // Modules are keyed here by their upper-case name, while function names keep the case of
        // the import table.
        const auto& slots = record->imports[L"USER32.DLL"];
        auto it = slots.find(L"MessageBoxW");
        ASSERT_NE(it, slots.end());
        // Kept as a copy because a test may give up the record before TearDown, which still needs
        // the slot's address and its first value.
        slot_ = it->second;
    }
    void TearDown() override {
        // Giving up the hook leaves the replacement in the slot, so the recorded address is
        // written back by hand. Without this, later tests would still call the replacement.
        ImageHack::writeMemory(slot_.slotAddress, &slot_.recordedValue, sizeof(ULONGLONG));
        // A test can end with no, one or two registrations left, so this unregisters until the
        // name is no longer found.
        while (ImageHack::findHook(L"test"))
            ImageHack::unregisterHook(L"test", &lock_);
    }
    CriticalSectionLock lock_;
    ImageHack::ImportSlot slot_;
};

TEST_F(MessageBoxSlot, ASecondRegistrationCountsAndTheRecordLivesUntilBothAreGiven) {
    EXPECT_EQ(slot_.recordedValue, reinterpret_cast<ULONGLONG>(&MessageBoxW));
    // The module name is given in lower case here and still matches the upper-case key.
    ASSERT_TRUE(ImageHack::installHook(L"test", L"user32.dll", L"MessageBoxW",
                                       reinterpret_cast<const void*>(&countingBox), &lock_));
    // The counter is global to the program, so it is set back before the one call it has to count.
    g_replacementCalls = 0;
    EXPECT_EQ(MessageBoxW(nullptr, L"text", L"caption", MB_OK), IDRETRY);
    EXPECT_EQ(g_replacementCalls, 1);
    // The table is not read again: the record keeps the value from before the write.
    ASSERT_TRUE(ImageHack::registerHook(L"test", &lock_));
    auto record = ImageHack::findHook(L"test");
    ASSERT_TRUE(record);
    // One registration comes from SetUp and one from this test, so it takes two unregisterHook
    // calls to remove the record.
    EXPECT_EQ(record->useCount, 2u);
    // A second reading of the table would record the address of countingBox, and the way back to
    // the real function would be lost.
    EXPECT_EQ(record->imports[L"USER32.DLL"][L"MessageBoxW"].recordedValue, slot_.recordedValue);
    ImageHack::unregisterHook(L"test", &lock_);
    // The first call lowers the count from 2 to 1 and the record stays; the next one brings it to
    // 0 and removes it.
    EXPECT_TRUE(ImageHack::findHook(L"test"));
    ImageHack::unregisterHook(L"test", &lock_);
    EXPECT_FALSE(ImageHack::findHook(L"test"));
    // The slot keeps its replacement.
    EXPECT_EQ(MessageBoxW(nullptr, L"text", L"caption", MB_OK), IDRETRY);
}

TEST_F(MessageBoxSlot, UnknownModulesFunctionsAndNamesInstallNothing) {
    const void* box = reinterpret_cast<const void*>(&countingBox);
    // Each of the three calls has exactly one wrong part: the hook name, the module, then the case
    // of the function name. Unlike the module name, the function name must match exactly.
    EXPECT_FALSE(ImageHack::installHook(L"other", L"USER32.DLL", L"MessageBoxW", box));
    EXPECT_FALSE(ImageHack::installHook(L"test", L"nowhere.dll", L"MessageBoxW", box));
    EXPECT_FALSE(ImageHack::installHook(L"test", L"USER32.DLL", L"messageboxw", box));
    // Reading the slot itself shows that the refused calls wrote nothing, which their return
    // values alone would not prove.
    EXPECT_EQ(*slot_.slotAddress, slot_.recordedValue);
}

TEST_F(MessageBoxSlot, BoxesAreCentredOnTheirOwnerThroughTheSlot) {
    ASSERT_TRUE(ImageHack::installHook(L"test", L"USER32.DLL", L"MessageBoxW",
                                       reinterpret_cast<const void*>(&centredMessageBox)));
    // The owner covers 100 to 700 across and 50 to 450 down; the expected positions below are
    // worked out from these edges.
    HWND owner = CreateWindowExW(0, L"Static", L"owner", WS_POPUP | WS_VISIBLE, 100, 50, 600, 400,
                                 nullptr, nullptr, nullptr, nullptr);
    // Only one answer is scripted. The first box returns it, and the second falls back to IDOK,
    // which a real yes/no box could not return.
    platform::scriptMessageBoxAnswers({IDNO});
    EXPECT_EQ(MessageBoxW(owner, L"Replace it?", L"Printer", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, L"Replace it?", L"Printer", MB_YESNO), IDOK);
    const auto boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    const RECT owned = boxes[0].rect;
    const LONG width = owned.right - owned.left;
    const LONG height = owned.bottom - owned.top;
    // The box's middle must meet the owner's middle. A box 200 wide would start at (800 - 200) / 2
    // = 300 and end at 500, leaving 200 on either side.
    EXPECT_EQ(owned.left, (100 + 700 - width) / 2);
    EXPECT_EQ(owned.top, (50 + 450 - height) / 2);
    // Without an owner the box stays where the system put it: centred on the screen.
    ImageHack::writeMemory(slot_.slotAddress, &slot_.recordedValue, sizeof(ULONGLONG));
    MessageBoxW(nullptr, L"Replace it?", L"Printer", MB_YESNO);
    const RECT unowned = boxes[1].rect;
    // The earlier list is a copy holding two boxes, so the third one is read from a fresh
    // recording.
    const RECT plain = platform::recordedMessageBoxes().back().rect;
    EXPECT_EQ(unowned.left, plain.left);
    EXPECT_EQ(unowned.top, plain.top);
    // No hook is left waiting: the next window is not taken for a box.
    HWND next = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_NE(GetWindowLongPtrW(next, GWLP_WNDPROC), 0);
    DestroyWindow(next);
    DestroyWindow(owner);
}

TEST(ImageHackResource, NamedTemplatesAreFoundUpperCasedAndCanBeWritten) {
    HMODULE module = LoadLibraryW(windowsPathOf(QIVS_TONVEXUR_MODULE).c_str());
    ASSERT_NE(module, nullptr);
    ImageHack::ImageResource resource{module};
    // Type 5 is the dialog type. The name is given in lower case on purpose, since the lookup has
    // to turn it into upper case.
    auto found = ImageHack::findResource(resource, 5, L"documentproperties");
    ASSERT_NE(found.first, nullptr);
    // The size fields start at offset 22 and take four bytes, so more than 26 bytes keep the write
    // below inside the template.
    EXPECT_GT(found.second, 26u);
    EXPECT_NE(resource.directory, nullptr);
    // A name one letter short must not match as a prefix, and the next line shows that the right
    // name under another type is not found either.
    EXPECT_EQ(ImageHack::findResource(resource, 5, L"documentpropertie").first, nullptr);
    EXPECT_EQ(ImageHack::findResource(resource, 6, L"DOCUMENTPROPERTIES").first, nullptr);
    // The page size lies at offset 22 of the extended template (cx, cy).
    auto* cx = const_cast<BYTE*>(static_cast<const BYTE*>(found.first)) + 22;
    const short size[2] = {300, 240};
    // Resource pages of a loaded module are normally read-only, so a plain store could fault;
    // writeMemory has to get past that.
    ASSERT_TRUE(ImageHack::writeMemory(cx, size, sizeof(size)));
    short read[2] = {};
    std::memcpy(read, cx, sizeof(read));
    EXPECT_EQ(read[0], 300);
    EXPECT_EQ(read[1], 240);
    // The found pointer lies inside the module, so the module may go only after the last read
    // through it.
    FreeLibrary(module);
}

TEST(ImageHackResource, ARootListingNamedTypesFirstStillFindsTheIdType) {
    HMODULE module = LoadLibraryExW(windowsPathOf(QIVS_RESOURCES_FIXTURE).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    ImageHack::ImageResource resource{module};
    auto found = ImageHack::findResource(resource, 5, L"Page");
    // Asserted before the comparison, which reads two bytes from the found data.
    ASSERT_EQ(found.second, 2u);
    // The bytes are 0x0409 with the low byte first: 4 * 256 + 9 = 1033.
    EXPECT_EQ(std::memcmp(found.first, "\x09\x04", 2), 0);  // the first language: 1033
    FreeLibrary(module);
}

TEST(ImageHackResource, AModuleWithoutResourcesFindsNothing) {
    HMODULE self = nullptr;
    // Looks up this program's own module by the address of one of its functions. The reference
    // count stays as it was, so no FreeLibrary follows.
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&countingBox), &self));
    ImageHack::ImageResource resource{self};
    auto found = ImageHack::findResource(resource, 5, L"DOCUMENTPROPERTIES");
    EXPECT_EQ(found.first, nullptr);
    EXPECT_EQ(found.second, 0u);
}

}  // namespace
