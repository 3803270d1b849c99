// The driver's DEVMODE record: the public DEVMODEW followed by the driver's private part, 4840
// bytes in all. The spooler, applications and every module of the driver pass it around, so
// its layout is fixed here once. Outside bytes become a record, and a record becomes bytes,
// only through encode/decode, which read and write every field little-endian.
#pragma once

#include <cstddef>

#include <windows.h>

constexpr WORD kDrvDevmodePublicSize = 220;
constexpr WORD kDrvDevmodePrivateSize = 4620;
constexpr size_t kDrvDevmodeSize = 4840;
constexpr size_t kDrvDevmodeStream0Size = 3000;
constexpr size_t kDrvDevmodeStream1Size = 1600;
// 'ZQ01' as one multi-character constant; stored little-endian, so the first byte is '1'.
constexpr DWORD kDrvDevmodeSignature = 0x5A513031;

struct DrvDevmode_S {
    DEVMODEW dmPublic;
    DWORD signature;
    // Of bytes 64 to 219 (the public part after dmDeviceName); 0 when none is stored.
    DWORD publicChecksum;
    // Of bytes 236 to 4839 (both stream areas and the stream-1 flag); 0 when none is stored.
    DWORD privateChecksum;
    DWORD reserved;
    BYTE stream0[kDrvDevmodeStream0Size];
    // 1 once stream area 1 has been written.
    DWORD stream1Flag;
    BYTE stream1[kDrvDevmodeStream1Size];
};

static_assert(sizeof(DrvDevmode_S) == kDrvDevmodeSize, "DrvDevmode_S");
static_assert(offsetof(DrvDevmode_S, dmPublic) == 0, "DrvDevmode_S");
static_assert(offsetof(DrvDevmode_S, signature) == 220, "DrvDevmode_S");
static_assert(offsetof(DrvDevmode_S, publicChecksum) == 224, "DrvDevmode_S");
static_assert(offsetof(DrvDevmode_S, privateChecksum) == 228, "DrvDevmode_S");
static_assert(offsetof(DrvDevmode_S, reserved) == 232, "DrvDevmode_S");
static_assert(offsetof(DrvDevmode_S, stream0) == 236, "DrvDevmode_S");
static_assert(offsetof(DrvDevmode_S, stream1Flag) == 3236, "DrvDevmode_S");
static_assert(offsetof(DrvDevmode_S, stream1) == 3240, "DrvDevmode_S");

namespace DrvDevmode {

// Byte ranges [begin, end) the two checksums cover.
constexpr size_t kPublicChecksumBegin = 64;
constexpr size_t kPublicChecksumEnd = 220;
constexpr size_t kPrivateChecksumBegin = offsetof(DrvDevmode_S, stream0);
constexpr size_t kPrivateChecksumEnd = kDrvDevmodeSize;

// The record's stored form: kDrvDevmodeSize bytes at out.
void encode(const DrvDevmode_S& record, BYTE* out);
// The record read from kDrvDevmodeSize bytes at bytes.
void decode(const BYTE* bytes, DrvDevmode_S& record);

}  // namespace DrvDevmode
