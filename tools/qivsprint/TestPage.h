// The built-in test page: a heading and body text, filled and stroked shapes (rectangles, an
// ellipse, a star filled by the winding rule, a curve), the pen styles and dashes, a hatched
// fill, a clipped drawing and an image.
#pragma once

#include "tools/qivsprint/PrintJob.h"

namespace qivsprint {

class TestPage {
  public:
    // Draws the page between the job's StartPage and EndPage.
    static void draw(PrintJob& job);
    // Its text and its lines alone (the pen styles and the clipped fan), all in black: no
    // fills, no image and no gray.
    static void drawTextAndLines(PrintJob& job);

  private:
    static void drawText(PrintJob& job, bool grays);
    static void drawShapes(PrintJob& job);
    static void drawPens(PrintJob& job);
    static void drawClipped(PrintJob& job);
    static void drawImage(PrintJob& job);
};

}  // namespace qivsprint
