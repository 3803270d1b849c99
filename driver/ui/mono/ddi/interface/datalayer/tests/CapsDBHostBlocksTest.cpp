// The host blocks over a stand-in printer of the sample driver.
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBHostContext.h"

#include <cstring>
#include <cwchar>

#include "common/foundation/StringUtil.h"

#include "driver/ui/mono/ddi/interface/datalayer/DummyCapsDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/CapsDBFixture.h"

namespace datalayertest {
namespace {

// Builds the two host blocks over one host context, which they point back to. The context and the
// host are declared first and so are destroyed after the blocks.
class CapsDBHostBlocksTest : public CapsDBFixture {
  protected:
    // The host is filled before the blocks are made, since the printer's access decides whether
    // the data block gets a write function at all.
    void bindTo(PrinterHandle* printer) {
        host.lock = &lock;
        host.printerHandle = printer;
        host.module = module;
        host.context = &context;
        data = CapsDBHostBlocks::makeDataAccess(&host);
        info = CapsDBHostBlocks::makePrinterInfo(&host);
    }
    // The block's strings belong to the caller and go back through releaseString, so the text is
    // copied first. Null becomes "<null>", which lets a test expect a missing string by comparing
    // text.
    std::wstring text(LPWSTR value) {
        if (!value)
            return L"<null>";
        std::wstring copy = value;
        info->releaseString(value);
        return copy;
    }

