// The two conversion tables of a profile against LittleCMS's own evaluation of the profile's
// BToA0 pipeline: the largest difference, in levels, of each interpolation over a set of
// colours.
#pragma once

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"

namespace littlecms {

// The levels of every node of the 17-node grid (node i at 16 i, the last at 255) and of the
// colours between: in each cell the levels 1, 4, 8, 12 and 15 past its first node.
inline std::vector<int> gridLevels() {
    std::vector<int> levels;
    for (int node = 0; node < 256; node += 16)
        for (int step : {0, 1, 4, 8, 12, 15})
            levels.push_back(node + step);
    levels.push_back(255);
    return levels;
}

struct Worst {
    int triangle = 0;  // method 0
    int tetra = 0;     // method 1
};

// Over every colour whose three levels are among the given ones.
inline Worst worstAgainstLittleCms(const cmsPipeline* pipeline, const CMMTABLE* t0,
                                   const CMMTABLE* t1, const std::vector<int>& levels) {
    Worst worst;
    for (int r : levels)
        for (int g : levels)
            for (int b : levels) {
                const cmsUInt16Number in[3] = {cmsUInt16Number(r * 257), cmsUInt16Number(g * 257),
                                               cmsUInt16Number(b * 257)};
                cmsUInt16Number out[3];
                cmsPipelineEval16(in, out, pipeline);
                const BYTE rgb[3] = {BYTE(r), BYTE(g), BYTE(b)};
                BYTE a[3], c[3] = {BYTE(b), BYTE(g), BYTE(r)};
                CMM_ConvertColor(t0, rgb, a);
                CMM_ConvertColor_TET(t1, c, 1, nullptr);
                for (int k = 0; k < 3; ++k) {
                    const int want = (out[k] + 128) / 257;
                    worst.triangle = std::max(worst.triangle, std::abs(a[k] - want));
                    worst.tetra = std::max(worst.tetra, std::abs(c[2 - k] - want));
                }
            }
    return worst;
}

}  // namespace littlecms
