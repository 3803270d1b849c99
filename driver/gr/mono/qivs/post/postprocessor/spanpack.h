// The packed form of a span record that a drawn object keeps until its last band is written.
// A piece of a wide stroke has one span a row, each a column or two from the one above; kept
// as a step a byte, the spans of a long stroke's thousands of pieces take about a fifth of
// their plain copies' memory. Written and read only here; fills keep plain copies, which the
// overdraw trimming changes in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"

// Region record flag of a packed copy: behind the header its packed bytes, not its spans.
constexpr uint16_t SC_REGION_PACKED = 0x4000;

// The bytes behind the header of the packed copy of count spans.
size_t sc_packed_size(const GESPAN* spans, int count);
// Writes the packed form of the spans behind the header of r (sc_packed_size bytes there).
void sc_pack_spans(GEREGION* r, const GESPAN* spans, int count);
// The spans of packed record r whose rows lie in [from, to), in order, into out (room for the
// record's count spans); their number, or -1 when the packed bytes end early.
int sc_unpack_rows(const GEREGION* r, int32_t from, int32_t to, GESPAN* out);
