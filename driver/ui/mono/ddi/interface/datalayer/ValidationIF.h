// Carries a DEVMODE into the capability database's current values and the current values
// back into a complete DEVMODE, together with the outside feature stores the flags choose:
// the job-code store, the printer's "Device_Settings" and the plug-in stream area. The
// "devmode" stream area always takes part.
#pragma once

#include <windows.h>

class ValidationIF {
  public:
    virtual ~ValidationIF() = default;
    // Each output buffer must hold outputSize >= 4840 bytes (a smaller one answers false and
    // is never written); it is written only by the store that follows a load.
    // Loads with "Device_Settings" read, then stores without writing it back.
    virtual bool convert(const DEVMODEW* input, BYTE* output, DWORD outputSize) = 0;
    // The input may be null: only the outside stores are read.
    virtual bool load(const DEVMODEW* input, BYTE* output, DWORD outputSize) = 0;
    // Answers the last step carried out; false when none ran.
    virtual bool store() = 0;
    // Loads the factory default with the device and job-code settings and stores it; all
    // three flags are off afterwards.
    virtual bool resetToDefaults(BYTE* output, DWORD outputSize) = 0;
    virtual void enableJobcode() = 0;
    virtual void enableRegistry() = 0;
    virtual void enablePlugin() = 0;
    virtual void disableJobcode() = 0;
    virtual void disableRegistry() = 0;
    virtual void disablePlugin() = 0;
};
