// A device-independent bitmap read from a BMP file: its BITMAPINFO (header and colour table)
// and its pixel rows, checked against the file before anything is drawn from it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qivsprint/PrintJob.h"

namespace qivsprint {

class DibImage {
  public:
    // Reads an uncompressed BMP (1, 4, 8, 16, 24 or 32 bits a pixel, any header form from
    // BITMAPINFOHEADER on). False, with error() telling why, for anything else or for a file
    // shorter than its header says.
    bool read(const std::vector<uint8_t>& file);
    const std::string& error() const { return error_; }

    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(info_.data()); }
    const uint8_t* bits() const { return bits_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }  // rows, whichever way they run

    // Draws the image as large as the job's printable area allows, centred.
    bool drawScaled(PrintJob& job) const;

  private:
    bool fail(const std::string& why);

    std::vector<uint8_t> info_;
    std::vector<uint8_t> bits_;
    int width_ = 0;
    int height_ = 0;
    std::string error_;
};

}  // namespace qivsprint
