/*
 * Gives each PDEV a private heap and takes it down again. The PDEV lies in that heap itself, with
 * its DEVMODE copy, while the objects it points to are deleted one by one before the heap goes.
 */
#include "driver/gr/mono/qivs/pre/PdevLifetime.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/foundation/DriverContext.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/gr/mono/qivs/pre/DevmodeRecord.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/JobController.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/personal/PrivateInformationGRInterface.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

namespace {

template <typename T>
void destroy(T*& object) {
    delete object;
    object = nullptr;
}

// The settings model goes before the context and the printer handle it was made from.
void releaseObjects(PDEV& pdev) {
    destroy(pdev.jobController);  // uses the settings model's dispatcher
    destroy(pdev.drawing);
    // Reset by hand, because destroyPdev frees the PDEV's memory without running its destructor.
    pdev.devmodeRecord.reset();
    destroy(pdev.personalData);
    destroy(pdev.encrypt);
    destroy(pdev.metaData);
    destroy(pdev.context);
    destroy(pdev.printerHandle);
    if (pdev.defaultPalette) {
        EngDeletePalette(pdev.defaultPalette);
        pdev.defaultPalette = nullptr;
    }
}

}  // namespace

PDEV* createPdev() {
    HANDLE heap = HeapCreate(0, 8192, 0);
    if (!heap)
        throw GrException("Bad Create : heap.\n");
    void* memory = HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PDEV));
    if (!memory) {
        HeapDestroy(heap);
        throw GrException("Bad Allocation : pdev.\n");
    }
    // Constructed in place, since the unique_ptr member needs a real construction and not just
    // zeroed memory.
    auto* pdev = new (memory) PDEV{};
    pdev->heap = heap;
    pdev->headTag = pdev->tailTag = kPdevTag;
    try {
        // The drawing object keeps a reference to the PDEV and allocates from its heap, so the
        // heap is set first and the PDEV must not move.
        pdev->drawing = new PdevDrawing(*pdev);
    } catch (const std::bad_alloc&) {
        HeapDestroy(heap);
        throw GrException("Bad Allocation : drawing.\n");
    }
    return pdev;
}

void copyDevmode(PDEV& pdev, const DEVMODEW* devmode) {
    pdev.bdevmode = static_cast<BYTE*>(HeapAlloc(pdev.heap, HEAP_ZERO_MEMORY, kDrvDevmodeSize));
    if (!pdev.bdevmode)
        throw GrException("Bad Allocation : pdev->bdevmode.\n");
    // Sizes 220 + 5000 give 5220, of which 4840 bytes are copied; 220 + 1000 copies 1220 and
    // leaves 3620 zero.
    const size_t size = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
    std::memcpy(pdev.bdevmode, devmode, std::min(size, kDrvDevmodeSize));
}

void destroyPdev(PDEV* pdev) {
    if (!pdev)
        return;
    try {
        releaseObjects(*pdev);
    } catch (...) {
        // The DEVMODE, the PDEV and its heap go all the same.
    }
    // Read out first, as the handle is stored inside the heap it destroys.
    HANDLE heap = pdev->heap;
    pdev->hModule = nullptr;
    pdev->headTag = pdev->tailTag = 0;
    HeapDestroy(heap);  // the DEVMODE copy, the job name and the PDEV itself
}
