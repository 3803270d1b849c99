// The sheets operation over the sample printer: the direct document-properties modes and the
// cache of conversions.
#include <cstring>
#include <memory>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/PropertySheets.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBDll.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"
#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"

namespace interface_test {
namespace {

using Bytes = std::vector<BYTE>;

// A view into the vector's own storage, with no copy: the vector must be long enough for the
// fields touched, and a resize makes the pointer stale.
PDEVMODEW asDevmode(Bytes& bytes) {
    return reinterpret_cast<PDEVMODEW>(bytes.data());
}

// Replaces the device name in place and recomputes nothing else. The whole field is cleared first,
// so no tail of an older, longer name stays behind and equal names give equal bytes, which the
// cache test relies on.
void nameDevice(Bytes& devmode, const wchar_t* name) {
    char16_t* field = asDevmode(devmode)->dmDeviceName;
    std::memset(field, 0, sizeof(DEVMODEW::dmDeviceName));
    // Stops at 31 characters, so the last of the field's 32 stays zero and ends the name.
    for (size_t i = 0; name[i] && i < 31; ++i)
        field[i] = static_cast<char16_t>(name[i]);
}

// Decodes the raw bytes into a full record before checking, because both checksum functions take
// the decoded form. A buffer still full of the 0xEE filler fails on dmSize.
bool isSound(const Bytes& bytes) {
    auto record = std::make_unique<DrvDevmode_S>();
    DrvDevmode::decode(bytes.data(), *record);
    return record->dmPublic.dmSize == kDrvDevmodePublicSize &&
           DriverDevmode::verifyPublicChecksum(record.get()) &&
           DriverDevmode::verifyPrivateChecksum(record.get());
}

// Holds what a PropertySheets object borrows. sheets_ is declared last and so destroyed first,
// before the printer, translator, caps database and lock whose raw pointers it was given; keep
// that order when adding members.
class PropertySheetsTest : public InterfaceMachine {
  protected:
    // The base set-up runs first, and the lock is initialised and the helpers are created before
    // fresh() hands their pointers on.
    void SetUp() override {
        InterfaceMachine::SetUp();
        lock_.initialize();
        capsDB_.reset(CapsDBDll::create(module_));
        translator_.reset(Encrypt::create(module_));
        printer_.reset(PrinterHandle::createByName(kPrinterName.c_str(), 0, nullptr));
        ASSERT_NE(capsDB_, nullptr);
        ASSERT_NE(printer_, nullptr);
        sheets_ = fresh();
    }
    // Gives an object with an empty conversion cache over the same printer and helpers. Assigning
    // it to sheets_ drops the old object and its cached entries.
    std::unique_ptr<PropertySheets> fresh() {
        return std::make_unique<PropertySheets>(module_, &lock_, translator_.get(), capsDB_.get(),
                                                printer_.get(), 0, nullptr, nullptr);
    }
    // The direct call's answer; out is written only when it says so.
    bool call(Bytes* in, Bytes& out, DWORD mode, LONG& result, DWORD& outSize) {
        // A null in is passed on as a null DEVMODE, which the callers use both for the plain
        // default and for the refused merge.
        return sheets_->documentProperties(in ? asDevmode(*in) : nullptr, asDevmode(out), &outSize,
                                           mode, &result, &context_);
    }
    // Takes its input by value because the call wants a mutable pointer, so the caller's bytes
    // stay comparable afterwards. A failed call is recorded but does not stop the test; the filler
    // then comes back.
    Bytes converted(Bytes in) {
        Bytes out(kDrvDevmodeSize, 0xEE);
        LONG result = 1;
        DWORD outSize = 0;
        EXPECT_TRUE(call(&in, out, DM_COPY | DM_MODIFY, result, outSize));
        return out;
    }
    // DM_COPY without DM_MODIFY needs no input. This goes through sheets_ and can fill its cache,
    // so tests that count entries take a fresh object afterwards.
    Bytes driverDefault() {
        Bytes out(kDrvDevmodeSize, 0xEE);
        LONG result = 1;
        DWORD outSize = 0;
        EXPECT_TRUE(call(nullptr, out, DM_COPY, result, outSize));
        return out;
    }

