// The fixed vocabulary that turns what a printer reports (codes, tray names, sizes, bitmaps)
// into the model's option keywords. The tables are constant data, read by any thread; row
// order is part of each table, since lookups take the first match or all matches in order.
// Every lookup answers empty (text, pair or list) for a value no row holds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

// Paper-size keyword and feed direction ("lef", "sef" or empty).
using PaperKey = std::pair<std::string, std::string>;

// A media bitmap is 256 bytes; a tray's bitmap may be missing (null).
constexpr size_t kMediaBitmapSize = 256;

// Which bitmap table scanMediaBitmap reads.
enum class MediaBitmapTable { Current2, CustomCurrent };

// Media type code of the bidirectional values.
std::string lookupMediaTypeCode(int32_t code);
// Paper code of the bidirectional values.
PaperKey lookupPaperCode(int32_t code);
// Tray code of the bidirectional values: every keyword of that code, in table order.
std::vector<std::string> lookupTrayCodes(int32_t code);
// Tray name of the device-management functions, compared exactly.
std::vector<std::string> lookupTrayName(const std::string& name);
// Memory keyword of a size in bytes: the last threshold not above the size in megabytes, so
// a size beyond the table gets its largest keyword.
std::string lookupMemorySize(uint64_t bytes);
// Paper keyword of a size in millimetres (within 2 mm either way); flag 0x100 means a custom
// paper size.
PaperKey lookupPaperSize(uint32_t flags, uint32_t first, uint32_t second);
// Keyword of a single-bit media type value, sent on to the media bitmap or the custom media
// bitmap where the value says so. customBitmap is null in the device-management library's
// form, whose trays carry no custom bitmap.
std::string resolveMediaType(uint32_t value, const BYTE* mediaBitmap, const BYTE* customBitmap);
// Keyword of the first bitmap byte that matches a row of the table exactly.
std::string scanMediaBitmap(const BYTE* bitmap, MediaBitmapTable table);

// Character-set index of an IANA character-set number (0 when unknown).
int32_t lookupCharsetIndex(int32_t ianaNumber);
// Windows code page of a character-set index (CP_THREAD_ACP when unknown).
UINT lookupCodePage(int32_t charsetIndex);
// A device text (up to its NUL) read in the code page of its character-set index; empty when
// it does not convert.
std::wstring decodeDeviceText(const std::string& text, int32_t charsetIndex);
