// Drawing the tests' figures with cairo, as the reference the path engine is compared with: a
// figure's operations ('M' move, 'L' line, 'C' curve, anything else close) traced into a cairo
// context, and an A8 surface read back as coverage, 0 to 255, row by row.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace CairoTrace {

template <typename Ops>
void trace(cairo_t* cr, const Ops& ops) {
    for (const auto& op : ops) {
        if (op.kind == 'M')
            cairo_move_to(cr, op.v[0], op.v[1]);
        else if (op.kind == 'L')
            cairo_line_to(cr, op.v[0], op.v[1]);
        else if (op.kind == 'C')
            cairo_curve_to(cr, op.v[0], op.v[1], op.v[2], op.v[3], op.v[4], op.v[5]);
        else
            cairo_close_path(cr);
    }
}

// The coverage of a width x height A8 surface; the context and the surface are released.
inline std::vector<uint8_t> coverage(cairo_t* cr, cairo_surface_t* surface, int width, int height) {
    cairo_surface_flush(surface);
    std::vector<uint8_t> out(static_cast<size_t>(width) * height);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] = data[y * stride + x];
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace CairoTrace
