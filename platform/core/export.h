// The platform library's own functions: visible to every module of the process.
#pragma once

#define QIVS_PLATFORM_API __attribute__((visibility("default")))
