// A caller's DEVMODE: recognised or laid over the printer's default, its stream areas opened,
// read, changed and written back, and the record finished. The first input byte chooses
// whether the harness gives the rest a valid private checksum (so the stream areas of an own
// record are reached); the rest is the caller's buffer, which is never smaller than the size
// its header states.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "common/foundation/Checksum.h"
#include "common/foundation/CompressedBlock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/LittleEndian.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/datalayer/Deserialize.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmodeHost.h"
#include "driver/ui/mono/ddi/interface/datalayer/FeatureValueSource.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"
#include "fuzz/FuzzMachine.h"

namespace {

// A stored default with one stream in each area.
class DefaultHost : public DriverDevmodeHost {
  public:
    // The record is zeroed first, so the rest of each stream area stays zero. The checksum comes
    // last, as a later change to the bytes it covers would make it stale.
    DefaultHost() {
        std::memset(&record_, 0, sizeof record_);
        record_.dmPublic.dmSize = kDrvDevmodePublicSize;
        record_.dmPublic.dmDriverExtra = kDrvDevmodePrivateSize;
        record_.signature = kDrvDevmodeSignature;
        place(record_.stream0, "{\"duplex\":\"on\"}");
        place(record_.stream1, "{\"watermark\":\"draft\"}");
        record_.privateChecksum = DriverDevmode::computePrivateChecksum(&record_);
    }
    bool hasDeviceDatabase() override { return true; }
    // Hands out a copy, as getFactoryDevmode() does, so no run can change the stored default that
    // later runs get from the same static host.
    bool getPrinterDevmode(DrvDevmode_S& record) override {
        record = record_;
        return true;
    }
    bool getFactoryDevmode(DrvDevmode_S& record) override {
        record = record_;
        return true;
    }
    void applyPublicFields(DrvDevmode_S&) override {}
    void applyDeclaredPublicFields(DrvDevmode_S&) override {}
    void setPublicFieldsFromStreams(DrvDevmode_S&) override {}
    bool normalisePublicFields(DrvDevmode_S&, const std::wstring&) override { return true; }

  private:
    // The area must have room for the whole compressed block, as the block's size alone decides
    // how much is copied.
    static void place(BYTE* area, const std::string& text) {
        std::vector<BYTE> block;
        compressBlock(text.data(), static_cast<DWORD>(text.size()), &block);
        std::memcpy(area, block.data(), block.size());
    }
    DrvDevmode_S record_;
};

// Answers each query with false and leaves the output as it was, so the reader has to work without
// names or current values.
class NoDatabase : public FeatureValueSource {
  public:
    bool getFeatureNames(std::vector<std::wstring>&) override { return false; }
    bool getAttributeNames(std::vector<std::wstring>&) override { return false; }
    bool getOptionNames(std::vector<std::wstring>&) override { return false; }
    bool getCurrentValue(const std::wstring&, std::wstring&) override { return false; }
    void setMultiItemCurrentValue(const std::wstring&) override {}
};

void exerciseArea(DriverDevmode& devmode, int area, Deserialize& reader) {
    std::vector<BYTE> block = devmode.readStream(area);
    reader.apply(block);
    {
        // The inner scope ends the view before the block is written back. Without a view the
        // function returns early and the area is not written.
        std::unique_ptr<StreamAccess> view(StreamAccess::create(block));
        if (!view)
            return;
        std::vector<std::wstring> keys;
        view->getKeys(keys);
        for (const std::wstring& key : keys)
            view->getValue(key);
        // A quote, a backslash and a non-ASCII letter need escaping or encoding in JSON text, so
        // they test the writing side.
        view->setValue(L"fuzz", L"\"\\\u00e9");
    }
    devmode.writeStream(area, block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // dmFields lies at byte 72 of a DEVMODEW, so at least 73 bytes are needed. That keeps the
    // reads of dmSize at 68 and dmDriverExtra at 70 inside the buffer; a dmSize of 220 with 100
    // extra bytes then asks for 320.
    if (size < 1 + offsetof(DEVMODEW, dmFields))
        return 0;
    const bool seal = data[0] & 1;
    std::vector<BYTE> input(data + 1, data + size);
    const size_t stated = LittleEndian::readU16(&input[68]) + LittleEndian::readU16(&input[70]);
    if (stated > input.size())
        return 0;  // a caller's buffer holds at least what its header states
    // Only the checksum is made to match; sizes and signature stay as the input has them, so a
    // sealed record can still be refused for those.
    if (seal && input.size() >= kDrvDevmodeSize) {
        const uint32_t sum = Checksum::compute(&input[DrvDevmode::kPrivateChecksumBegin],
                                               kDrvDevmodeSize - DrvDevmode::kPrivateChecksumBegin);
        LittleEndian::writeU32(&input[offsetof(DrvDevmode_S, privateChecksum)], sum);
    }
    // Asks for an allocation that ends with the data, so that a memory checker can notice a read
    // past the last byte.
    input.shrink_to_fit();

    static DefaultHost host;
    static NoDatabase database;
    DriverContext context(0);
    const HMODULE module = GetModuleHandleW(nullptr);
    std::unique_ptr<PrinterHandle> printer(
        PrinterHandle::createFromHandle(reinterpret_cast<HANDLE>(1)));
    std::unique_ptr<DriverDevmode> devmode(
        DriverDevmode::create(module, nullptr, printer.get(), L"fuzz", &host, &context));
    std::unique_ptr<Deserialize> reader(
        Deserialize::create(module, nullptr, printer.get(), &database));
    // Neither create() call receives input bytes, so a trap here points at the setup and not at
    // the record.
    if (!devmode || !reader)
        __builtin_trap();

    std::vector<BYTE> output(kDrvDevmodeSize);
    devmode->attach(reinterpret_cast<const DEVMODEW*>(input.data()), output.data());
    exerciseArea(*devmode, 0, *reader);
    exerciseArea(*devmode, 1, *reader);
    if (!devmode->finish())
        __builtin_trap();
    // What the driver hands out is always its own record.
    DrvDevmode_S written;
    DrvDevmode::decode(output.data(), written);
    // The checksum is only demanded of a record with valid sizes; one with other sizes ends the
    // run without a trap.
    if (DriverDevmode::hasValidSizes(&written) && !DriverDevmode::verifyPrivateChecksum(&written))
        __builtin_trap();
    return 0;
}
