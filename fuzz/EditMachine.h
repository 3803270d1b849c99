// The edit module on a printer of the stand-in machine, its post-processor and later services
// the edit module tests' doubles: what the spool hooks hand it is parsed as far as the edit
// module goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Adds the printer and opens it; call once, after useFreshMachine (LLVMFuzzerInitialize).
void openEditPrinter();

// One document on an edit-module object of its own: the job started, the bytes written in
// pieces of at most piece bytes until one is refused, the job ended.
void runEditJob(const uint8_t* data, size_t size, size_t piece);

// A stream of one page as the graphics module writes it: the job text (an A4 job selection and
// the extra lines), a DEVMODE, and the page's text, start, drawing data and end.
std::vector<uint8_t> onePageJob(const std::string& extraLines, const std::vector<uint8_t>& drawing);

}  // namespace fuzz