    CriticalSectionLock lock_;
    DriverContext context_{12};
    std::unique_ptr<CapsDBDll> capsDB_;
    std::unique_ptr<Encrypt> translator_;
    std::unique_ptr<PrinterHandle> printer_;
    std::unique_ptr<PropertySheets> sheets_;
};

TEST_F(PropertySheetsTest, ModesWithoutACopyWriteNoDevmode) {
    struct Case {
        DWORD mode;
        LONG result;
    };
    // DM_MODIFY decides the result here: with it the answer is 1, even next to DM_PROMPT, and
    // without it 4840. As result also starts at 1, those rows can't tell a written 1 from an
    // untouched one.
    const Case cases[] = {{0, 4840}, {DM_MODIFY, 1}, {DM_UPDATE, 4840}, {DM_MODIFY | DM_PROMPT, 1}};
    for (const Case& c : cases) {
        Bytes in = driverDefault();
        Bytes out(kDrvDevmodeSize, 0xEE);
        LONG result = 1;
        DWORD outSize = 0;
        EXPECT_TRUE(call(&in, out, c.mode, result, outSize)) << c.mode;
        EXPECT_EQ(result, c.result) << c.mode;
        EXPECT_EQ(outSize, kDrvDevmodeSize) << c.mode;
        // The size is reported in each mode, yet the buffer must still hold nothing but filler.
        EXPECT_EQ(out, Bytes(kDrvDevmodeSize, 0xEE)) << c.mode;
    }
}

TEST_F(PropertySheetsTest, ACopyWritesTheDefaultAndAMergeTheConvertedInput) {
    const Bytes defaults = driverDefault();
    EXPECT_TRUE(isSound(defaults));
    Bytes in = defaults;
    // The copies are edited without recomputing a checksum, so the sound output below shows that
    // the conversion supplies valid checksums itself.
    asDevmode(in)->dmCopies = 3;
    Bytes out = converted(in);
    EXPECT_TRUE(isSound(out));
    EXPECT_EQ(asDevmode(out)->dmCopies, 3);
    Bytes missing(kDrvDevmodeSize, 0);
    LONG result = 1;
    DWORD outSize = 0;
    // DM_MODIFY asks for a merge, and with no input there is nothing to merge: the call answers
    // false and does not fall back to the default.
    EXPECT_FALSE(sheets_->documentProperties(nullptr, asDevmode(missing), &outSize,
                                             DM_COPY | DM_MODIFY, &result, &context_));
}

// An entry answers only the input it was made from: the checksums leave out the device name.
TEST_F(PropertySheetsTest, TheConversionCacheKeepsThreeInputsByTheirBytes) {
    Bytes in = driverDefault();
    nameDevice(in, L"Office 4536");
    // A new object: the default above is converted and kept too.
    sheets_ = fresh();
    const Bytes first = converted(in);
    EXPECT_EQ(sheets_->cachedConversions(), 1u);
    // The same bytes again must give the same output and add no entry.
    EXPECT_EQ(converted(in), first);
    EXPECT_EQ(sheets_->cachedConversions(), 1u);
    const wchar_t* others[] = {L"Lobby", L"Annex", L"Hall"};
    // The first input already holds one entry, so Lobby makes two and Annex three. Hall is the
    // fourth distinct input and the count stays at three.
    const size_t expected[] = {2, 3, 3};
    for (size_t i = 0; i < 3; ++i) {
        Bytes renamed = in;
        nameDevice(renamed, others[i]);
        Bytes out = converted(renamed);
        EXPECT_TRUE(isSound(out)) << i;
        EXPECT_EQ(sheets_->cachedConversions(), expected[i]) << i;
    }
    // Must hold whether the first input is still cached or has to be converted again; which entry
    // gives way is not asserted.
    EXPECT_EQ(converted(in), first);
}

TEST_F(PropertySheetsTest, AnInputWithoutChecksumsIsNeverCached) {
    // Only a public part: neither checksum can be computed.
    Bytes in = driverDefault();
    // The extra size is zeroed along with the cut, so the header does not claim private bytes that
    // the shortened buffer lacks.
    asDevmode(in)->dmDriverExtra = 0;
    in.resize(kDrvDevmodePublicSize);
    sheets_ = fresh();
    Bytes out = converted(in);
    EXPECT_TRUE(isSound(out));
    // A second conversion of the same input would be the one to profit from an entry; the count
    // must still be zero after both.
    converted(in);
    EXPECT_EQ(sheets_->cachedConversions(), 0u);
}

}  // namespace
}  // namespace interface_test