    DriverContext context{DriverContext::kPrinterNameFromSpooler};
    CapsDBHostContext host;
    std::unique_ptr<CDB_DataAccess_S> data;
    std::unique_ptr<CDB_PrinterInfoAccess_S> info;
};

TEST_F(CapsDBHostBlocksTest, WritesBinaryPrinterDataInTheDatabaseScopeAndReadsItBack) {
    auto printer = openPrinter(1, &context);
    ASSERT_NE(printer, nullptr);
    bindTo(printer.get());
    ASSERT_NE(data->write, nullptr);
    EXPECT_EQ(data->context, &host);
    const char bytes[] = "state";
    // Five bytes, without the closing NUL: the value is binary and its length is what counts.
    ASSERT_TRUE(data->write(data->context, L"CDB_ACTIONPSD", bytes, 5));

    DWORD type = 0;
    // Read straight from the spooler and not through the block, which shows the scope put in front
    // of the name and the stored type.
    const std::vector<BYTE> stored = printerData(L"capsdb_scope::CDB_ACTIONPSD", &type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::string(stored.begin(), stored.end()), "state");

    DWORD needed = 0;
    // Asking with no buffer answers false but still gives the size, so a caller can ask, allocate
    // and read again.
    EXPECT_FALSE(data->read(data->context, L"CDB_ACTIONPSD", nullptr, 0, &needed));
    EXPECT_EQ(needed, 5u);
    char buffer[8] = {};
    // Four bytes are one too few for the five stored; the eight of the whole buffer are enough.
    EXPECT_FALSE(data->read(data->context, L"CDB_ACTIONPSD", buffer, 4, &needed));
    ASSERT_TRUE(data->read(data->context, L"CDB_ACTIONPSD", buffer, sizeof(buffer), &needed));
    EXPECT_EQ(std::memcmp(buffer, "state", 5), 0);
    EXPECT_FALSE(data->read(data->context, L"missing", buffer, sizeof(buffer), &needed));
}

TEST_F(CapsDBHostBlocksTest, RefusesMissingArgumentsAndContexts) {
    // Opened with full access, since the write calls below go through a pointer that is null
    // without it.
    auto printer = openPrinter(1, &context);
    ASSERT_NE(printer, nullptr);
    bindTo(printer.get());
    DWORD needed = 0;
    char buffer[4] = {};
    // Each call spoils one argument and keeps the others valid, so a refusal can be put down to
    // that argument. A length of zero counts as missing data, and a read must have somewhere to
    // put the size.
    EXPECT_FALSE(data->write(data->context, nullptr, "x", 1));
    EXPECT_FALSE(data->write(data->context, L"v", nullptr, 1));
    EXPECT_FALSE(data->write(data->context, L"v", "x", 0));
    EXPECT_FALSE(data->write(nullptr, L"v", "x", 1));
    EXPECT_FALSE(data->read(data->context, nullptr, buffer, 4, &needed));
    EXPECT_FALSE(data->read(data->context, L"v", buffer, 4, nullptr));
    EXPECT_FALSE(data->read(nullptr, L"v", buffer, 4, &needed));
    EXPECT_EQ(info->getDriverName(nullptr), nullptr);
    EXPECT_EQ(info->getPrinterName(nullptr), nullptr);
    EXPECT_EQ(info->getSnmpCommunity(nullptr), nullptr);
    EXPECT_EQ(info->getPortName(nullptr), nullptr);
    // The yes-or-no questions have no error answer: a null context gives the same 0 as a plain no.
    EXPECT_EQ(info->isSpooling(nullptr), 0);
    EXPECT_EQ(info->isEmfSpoolingAllowed(nullptr), 0);
    EXPECT_EQ(info->getLangDB(nullptr, L"QIVS 4536"), nullptr);
    // Has no result to check; the call just has to return.
    info->releaseString(nullptr);
}

TEST_F(CapsDBHostBlocksTest, WithoutFullAccessTheBlockHasNoWrite) {
    auto printer = openPrinter(0, &context);
    ASSERT_NE(printer, nullptr);
    bindTo(printer.get());
    // The entry is null and not a function that refuses, so callers have to test it before they
    // call.
    EXPECT_EQ(data->write, nullptr);
    EXPECT_NE(data->read, nullptr);
}

TEST_F(CapsDBHostBlocksTest, AnswersTheNamesOfThePrinterAndItsDriver) {
    auto printer = openPrinter(1, &context);
    ASSERT_NE(printer, nullptr);
    bindTo(printer.get());
    EXPECT_EQ(text(info->getDriverName(info->context)), sampleprinter::kSampleDriver);
    EXPECT_EQ(text(info->getPrinterName(info->context)), kPrinter);
    EXPECT_EQ(text(info->getSnmpCommunity(info->context)), L"public");
}

TEST_F(CapsDBHostBlocksTest, PrinterFactsNeedTheContextFlagAndAreReadOncePerConnection) {
    // The blocks reach these flags through a pointer to the context, so the later change takes
    // effect without binding again.
    context.setFlags(0);
    auto printer = openPrinter(1, &context);
    ASSERT_NE(printer, nullptr);
    bindTo(printer.get());
    EXPECT_EQ(info->isEmfSpoolingAllowed(info->context), 0);
    EXPECT_EQ(info->isSpooling(info->context), 0);
    EXPECT_EQ(text(info->getPortName(info->context)), L"<null>");
    // Shows that the answers above came from the flags alone: the attributes were not fetched and
    // found empty.
    EXPECT_EQ(host.printerAttributes, nullptr) << "the spooler was asked";

    context.setFlags(4);
    // The same blocks now give real answers, so the earlier refusals were not remembered.
    EXPECT_EQ(info->isEmfSpoolingAllowed(info->context), 1);
    EXPECT_EQ(info->isSpooling(info->context), 1);
    EXPECT_EQ(text(info->getPortName(info->context)), L"LPT1:");
    // Drops the remembered port name and the printer handle with it; the host has to be bound
    // again before it is of use.
    host.reset();
    EXPECT_EQ(host.portName, nullptr);
    EXPECT_EQ(host.printerHandle, nullptr);
}

TEST_F(CapsDBHostBlocksTest, RawOnlyAndDirectPrintersAreNotSpooled) {
    // The two facts are independent. A raw-only printer refuses EMF but still spools (0, 1), while
    // a direct one does not spool though EMF is not ruled out (1, 0).
    const struct {
        const wchar_t* printer;
        DWORD attributes;
        INT emfAllowed;
        INT spooling;
    } cases[] = {
        {L"Raw 4536", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY, 0, 1},
        {L"Direct 4536", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DIRECT, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.printer, c.printer + wcslen(c.printer)));
        addPrinter(c.printer, L"LPT1:", c.attributes);
        auto printer = openPrinter(1, &context, c.printer);
        ASSERT_NE(printer, nullptr);
        bindTo(printer.get());
        EXPECT_EQ(info->isEmfSpoolingAllowed(info->context), c.emfAllowed);
        EXPECT_EQ(info->isSpooling(info->context), c.spooling);
        // The attributes are remembered in the host, so they are dropped before the next printer
        // is bound, and while this round's handle is still open.
        host.reset();
    }
}

// Answers the item's own name as its value, which makes a call that arrived here easy to
// recognise. The first argument is ignored, so the callbacks can carry a null context.
wchar_t* valueOf(void*, const wchar_t* item) {
    return StringUtil::duplicateWide(item);
}
// The counterpart of valueOf: its copy is an array and needs delete[].
void releaseValue(void* text) {
    delete[] static_cast<wchar_t*>(text);
}

TEST_F(CapsDBHostBlocksTest, TheDatabasesShareOneDummyClientWithTheFirstModelName) {
    auto printer = openPrinter(1, &context);
    ASSERT_NE(printer, nullptr);
    bindTo(printer.get());
    // An empty or null model name is turned away before the shared client is made, as the null
    // dummy shows.
    EXPECT_EQ(info->getLangDB(info->context, L""), nullptr);
    EXPECT_EQ(host.dummy, nullptr);
    EXPECT_EQ(info->getLangDB(info->context, nullptr), nullptr);
    EXPECT_EQ(host.dummy, nullptr);

    // This first valid request makes the client and fixes its model name. The paper request below
    // names another model but gets the same client, so the name stays "QIVS 4536".
    LangDB* lang = info->getLangDB(info->context, L"QIVS 4536");
    HostCallbacks callbacks{nullptr, &valueOf, &releaseValue};
    PaperDB* paper = info->getPaperDB(info->context, L"Velmo Printer", &callbacks);
    ASSERT_NE(host.dummy, nullptr);
    // Each database is made once and answered again on later requests.
    ASSERT_NE(lang, nullptr);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(info->getLangDB(info->context, L"QIVS 4536"), lang);
    EXPECT_EQ(info->getPaperDB(info->context, L"QIVS 4536", &callbacks), paper);
    EXPECT_STREQ(host.dummy->getModelName(), L"QIVS 4536");
    // The callbacks came with the second request, after the client had been made, and it still
    // uses them: the value is the item name that valueOf echoes.
    wchar_t* value = host.dummy->getItemCurrentValue(L"papersize");
    EXPECT_STREQ(value, L"papersize");
    // The value is a heap copy, handed back through the client that gave it.
    host.dummy->releaseStream(value);
}

}  // namespace
}  // namespace datalayertest
