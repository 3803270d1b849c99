// The three benchmark pages (text, vector, image) drawn through GDI as an application draws
// them: A4 pages laid out in points from the bottom-left corner, turned over into the
// device's top-down pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qivsprint/PrintJob.h"

namespace qivsprint {

class BenchPages {
  public:
    enum class Page { kText, kVector, kImage };

    // Without grays the vector page's lines and fills are all black, the same figures else.
    explicit BenchPages(bool grays = true) : grays_(grays) {}

    // The page's name ("text", "vector", "image"); false for an unknown name.
    static bool pageNamed(const std::string& name, Page& page);

    // Draws one page between the job's StartPage and EndPage. The vector page's random
    // sequence goes on from page to page of one BenchPages.
    void draw(PrintJob& job, Page page);

    // The image page's pixels: a 24-bit top-down DIB's rows, made once.
    static const std::vector<uint8_t>& imagePixels();
    // The same pixels made afresh.
    static std::vector<uint8_t> makeImagePixels();
    static constexpr int kImageWidth = 1200;
    static constexpr int kImageHeight = 1600;

  private:
    void drawText(PrintJob& job);
    void drawVector(PrintJob& job);
    void drawImage(PrintJob& job);
    void drawLines(PrintJob& job);
    void drawCurves(PrintJob& job);
    void drawDashedRectangles(PrintJob& job);
    double rnd();
    POINT at(const PrintJob& job, double x, double y) const;

    uint8_t gray();

    bool grays_;
    uint64_t seed_ = 12345;
    uint8_t lastGray_ = 0;
};

}  // namespace qivsprint
