// Compression of image rows and pattern brushes for the image and brush commands.
#pragma once

#include <cstdint>

// Codes the bytes into runs of repeated bytes and literal blocks, with the 00 bytes in front of
// each run folded into its header and trailing 00 bytes left out; answers the bytes written
// (0 for an empty or all-00 input). The output needs room for twice the input; inputs are at
// most 65,535 bytes, longer ones answer -1.
int32_t compress_runlength(const uint8_t* input, uint32_t length, uint8_t* output);
