// The colours of an indexed image as its colour translation gives them, and the palette an
// image record carries for them.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

class ImagePalette {
  public:
    ImagePalette() = default;
    // The translation's entries, each a device colour 0x00RRGGBB (blue in the low byte).
    ImagePalette(const ULONG* entries, ULONG count);

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }

    // True when an image of bits a pixel needs no palette: there are no entries, or exactly
    // 2^bits entries and entry i is the gray i * 255 / (2^bits - 1).
    bool isGrayRamp(uint32_t bits) const;

    // Entries a record of bits a pixel carries: 2, 16 or 256; none at 24 bits.
    static uint32_t entriesFor(uint32_t bits);
    // Bytes of that palette: three an entry.
    static uint32_t bytesFor(uint32_t bits) { return entriesFor(bits) * 3; }
    // Writes bytesFor(bits) bytes: each entry's low three bytes in memory order (blue, green,
    // red), entries the translation lacks as zero.
    void store(uint32_t bits, uint8_t* out) const;

  private:
    std::vector<ULONG> entries_;
};
