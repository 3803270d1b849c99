// Region lists: the rasteriser's results as linked rectangles and span blocks, and their
// intersection with the clip, record by record and span by span, rectangles kept whole.
#pragma once

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"

// Bytes of a span block with room for n spans, its terminator and one spare entry.
size_t rg_spanbytes(int n);
// A span block for n spans appended at the tail of list: the list's spare when the list is
// empty and n is at most GE_REGION_SPANS, else a new block from the pool; null on failure.
GEREGION* rg_newspans(GERASTER* raster, GEREGIONLIST* list, int n);
// Appends record at the tail of list.
void rg_append(GEREGIONLIST* list, GEREGION* record);
// The path list clipped by the clip list into the output list (each result put at its head);
// rule GE_RULE_EXCLUSIVE leaves out empty input spans. 0 on pool exhaustion, the output list
// then empty.
int rg_intersect(GERASTER* raster, GEREGIONLIST* path, GEREGIONLIST* clip, GEREGIONLIST* output,
                 int rule);
