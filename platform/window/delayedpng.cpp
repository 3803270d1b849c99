// The libpng calls of window pictures, bound on first use: most processes never write one.
#include "platform/core/delayedlibrary.h"

#pragma GCC visibility push(hidden)
#include <png.h>
#pragma GCC visibility pop

namespace {

// The handle is a function-local static, so the library is opened once, by whichever wrapper is
// called first, and later lookups reuse it. Nothing here closes it, since the bound function
// pointers must stay usable until the process ends.
void* pngSymbol(const char* name) {
    static void* const library = platform::openDelayedLibrary("libpng16.so.16");
    return platform::delayedSymbol(library, name);
}

}  // namespace

// Each use repeats a png.h signature with named parameters, then lists those names again as the
// arguments to forward. Both lists must keep the same order and match the header, because the
// symbol is found by name and the lookup carries no type information.
#define QIVS_DELAYED_PNG(ret, name, params, args) \
    QIVS_DELAYED_CALL(pngSymbol, ret, name, params, args)

QIVS_DELAYED_PNG(png_structp, png_create_write_struct,
                 (png_const_charp v, png_voidp e, png_error_ptr ef, png_error_ptr wf),
                 (v, e, ef, wf))
QIVS_DELAYED_PNG(png_infop, png_create_info_struct, (png_const_structrp p), (p))
QIVS_DELAYED_PNG(void, png_destroy_write_struct, (png_structpp p, png_infopp i), (p, i))
QIVS_DELAYED_PNG(void, png_set_write_fn,
                 (png_structrp p, png_voidp io, png_rw_ptr w, png_flush_ptr f), (p, io, w, f))
QIVS_DELAYED_PNG(void, png_set_IHDR,
                 (png_const_structrp p, png_inforp i, png_uint_32 w, png_uint_32 h, int d, int c,
                  int il, int cm, int f),
                 (p, i, w, h, d, c, il, cm, f))
QIVS_DELAYED_PNG(void, png_set_compression_level, (png_structrp p, int level), (p, level))
QIVS_DELAYED_PNG(void, png_write_info, (png_structrp p, png_const_inforp i), (p, i))
QIVS_DELAYED_PNG(void, png_write_row, (png_structrp p, png_const_bytep row), (p, row))
QIVS_DELAYED_PNG(void, png_write_end, (png_structrp p, png_inforp i), (p, i))
QIVS_DELAYED_PNG(png_voidp, png_get_io_ptr, (png_const_structrp p), (p))
QIVS_DELAYED_PNG(png_voidp, png_get_error_ptr, (png_const_structrp p), (p))
