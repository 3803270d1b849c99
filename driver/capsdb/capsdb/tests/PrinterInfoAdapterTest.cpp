// The database's adapter over the host's printer-information block.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/tests/PrinterInfoHostFake.h"

// Checks how the adapter turns the host's block of C callbacks into strings, a spool format and a
// queued flag. A counting fake fills the block, and the adapter built over it is asked for each
// answer. The fake must outlive the adapter, because the block's context points back at it. The
// tests cover a missing or zeroed block, the release of texts, null answers and the reading of
// integer answers.
TEST(PrinterInfoAdapter, WithoutABlockAnswersTheDefaultsAndCallsNothing) {
    const CDB_PrinterInfoAccess_S zero{};
    for (const CDB_PrinterInfoAccess_S* block :
         {static_cast<const CDB_PrinterInfoAccess_S*>(nullptr), &zero}) {
        PrinterInfoAdapter info(block, L"dummy");
        EXPECT_EQ(info.driverName(), L"");
        EXPECT_EQ(info.printerName(), L"");
        EXPECT_EQ(info.snmpCommunity(), L"");
        EXPECT_EQ(info.portName(), L"");
        // The user name comes from the constructor argument, so it is there even without a block.
        EXPECT_EQ(info.userName(), L"dummy");
        EXPECT_EQ(info.getLangDB(L"QIVS 4536"), nullptr);
        EXPECT_EQ(info.spoolFormat(), L"raw");
        EXPECT_TRUE(info.isQueued());
    }
}

TEST(PrinterInfoAdapter, TextsAreCopiedAndEachHandedBackOnce) {
    PrinterInfoHostFake host;
    host.texts = {{"driver", L"QIVS C500 Series"},
                  {"printer", L"Office 4536"},
                  {"community", L"public"},
                  {"port", L"IP_192.168.10.20"}};
    CDB_PrinterInfoAccess_S block = host.block();
    PrinterInfoAdapter info(&block, L"alice");
    // The adapter keeps its own copy: the caller's block may go.
    std::memset(&block, 0, sizeof(block));
    EXPECT_EQ(info.driverName(), L"QIVS C500 Series");
    EXPECT_EQ(info.printerName(), L"Office 4536");
    EXPECT_EQ(info.snmpCommunity(), L"public");
    EXPECT_EQ(info.portName(), L"IP_192.168.10.20");
    // Four texts were asked for, one read each, so four copies were made and all four went back to
    // the host's release function.
    EXPECT_EQ(host.handedOut, 4);
    EXPECT_EQ(host.released, 4);
    EXPECT_EQ(info.userName(), L"alice");
}

TEST(PrinterInfoAdapter, ANullAnswerIsEmptyAndNotReleased) {
    PrinterInfoHostFake host;  // no texts: every text function answers null
    CDB_PrinterInfoAccess_S block = host.block();
    PrinterInfoAdapter info(&block, L"");
    EXPECT_EQ(info.portName(), L"");
    EXPECT_EQ(info.driverName(), L"");
    // The host was really asked, so the empty text comes from its null answer, which must not be
    // passed to release.
    EXPECT_EQ(host.calls["port"], 1);
    EXPECT_EQ(host.calls["driver"], 1);
    EXPECT_EQ(host.released, 0);
}

TEST(PrinterInfoAdapter, SpoolingTestsAndWordingDatabase) {
    struct Case {
        int emf;
        int spooling;
        const wchar_t* format;
        bool queued;
    };
    const Case cases[] = {
        {1, 1, L"emf", true}, {0, 1, L"raw", true}, {2, 0, L"emf", false}, {1, 2, L"emf", false}};
    // Any nonzero EMF answer here gives "emf", 2 included, while only a spooling answer of exactly
    // 1 counts as queued: 2 does not.
    for (const Case& c : cases) {
        PrinterInfoHostFake host;
        host.emfAllowed = c.emf;
        host.spooling = c.spooling;
        CDB_PrinterInfoAccess_S block = host.block();
        PrinterInfoAdapter info(&block, L"");
        EXPECT_EQ(info.spoolFormat(), c.format) << c.emf;
        EXPECT_EQ(info.isQueued(), c.queued) << c.spooling;
    }
    PrinterInfoHostFake host;
    CDB_PrinterInfoAccess_S block = host.block();
    PrinterInfoAdapter info(&block, L"");
    // The fake answers the address of its own string as a handle. Equal pointers show that the
    // adapter passes it on unchanged, and the string shows which model name arrived.
    EXPECT_EQ(info.getLangDB(L"QIVS 4536"), reinterpret_cast<LangDB*>(&host.langModel));
    EXPECT_EQ(host.langModel, L"QIVS 4536");
}
