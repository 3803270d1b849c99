#include "common/foundation/DrvDevmode.h"

#include <cstdint>
#include <cstring>

#include "common/foundation/LittleEndian.h"

namespace {

// Every field of the record in order, as runs of equal units: the union of DEVMODEW is read
// in its printer form (eight SHORTs), which covers the same bytes as the display form. Runs of
// single bytes (the stream areas, 4,600 of the 4,840 bytes) are copied whole.
struct FieldRun {
    size_t offset;
    size_t unit;  // 1, 2 or 4 bytes
    size_t count;
};

constexpr FieldRun kFields[] = {
    {0, 2, CCHDEVICENAME},  // dmDeviceName
    {64, 2, 4},             // dmSpecVersion .. dmDriverExtra
    {72, 4, 1},             // dmFields
    {76, 2, 8},             // dmOrientation .. dmPrintQuality
    {92, 2, 5},             // dmColor .. dmCollate
    {102, 2, CCHFORMNAME},  // dmFormName
    {166, 2, 1},            // dmLogPixels
    {168, 4, 13},           // dmBitsPerPel .. dmPanningHeight
    {220, 4, 4},            // signature, checksums, reserved
    {236, 1, kDrvDevmodeStream0Size},
    {3236, 4, 1},  // stream-1 flag
    {3240, 1, kDrvDevmodeStream1Size},
};

constexpr bool coversRecordExactly() {
    size_t next = 0;
    for (const FieldRun& run : kFields) {
        if (run.offset != next || (run.unit > 1 && run.offset % run.unit != 0))
            return false;
        next = run.offset + run.unit * run.count;
    }
    return next == kDrvDevmodeSize;
}
static_assert(coversRecordExactly(), "the field runs must cover every byte of DrvDevmode_S once");

}  // namespace

namespace DrvDevmode {

void encode(const DrvDevmode_S& record, BYTE* out) {
    const BYTE* memory = reinterpret_cast<const BYTE*>(&record);
    for (const FieldRun& run : kFields) {
        if (run.unit == 1) {
            std::memcpy(out + run.offset, memory + run.offset, run.count);
            continue;
        }
        for (size_t i = 0; i < run.count; ++i) {
            const size_t at = run.offset + i * run.unit;
            if (run.unit == 2) {
                uint16_t value;
                std::memcpy(&value, memory + at, sizeof value);
                LittleEndian::writeU16(out + at, value);
            } else {
                uint32_t value;
                std::memcpy(&value, memory + at, sizeof value);
                LittleEndian::writeU32(out + at, value);
            }
        }
    }
}

void decode(const BYTE* bytes, DrvDevmode_S& record) {
    BYTE* memory = reinterpret_cast<BYTE*>(&record);
    for (const FieldRun& run : kFields) {
        if (run.unit == 1) {
            std::memcpy(memory + run.offset, bytes + run.offset, run.count);
            continue;
        }
        for (size_t i = 0; i < run.count; ++i) {
            const size_t at = run.offset + i * run.unit;
            if (run.unit == 2) {
                const uint16_t value = LittleEndian::readU16(bytes + at);
                std::memcpy(memory + at, &value, sizeof value);
            } else {
                const uint32_t value = LittleEndian::readU32(bytes + at);
                std::memcpy(memory + at, &value, sizeof value);
            }
        }
    }
}

}  // namespace DrvDevmode
