/*
 * Loads an image-primitives DLL on demand and scales bitmaps through one of its functions. A
 * resize first makes sure the caller's holder has an interface, which leads through create to
 * loading the DLL and binding its table of addresses. That address table runs parallel to the name
 * table, so a position in one is the position in the other. The holder then keeps the interface,
 * so later resizes skip the loading.
 */
#include "driver/ui/mono/gui/dll/picture/IPP_Interface.h"

#include <new>
#include <string>

#include "common/foundation/DllFile.h"
#include "common/foundation/ModuleIni.h"

namespace {

// Position of "ippiResize_8u_C3R" in kFunctionNames, counted from 0. Inserting, removing or
// reordering names above it must change this number too, or the resize would call another function
// through the wrong signature.
constexpr size_t kResizeIndex = 14;

}  // namespace

const char* const IPP_Interface::kFunctionNames[kFunctionCount] = {
    "ippFree",
    "ippMalloc",
    "ippiBGRToYCbCr411LS_MCU_8u16s_C3P3R",
    "ippiColorToGray_8u_C3C1R",
    "ippiCopyReplicateBorder_8u_C1R",
    "ippiCopyReplicateBorder_8u_C3R",
    "ippiQuantFwdTableInit_JPEG_8u16u",
    "ippiDCTQuantFwd8x8_JPEG_16s_C1I",
    "ippiEncodeHuffman8x8_Direct_JPEG_16s1u_C1",
    "ippiEncodeHuffmanSpecGetBufSize_JPEG_8u",
    "ippiEncodeHuffmanSpecInit_JPEG_8u",
    "ippiMirror_8u_C1IR",
    "ippiMirror_8u_C3IR",
    "ippiResize_8u_C1R",
    "ippiResize_8u_C3R",
    "ippiSwapChannels_8u_C3IR",
    "ippiSwapChannels_8u_C3R",
    "ippsZero_16s",
    "ippsZero_8u",
};

IPP_Interface::IPP_Interface(std::shared_ptr<DllFile> dll) : dll_(std::move(dll)) {}

IPP_Interface::~IPP_Interface() = default;

std::shared_ptr<IPP_Interface> IPP_Interface::create(HMODULE module) {
    try {
        if (!module)
            return nullptr;
        const std::wstring path =
            ModuleIni::getPath(module, ModuleIniKeys::IPP_DllName, ModuleIniKeys::common_scope);
        // A settings file without a library name ends here, before any load is tried.
        if (ModuleIni::getString(module, ModuleIniKeys::IPP_DllName, ModuleIniKeys::common_scope)
                .empty())
            return nullptr;
        std::shared_ptr<DllFile> dll = DllFile::load(path);
        if (!dll)
            return nullptr;
        // The constructor is private, so std::make_shared cannot reach it. The nothrow form gives
        // null when memory runs out, which the next check turns into an empty result.
        std::shared_ptr<IPP_Interface> ipp(new (std::nothrow) IPP_Interface(std::move(dll)));
        if (!ipp || !ipp->bindEntryPoints())
            return nullptr;
        return ipp;
    } catch (...) {
        return nullptr;
    }
}

bool IPP_Interface::bindEntryPoints() {
    if (!dll_ || !dll_->getHandle())
        return false;
    bool all = true;
    for (size_t i = 0; i < kFunctionCount; ++i) {
        functions_[i] = GetProcAddress(dll_->getHandle(), kFunctionNames[i]);
        // One missing name keeps the result false for good, though the loop still looks up the
        // rest.
        all = all && functions_[i] != nullptr;
    }
    return all;
}

bool IPP_Interface::ensureCreated(Holder& holder) {
    if (!holder.ipp)
        holder.ipp = create(holder.module);
    return holder.ipp != nullptr;
}

int32_t IPP_Interface::stride(int32_t width, uint16_t bitsPerPixel) {
    // The product is formed in 64 bits so that a large width does not overflow before the
    // rounding. For example, 101 pixels at 24 bits take 303 bytes, and (303 + 3) / 4 * 4 gives
    // 304.
    const int64_t bytes = static_cast<int64_t>(width) * (bitsPerPixel / 8);
    return static_cast<int32_t>((bytes + 3) / 4 * 4);
}

int32_t IPP_Interface::resizeBitmap(Holder& holder, const std::vector<uint8_t>& source,
                                    int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                                    int32_t targetHeight, uint16_t bitsPerPixel,
                                    std::vector<uint8_t>& target) {
    if (!ensureCreated(holder))
        return 0;
    if (source.empty() || sourceWidth <= 0 || sourceHeight <= 0)
        return 0;
    const int32_t sourceStride = stride(sourceWidth, bitsPerPixel);
    const int32_t targetStride = stride(targetWidth, bitsPerPixel);
    // The library reads whole source rows: fewer bytes than those rows are not handed over.
    if (source.size() < static_cast<size_t>(sourceStride) * static_cast<size_t>(sourceHeight))
        return 0;
    // Clearing comes after the source checks, so a refused source leaves the old target bytes,
    // while a target size of zero or less leaves the target empty.
    target.clear();
    // No target pixels: nothing for the library to write.
    if (targetWidth <= 0 || targetHeight <= 0)
        return 0;
    target.resize(static_cast<size_t>(targetStride) * static_cast<size_t>(targetHeight), 0);
    // The bound function works on three 8-bit channels. The bitsPerPixel argument affects the
    // strides alone, so 24 is the depth that fits this call.
    const auto resize =
        reinterpret_cast<ResizeFn>(reinterpret_cast<void*>(holder.ipp->functions_[kResizeIndex]));
    // The region covers the whole source, and the factors are target over source: 200 to 100
    // pixels gives 0.5.
    return resize(source.data(), Size{sourceWidth, sourceHeight}, sourceStride,
                  Rect{0, 0, sourceWidth, sourceHeight}, target.data(), targetStride,
                  Size{targetWidth, targetHeight}, static_cast<double>(targetWidth) / sourceWidth,
                  static_cast<double>(targetHeight) / sourceHeight, kInterpolationSuper);
}
