// A printer device of the engine (the HDEV a driver sees): the loaded graphics module, its DDI
// table, the PDEV, the device description and the surface it enabled.
#pragma once

#include <array>
#include <string>

#include "platform/gdi/Engine.h"

namespace platform::gdi {

// A GetProcAddress answer as the function it is (a direct cast draws -Wcast-function-type).
template <typename F>
F procAs(FARPROC proc) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(proc));
}

struct Device {
    uint32_t magic = 0x56454448;  // 'HDEV'
    HANDLE printer = nullptr;
    std::wstring printerName;
    HMODULE module = nullptr;       // the graphics module
    HMODULE eventModule = nullptr;  // the printer interface module, when it has DrvDocumentEvent
    PFN_DrvDocumentEvent documentEvent = nullptr;
    std::array<PFN, INDEX_LAST + 1> fn{};
    DHPDEV pdev = nullptr;
    GDIINFO gdiInfo{};
    DEVINFO devInfo{};
    HSURF surface = nullptr;
    std::vector<BYTE> devMode;
    HSURF hatchSurfaces[HS_DDI_MAX] = {};

    template <typename F>
    F drv(ULONG index) const {
        return index <= INDEX_LAST && fn[index]
                   ? reinterpret_cast<F>(reinterpret_cast<void*>(fn[index]))
                   : nullptr;
    }
    EngSurface* surf() const { return lookupSurface(surface); }
    HDEV handle() { return reinterpret_cast<HDEV>(this); }
};

Device* deviceOf(HDEV hdev);
std::shared_ptr<EngSurface> hatchSurface(int hatch);

}  // namespace platform::gdi
