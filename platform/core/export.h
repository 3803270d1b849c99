// Marks the C exports of a module; everything else of a module is hidden.
#pragma once

#define QIVS_EXPORT extern "C" __attribute__((visibility("default")))
// The platform library's own functions: visible to every module of the process.
#define QIVS_PLATFORM_API __attribute__((visibility("default")))
