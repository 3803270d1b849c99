// The spool hooks and the plug-in table: a document written the way the graphics module writes
// it reaches the post-processor as the right sequence of calls; a broken stream fails the job
// and every later write; ended handles refuse writes; only interface version 256 is served;
// each start binds its own WritePrinter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/editmodule/splhook.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/EditFixture.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/SpoolPrinter.h"
#include "platform/testing/SystemModules.h"

extern "C" {
// Each hook is declared by hand with C linkage, where the linker matches names alone: a changed
// parameter list must be changed here too. A start returns the handle that the other hooks take.
// The tests write through it, finish it with DrvSplEndDoc or DrvSplAbort, and close it last.
HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId);
HANDLE DrvSplStartDocEx(HANDLE printer, DWORD jobId);
BOOL DrvSplWritePrinter(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD written);
BOOL DrvSplStartPage(HANDLE handle);
BOOL DrvSplEndPage(HANDLE handle);
BOOL DrvSplEndDoc(HANDLE handle);
BOOL DrvSplAbort(HANDLE handle);
BOOL DrvSplClose(HANDLE handle);
BOOL IQIVSGetInterface(DWORD version, IQIVSINTERFACE** table);
BOOL IQIVSDisposeInterface(IQIVSINTERFACE* table);
}

namespace {

using Bytes = EditFixture::Bytes;
using Calls = std::vector<std::string>;

// Adds to the fixture the two ways of feeding a stream through a handle. Both helpers return a
// result instead of asserting, so a test can put them in ASSERT_TRUE and stop at a refused piece.
class SpoolHooks : public EditFixture {
  protected:
    // Writes bytes from `at` in pieces; false at the first refused piece.
    static bool writePieces(HANDLE handle, const Bytes& bytes, size_t at, size_t piece) {
        // The last piece is whatever remains: with 10 bytes, at 8 and piece 4096, n is 2. When
        // nothing remains the loop makes no call and the result is true.
        while (at < bytes.size()) {
            const DWORD n = static_cast<DWORD>(std::min(piece, bytes.size() - at));
            // Preset to a value no piece here has as its size, so a hook that succeeds without
            // storing the count is noticed.
            DWORD written = 12345;
            if (!DrvSplWritePrinter(handle, const_cast<uint8_t*>(&bytes[at]), n, &written))
                return false;
            EXPECT_EQ(written, n);
            at += n;
        }
        return true;
    }
    // The graphics module's way: the first header split 3 + 5, then pieces of 4096 bytes.
    static bool writeDocument(HANDLE handle, const Bytes& bytes) {
        // Needs at least 8 bytes. An item header holds its type in byte 0 and its length in bytes
        // 4 to 7, so after the first 3 bytes the length is still unknown and the parser has to
        // join the header across two calls. The && stops at the first part refused.
        return writePieces(handle, Bytes(bytes.begin(), bytes.begin() + 3), 0, 3) &&
               writePieces(handle, Bytes(bytes.begin() + 3, bytes.begin() + 8), 0, 5) &&
               writePieces(handle, bytes, 8, 4096);
    }
};

// The calls for one job part with two pages of 10000 and 5000 bytes. Each drawing body shows up as
// one write of its full size, however the stream was cut, and the job reset comes again before
// each page.
const Calls kTwoPagesPrinted = {
    "ZOZEzoEnable",      "ZOZEzoJobStart 1",    "ZOZEzoJobReset 1",    "ZOZEzoPageStart 1",
    "ZOZEzoWrite 1 10000", "ZOZEzoPageReset 1 0", "ZOZEzoPageEnd",     "ZOZEzoJobReset 1",
    "ZOZEzoPageStart 2", "ZOZEzoWrite 2 5000",  "ZOZEzoPageReset 2 0", "ZOZEzoPageEnd",
    "ZOZEzoJobEnd",      "ZOZEzoDisable"};

TEST_F(SpoolHooks, DocumentInPiecesReachesThePostProcessorPageByPage) {
    // Both bodies are longer than one 4096-byte piece, so each has to be collected over several
    // writes. Their different sizes tell the pages apart in the call list.
    const Bytes first = drawing(10000, 1), second = drawing(5000, 2);
    HANDLE handle = DrvSplStartDocEx(printer, 12);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(writeDocument(handle, document({first, second})));
    // The page hooks succeed but leave no trace in the expected calls: pages come from the items
    // in the stream. The byte-by-byte test leaves these two hooks out and expects the same list.
    EXPECT_TRUE(DrvSplStartPage(handle));
    EXPECT_TRUE(DrvSplEndPage(handle));
    DrvSplEndDoc(handle);
    DrvSplClose(handle);

    // Compared only after the close, because the expected list ends with ZOZEzoDisable.
    EXPECT_EQ(postCalls(), kTwoPagesPrinted);
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(EditDoubles::post().written, both);
    EXPECT_EQ(EditDoubles::post().live, 0);
}

TEST_F(SpoolHooks, ByteByByteWritesGiveTheSameCalls) {
    HANDLE handle = DrvSplStartDocEx(printer, 12);
    ASSERT_NE(handle, nullptr);
    // With pieces of one byte no header and no body longer than a byte ever arrives whole, so
    // every join in the parser is used.
    ASSERT_TRUE(writePieces(handle, document({drawing(10000, 1), drawing(5000, 2)}), 0, 1));
    DrvSplEndDoc(handle);
    DrvSplClose(handle);
    EXPECT_EQ(postCalls(), kTwoPagesPrinted);
}

// The page start item is left out between page text and drawing data. The page text has already
// started the post-processor's job by then, which is why ZOZEzoJobStart is in the expected calls
// but no page start is.
TEST_F(SpoolHooks, DrawingDataStraightAfterPageTextFailsTheJobAndEveryLaterWrite) {
    Bytes bytes = jobText();
    append(bytes, pageText());
    const Bytes broken = item(IOBJ_DRAWING_DATA, drawing(64, 3));
    HANDLE handle = DrvSplStartDocEx(printer, 12);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(writePieces(handle, bytes, 0, 4096));
    // Preset to 99 so that the 0 checked below must have been stored by the refusing hook.
    DWORD written = 99;
    EXPECT_FALSE(DrvSplWritePrinter(handle, const_cast<uint8_t*>(broken.data()),
                                    static_cast<DWORD>(broken.size()), &written));
    EXPECT_EQ(written, 0u);
    // A page from the fixture's own builder, to show that the refusal comes from the earlier
    // failure and not from these bytes.
    const Bytes more = page(drawing(64, 4));
    written = 99;
    EXPECT_FALSE(DrvSplWritePrinter(handle, const_cast<uint8_t*>(more.data()),
                                    static_cast<DWORD>(more.size()), &written));
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(DrvSplEndPage(handle)) << "the page of a failed stream does not print";
    DrvSplEndDoc(handle);
    DrvSplClose(handle);
    // The job end of a failed stream is an abort: nothing is printed.
    const Calls expected = {"ZOZEzoEnable", "ZOZEzoJobStart 1", "ZOZEzoAbort", "ZOZEzoDisable"};
    EXPECT_EQ(postCalls(), expected);
}

TEST_F(SpoolHooks, WritesAfterEndDocOrAbortAreRefused) {
    // Both ways of finishing are run through the same checks, each on a handle of its own.
    for (BOOL (*finish)(HANDLE) : {DrvSplEndDoc, DrvSplAbort}) {
        HANDLE handle = DrvSplStartDocEx(printer, 12);
        ASSERT_NE(handle, nullptr);
        finish(handle);
        const Bytes bytes = jobText();
        DWORD written = 99;
        EXPECT_FALSE(DrvSplWritePrinter(handle, const_cast<uint8_t*>(bytes.data()),
                                        static_cast<DWORD>(bytes.size()), &written));
        EXPECT_EQ(written, 0u);
        // Repeating either end does nothing more.
        DrvSplEndDoc(handle);
        DrvSplAbort(handle);
        // The handle is a pointer to the SPLHANDLE itself, which lets the test read its state
        // directly.
        auto* spl = static_cast<SPLHANDLE*>(handle);
        // Both hooks have been called by now, whichever came first, so both flags stand beside the
        // created flag in either round.
        EXPECT_EQ(spl->state, SPL_STATE_CREATED | SPL_STATE_ENDED | SPL_STATE_ABORTED);
        // The one write made on this handle was refused and is counted all the same.
        EXPECT_EQ(spl->writes, 1u);
        EXPECT_TRUE(DrvSplClose(handle));
    }
    EXPECT_EQ(EditDoubles::post().live, 0);
}

TEST_F(SpoolHooks, EmptyPieceIsTakenWithNothingWritten) {
    HANDLE handle = DrvSplStartDocEx(printer, 12);
    ASSERT_NE(handle, nullptr);
    uint8_t none = 0;
    DWORD written = 99;
    // A count of 0 succeeds and stores 0 over the preset 99. At the hook this is no error, while
    // edit_write answers a count of 0 with 0. The document that follows shows that the empty piece
    // left the stream usable.
    EXPECT_TRUE(DrvSplWritePrinter(handle, &none, 0, &written));
    EXPECT_EQ(written, 0u);
    ASSERT_TRUE(writePieces(handle, document({drawing(100, 5)}), 0, 4096));
    DrvSplEndDoc(handle);
    DrvSplClose(handle);
    EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoPageEnd").size(), 1u);
}

TEST_F(SpoolHooks, StartFailsCleanlyWithoutPrinterOrJobId) {
    // The missing printer is refused before any post-processor object is made; the single
    // ZOZEzoDisable counted below belongs to the start with job id 0.
    EXPECT_EQ(DrvSplStartDocEx(nullptr, 12), nullptr);
    // Job id 0 makes the object but not the job: the object is destroyed again.
    EXPECT_EQ(DrvSplStartDocEx(printer, 0), nullptr);
    EXPECT_EQ(EditDoubles::post().live, 0);
    EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoDisable").size(), 1u);
}

TEST_F(SpoolHooks, PostProcessorFailureFailsTheStart) {
    // Makes the double refuse its enable call, so both starts have to report the failure as a null
    // handle.
    EditDoubles::post().failEnable = true;
    EXPECT_EQ(DrvSplStartDoc(printer, 12), nullptr);
    EXPECT_EQ(DrvSplStartDocEx(printer, 12), nullptr);
}

TEST_F(SpoolHooks, OnlyInterfaceVersion256IsServed) {
    for (DWORD version : {255u, 257u, 0u, 512u}) {
        // A marker that is not null and is never followed: a refused version must overwrite it
        // with null, not leave the caller's pointer as it was.
        IQIVSINTERFACE* table = reinterpret_cast<IQIVSINTERFACE*>(1);
        EXPECT_FALSE(IQIVSGetInterface(version, &table)) << version;
        EXPECT_EQ(table, nullptr) << version;
    }
    // Even the served version is refused when there is no place to store the table.
    EXPECT_FALSE(IQIVSGetInterface(256, nullptr));
    EXPECT_FALSE(IQIVSDisposeInterface(nullptr));
}

TEST_F(SpoolHooks, PluginTablePrintsADocument) {
    // The order to keep: get the table, open a context, start, write, end the document, close the
    // context, and only then dispose of the table.
    IQIVSINTERFACE* table = nullptr;
    ASSERT_TRUE(IQIVSGetInterface(256, &table));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->version, 256u);
    IQIVSCONTEXT* context = nullptr;
    ASSERT_TRUE(table->OpenPlugin(&context));
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(table->StartDoc(context, printer, 12));
    Bytes bytes = document({drawing(10000, 1), drawing(5000, 2)});
    DWORD written = 0;
    // The whole document goes in as a single write here and still has to give the same calls as
    // the pieces sent through the hooks.
    EXPECT_TRUE(
        table->WritePrinter(context, bytes.data(), static_cast<DWORD>(bytes.size()), &written));
    EXPECT_EQ(written, bytes.size());
    EXPECT_TRUE(table->StartPage(context));
    EXPECT_TRUE(table->EndPage(context));
    EXPECT_TRUE(table->EndDoc(context));
    EXPECT_TRUE(table->ClosePlugin(context));
    EXPECT_TRUE(IQIVSDisposeInterface(table));
    EXPECT_EQ(postCalls(), kTwoPagesPrinted);
    // Binding mode 0: the spooler client's WritePrinter.
}

