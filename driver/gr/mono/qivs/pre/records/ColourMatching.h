// The graphics module's colour matching through the system's colour management: the
// destination profile the engine hands over, the engine's general transform and the driver's
// own transform, made with the job's rendering intent, which serves colours, brushes and
// images.
#pragma once

#include <cstdint>

#include <icm.h>
#include <windows.h>

class ColourMatching {
  public:
    ColourMatching() = default;
    ~ColourMatching();
    ColourMatching(const ColourMatching&) = delete;
    ColourMatching& operator=(const ColourMatching&) = delete;

    // The general transform from colourSpace to the destination profile (its memory image),
    // or null; with icmByDriver also the driver's transform, with renderingIntent.
    HTRANSFORM createTransform(const LOGCOLORSPACEW& colourSpace, void* destProfile,
                               ULONG destProfileSize, LONG renderingIntent, bool icmByDriver);
    // Deletes transform and, with icmByDriver, the driver's transform; closes the profile.
    BOOL deleteTransform(HTRANSFORM transform, bool icmByDriver);

    // Translates width x height pixels of format through the driver's transform into output,
    // or in place when output is null; false leaves the bytes as they were.
    bool translate(uint8_t* bytes, BMFORMAT format, DWORD width, DWORD height,
                   uint8_t* output) const;
    bool hasDriverTransform() const { return driver_ != nullptr; }

  private:
    void release();

    HPROFILE profile_ = nullptr;
    HTRANSFORM general_ = nullptr;
    HTRANSFORM driver_ = nullptr;
};
