// The job-language lines of the hook plug-in's additions to a page: a text or image
// watermark, the date and page-number captions, the copy-guard pattern.
#pragma once

#include <json/json.h>

#include <string>

namespace renderhook {

// The lines ("\r\n" after each) for the settings; empty when none of the additions is on.
// Texts the printer reads in the machine's code page are converted to it; a text the code
// page cannot hold leaves out the addition it belongs to.
std::string decorationLines(const Json::Value& settings);

}  // namespace renderhook
