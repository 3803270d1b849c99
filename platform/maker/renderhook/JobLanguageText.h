// The job-language lines the render hook writes for a job's settings text: "@PJL SET NAME =
// value" lines in the job language's own names and keywords for the settings it reads.
#pragma once

#include <string>

namespace renderhook {

enum class TextScope { Job, Page };

// The lines ("\r\n" after each) for the settings of a JSON object text; empty when the text is
// no JSON object or holds none of the settings. An option without a keyword gives no line. The
// page text holds only what lands in the page's own record (its size and orientation). With the
// page geometry the graphics module adds (paperwidthdot, paperlengthdot, paperwidthmm10,
// paperlengthmm10, printablewidthdot, printablelengthdot, printoffsetxdot, printoffsetydot,
// deviceresolution, all of them), the job text also holds the job selection (the paper as fed,
// its resolution, the versions, the feed direction) and the page text the source page.
std::string jobLanguageText(const std::string& settingsJson, TextScope scope);

// The value with every byte that could end a line or a quoted value (CR, LF, quotation mark,
// other control bytes) turned into a space.
std::string lineSafe(const std::string& value);

}  // namespace renderhook
