// Test double of the outline drawing of character glyphs (AllocCDCBitmapFromOutline): counts
// its calls and answers the result the test sets. resetGlyphDoubles() restores the default.
#pragma once

namespace GlyphDoubles {

struct OutlineDouble {
    int result = 1;
    unsigned calls = 0;
};

OutlineDouble& outline();
void resetGlyphDoubles();

}  // namespace GlyphDoubles
