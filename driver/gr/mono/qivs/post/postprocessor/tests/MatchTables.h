// Colour-matching tables that turn every colour into (v, v + 1, v + 2), v being
// 10 x (kind + 1), so that a matched colour names the control that matched it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"

namespace MatchTables {

// Tables from the device state's heap, freed with it.
inline void giveTables(DEVSTATE* dev) {
    for (int k = 0; k < CMM_OBJECTS; ++k) {
        CMMTABLE* t = CMM_AllocTable(dev, CMM_METHOD_TRIANGLE);
        ASSERT_NE(t, nullptr);
        for (int c = 0; c < 3; ++c)
            std::memset(t->plane[c], 10 * (k + 1) + c, CMM_NODES);
        dev->cmm[k].mode = CMM_MODE_PROFILE;
        dev->cmm[k].profile = dev->cmm[k].table = t;
    }
}

// The red-green-blue bytes the tables of these kinds give, one colour each.
inline std::vector<BYTE> matchedBy(std::initializer_list<int> kinds) {
    std::vector<BYTE> b;
    for (int k : kinds)
        for (int c = 0; c < 3; ++c)
            b.push_back(static_cast<BYTE>(10 * (k + 1) + c));
    return b;
}

}  // namespace MatchTables
