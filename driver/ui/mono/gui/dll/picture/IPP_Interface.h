// The image-primitives library, loaded at run time by the file name that the module settings
// file gives under IPP_DllName (common_scope). The interface exists only when all its functions
// resolve; only the three-channel resize is called.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <windows.h>

class DllFile;

class IPP_Interface {
  public:
    struct Size {
        int32_t width;
        int32_t height;
    };
    struct Rect {
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    };
    using ResizeFn = int32_t (*)(const uint8_t* source, Size sourceSize, int32_t sourceStride,
                                 Rect sourceRegion, uint8_t* target, int32_t targetStride,
                                 Size targetSize, double xFactor, double yFactor,
                                 int32_t interpolation);

    // The library's supersampling interpolation.
    static constexpr int32_t kInterpolationSuper = 8;
    static constexpr size_t kFunctionCount = 19;
    // The names bound, in binding order.
    static const char* const kFunctionNames[kFunctionCount];

    // What a user keeps: the module whose settings file names the library, and the interface,
    // made at the first need.
    struct Holder {
        HMODULE module = nullptr;
        std::shared_ptr<IPP_Interface> ipp;
    };

    // Empty when the library cannot be loaded or lacks one of the functions.
    static std::shared_ptr<IPP_Interface> create(HMODULE module);
    // Makes the holder's interface when it has none (again after a failure); true when there
    // is one.
    static bool ensureCreated(Holder& holder);
    // Scales bottom-up DIB rows of source width x height to target width x height into target
    // (rows padded to 4 bytes); the target is left untouched without an interface or without
    // source pixels. Answers the library's status (0 when nothing was called).
    static int32_t resizeBitmap(Holder& holder, const std::vector<uint8_t>& source,
                                int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                                int32_t targetHeight, uint16_t bitsPerPixel,
                                std::vector<uint8_t>& target);
    // The DIB row size: width times bytes per pixel, rounded up to a multiple of 4.
    static int32_t stride(int32_t width, uint16_t bitsPerPixel);

    virtual ~IPP_Interface();
    IPP_Interface(const IPP_Interface&) = delete;
    IPP_Interface& operator=(const IPP_Interface&) = delete;

    // False without a module; true when every function resolved.
    bool bindEntryPoints();

  private:
    explicit IPP_Interface(std::shared_ptr<DllFile> dll);

    FARPROC functions_[kFunctionCount] = {};
    std::shared_ptr<DllFile> dll_;
};
