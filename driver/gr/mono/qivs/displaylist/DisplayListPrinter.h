// Prints what the decoder read: one line an item, one line a record below its item (offset in
// the page's drawing data, name, length, fields), and the fault that ended the decoding.
#pragma once

#include <ostream>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"

namespace DisplayList {

void printStream(std::ostream& out, const DecodedStream& stream);
void printRecords(std::ostream& out, const DecodedRecords& records);

}  // namespace DisplayList
