// The job-language lines the render hook writes for a job's settings text: one
// "@PJL SET NAME = value" line for each setting that has a job-language variable.
#pragma once

#include <string>

namespace renderhook {

enum class TextScope { Job, Page };

// The lines ("\r\n" after each) for the settings of a JSON object text; empty when the text is
// no JSON object or holds none of the settings. The page text holds only the settings a page
// may change.
std::string jobLanguageText(const std::string& settingsJson, TextScope scope);

// The value with every byte that could end a line or a quoted value (CR, LF, quotation mark,
// other control bytes) turned into a space.
std::string lineSafe(const std::string& value);

}  // namespace renderhook
