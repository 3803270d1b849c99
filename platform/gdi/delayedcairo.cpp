// The cairo calls of the graphics engine's raster fallback, bound on first use. Linking cairo
// loads it and the fifteen libraries under it (X11, xcb, fontconfig, png, pixman, ...) into
// every process at start, which was a tenth of a short job's time; most jobs never rasterise.
#include "platform/core/delayedlibrary.h"

#pragma GCC visibility push(hidden)
#include <cairo.h>
#pragma GCC visibility pop

namespace {

// Defines cairo functions under cairo's own names, so that callers written against cairo.h reach
// them without the program linking the library. Each entry passes its signature to the
// delayed-call macro together with this resolver, which turns a function name into an address in
// the opened library. The hidden visibility put around the cairo.h include carries over to these
// definitions: they serve the module they are linked into and do not stand in for the real cairo's
// symbols elsewhere in the process.
void* cairoSymbol(const char* name) {
    // A function-local static is initialised once, on the first call, even when several threads
    // arrive together, so every later lookup shares this one handle.
    static void* const library = platform::openDelayedLibrary("libcairo.so.2");
    return platform::delayedSymbol(library, name);
}

}  // namespace

// Callers wrap params and args in parentheses so that their commas do not split them: (cr, x, y)
// reaches the macro as one argument.
#define QIVS_DELAYED_CAIRO(ret, name, params, args) \
    QIVS_DELAYED_CALL(cairoSymbol, ret, name, params, args)

// Parameter types must agree with cairo.h, and the argument list must repeat the parameters in the
// same order. In cairo_rectangle x, y, w and h are all doubles, so a swapped pair would still
// compile.
QIVS_DELAYED_CAIRO(cairo_surface_t*, cairo_image_surface_create,
                   (cairo_format_t format, int width, int height), (format, width, height))
QIVS_DELAYED_CAIRO(unsigned char*, cairo_image_surface_get_data, (cairo_surface_t * s), (s))
QIVS_DELAYED_CAIRO(int, cairo_image_surface_get_stride, (cairo_surface_t * s), (s))
QIVS_DELAYED_CAIRO(cairo_status_t, cairo_surface_status, (cairo_surface_t * s), (s))
QIVS_DELAYED_CAIRO(void, cairo_surface_flush, (cairo_surface_t * s), (s))
QIVS_DELAYED_CAIRO(void, cairo_surface_mark_dirty, (cairo_surface_t * s), (s))
QIVS_DELAYED_CAIRO(void, cairo_surface_destroy, (cairo_surface_t * s), (s))
QIVS_DELAYED_CAIRO(cairo_t*, cairo_create, (cairo_surface_t * target), (target))
QIVS_DELAYED_CAIRO(void, cairo_destroy, (cairo_t * cr), (cr))
QIVS_DELAYED_CAIRO(cairo_pattern_t*, cairo_get_source, (cairo_t * cr), (cr))
QIVS_DELAYED_CAIRO(void, cairo_pattern_set_extend, (cairo_pattern_t * p, cairo_extend_t e), (p, e))
QIVS_DELAYED_CAIRO(void, cairo_pattern_set_filter, (cairo_pattern_t * p, cairo_filter_t f), (p, f))
QIVS_DELAYED_CAIRO(void, cairo_set_source_surface,
                   (cairo_t * cr, cairo_surface_t* s, double x, double y), (cr, s, x, y))
QIVS_DELAYED_CAIRO(void, cairo_set_antialias, (cairo_t * cr, cairo_antialias_t a), (cr, a))
QIVS_DELAYED_CAIRO(void, cairo_set_fill_rule, (cairo_t * cr, cairo_fill_rule_t r), (cr, r))
QIVS_DELAYED_CAIRO(void, cairo_set_line_width, (cairo_t * cr, double w), (cr, w))
QIVS_DELAYED_CAIRO(void, cairo_set_line_cap, (cairo_t * cr, cairo_line_cap_t c), (cr, c))
QIVS_DELAYED_CAIRO(void, cairo_set_line_join, (cairo_t * cr, cairo_line_join_t j), (cr, j))
QIVS_DELAYED_CAIRO(void, cairo_set_miter_limit, (cairo_t * cr, double limit), (cr, limit))
QIVS_DELAYED_CAIRO(void, cairo_set_dash,
                   (cairo_t * cr, const double* dashes, int count, double offset),
                   (cr, dashes, count, offset))
QIVS_DELAYED_CAIRO(void, cairo_scale, (cairo_t * cr, double sx, double sy), (cr, sx, sy))
QIVS_DELAYED_CAIRO(void, cairo_move_to, (cairo_t * cr, double x, double y), (cr, x, y))
QIVS_DELAYED_CAIRO(void, cairo_line_to, (cairo_t * cr, double x, double y), (cr, x, y))
QIVS_DELAYED_CAIRO(void, cairo_curve_to,
                   (cairo_t * cr, double x1, double y1, double x2, double y2, double x3, double y3),
                   (cr, x1, y1, x2, y2, x3, y3))
QIVS_DELAYED_CAIRO(void, cairo_close_path, (cairo_t * cr), (cr))
QIVS_DELAYED_CAIRO(void, cairo_rectangle, (cairo_t * cr, double x, double y, double w, double h),
                   (cr, x, y, w, h))
QIVS_DELAYED_CAIRO(void, cairo_clip, (cairo_t * cr), (cr))
QIVS_DELAYED_CAIRO(void, cairo_fill, (cairo_t * cr), (cr))
QIVS_DELAYED_CAIRO(void, cairo_stroke, (cairo_t * cr), (cr))
QIVS_DELAYED_CAIRO(void, cairo_paint, (cairo_t * cr), (cr))
