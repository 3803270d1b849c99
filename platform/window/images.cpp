// LoadImageW: bitmaps from BMP files (LR_LOADFROMFILE), read against the file's end.
#include <cstring>

#include "platform/window/Window.h"

namespace {

// Loads a BMP in two steps: the whole file is read into memory, then its headers are checked
// against the byte count before palette and pixels are copied into a new DIB section. Files of 64
// MiB or more are refused before a buffer is made for them. An empty file reads successfully and
// is turned down by the header check.
bool readWholeFile(LPCWSTR path, std::vector<BYTE>& bytes) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < (64 << 20);
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() || (ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr) &&
                               read == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

// The bitmap a BMP file holds as a DIB section; null (ERROR_INVALID_DATA) when the file is
// shorter than its headers, palette or pixels.
HBITMAP bitmapFromFile(const std::vector<BYTE>& file) {
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    if (file.size() < sizeof fh + sizeof ih) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::memcpy(&fh, file.data(), sizeof fh);
    std::memcpy(&ih, file.data() + sizeof fh, sizeof ih);
    const size_t headerEnd = sizeof fh + size_t(ih.biSize);
    // Counts the 4-byte entries behind the header: palette colours up to 8 bits per pixel, where
    // biClrUsed 0 means the full 2^bits (256 at 8 bits), or three channel masks for BI_BITFIELDS.
    const size_t colours = ih.biBitCount <= 8 ? (ih.biClrUsed ? ih.biClrUsed : 1u << ih.biBitCount)
                                              : (ih.biCompression == BI_BITFIELDS ? 3 : 0);
    const LONG height = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, so (120 + 31) / 32 * 4 = 16
    // bytes.
    const uint64_t stride =
        ((uint64_t(ih.biWidth < 0 ? 0 : ih.biWidth) * ih.biBitCount + 31) / 32) * 4;
    const uint64_t pixels = stride * uint64_t(height);
    // bfOffBits is compared before it is subtracted, as the unsigned difference would wrap for an
    // offset past the file's end.
    if (fh.bfType != 0x4D42 || ih.biSize < sizeof ih || ih.biWidth <= 0 || height == 0 ||
        colours > 256 || headerEnd + colours * 4 > file.size() || fh.bfOffBits > file.size() ||
        pixels > file.size() - fh.bfOffBits) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + colours * 4 + 16, 0);
    std::memcpy(info.data(), &ih, sizeof ih);
    // The palette is copied directly behind a plain BITMAPINFOHEADER, so the size of a longer
    // header in the file must not stay in biSize.
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(info.data() + sizeof ih, file.data() + headerEnd, colours * 4);
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // biHeight kept its sign, so the section has the file's row order and the rows copy unchanged.
    std::memcpy(bits, file.data() + fh.bfOffBits, size_t(pixels));
    return bitmap;
}

}  // namespace

extern "C" HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int, int, UINT flags) {
    // No module carries bitmap resources: only files load.
    if (type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || !name || IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::vector<BYTE> file;
    if (!readWholeFile(name, file))
        return nullptr;
    return bitmapFromFile(file);
}