TEST_F(SpoolHooks, PluginTableRefusesAMissingContext) {
    IQIVSINTERFACE* table = nullptr;
    ASSERT_TRUE(IQIVSGetInterface(256, &table));
    EXPECT_FALSE(table->OpenPlugin(nullptr));
    EXPECT_FALSE(table->ClosePlugin(nullptr));
    EXPECT_FALSE(table->StartDoc(nullptr, printer, 12));
    EXPECT_FALSE(table->EndDoc(nullptr));
    // Preset to 7: a write without a context must fail and also set the count to 0.
    DWORD written = 7;
    uint8_t byte = 0;
    EXPECT_FALSE(table->WritePrinter(nullptr, &byte, 1, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(IQIVSDisposeInterface(table));
}

TEST_F(SpoolHooks, EachStartBindsItsOwnWritePrinter) {
    HANDLE client = DrvSplStartDocEx(printer, 12);
    ASSERT_NE(client, nullptr);
    // The bound function is compared by address. DrvSplStartDocEx must hand over the WritePrinter
    // this test is linked with, DrvSplStartDoc the one exported by spoolss.dll.
    EXPECT_EQ(reinterpret_cast<void*>(EditDoubles::post().options->write_proc),
              reinterpret_cast<void*>(&WritePrinter));
    DrvSplAbort(client);
    DrvSplClose(client);

    HANDLE spoolss = DrvSplStartDoc(printer, 13);
    ASSERT_NE(spoolss, nullptr);
    // Loaded only to look up the export; the FreeLibrary below gives back this one reference.
    HMODULE library = LoadLibraryA("spoolss.dll");
    EXPECT_EQ(reinterpret_cast<void*>(EditDoubles::post().options->write_proc),
              reinterpret_cast<void*>(GetProcAddress(library, "WritePrinter")));
    FreeLibrary(library);
    DrvSplAbort(spoolss);
    DrvSplClose(spoolss);

    // Without spoolss.dll's WritePrinter only the spooler client's binding works.
    platform::removeSystemExport(L"spoolss.dll", "WritePrinter");
    EXPECT_EQ(DrvSplStartDoc(printer, 14), nullptr);
    HANDLE again = DrvSplStartDocEx(printer, 15);
    EXPECT_NE(again, nullptr);
    DrvSplAbort(again);
    DrvSplClose(again);
}

TEST_F(SpoolHooks, TraceLinesNameEachEntry) {
    const char* key = "SOFTWARE\\VELMO\\QIVSDRV";
    // The log settings must be in the registry before the start, since the start's own entry line
    // is among those looked for.
    SpoolPrinter::setRegistryDword(key, "POSTLOGFILEPRINT", 1);
    SpoolPrinter::setRegistryDword(key, "POSTLOGFLAGS", POSTLOG_FLAG_TRACE);
    SpoolPrinter::setRegistryText(key, "POSTLOGFILEPATH", "C:\\edit.log");
    HANDLE handle = DrvSplStartDocEx(printer, 12);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(writePieces(handle, jobText(), 0, 4096));
    DrvSplEndDoc(handle);
    DrvSplClose(handle);
    for (const char* name :
         {"DrvSplStartDocEx", "DrvSplWritePrinter", "DrvSplEndDoc", "DrvSplClose"}) {
        // The "()" after the name ends it, so a line of a hook with a longer name cannot match.
        // The closing bracket of the outer pair is left out of the search.
        EXPECT_NE(log().find(std::string("Entered. (") + name + "()"), std::string::npos)
            << name << "\n" << log();
    }
}

}  // namespace
