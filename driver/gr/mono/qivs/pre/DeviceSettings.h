// The settings that steer drawing, derived from the job's DEVMODE: the public fields, and the
// job settings read by name from its feature streams (an empty value counts as the default).
#pragma once

#include <functional>
#include <string>

#include <windows.h>

#include "driver/gr/mono/qivs/pre/Pdev.h"

// A job setting by name; empty when the DEVMODE does not set it.
using SettingReader = std::function<std::wstring(const wchar_t* name)>;

// The settings for a public DEVMODE and its job settings. Raises " dmScaleの値が不正です.\n"
// for a dmScale below 1.
JobSettings deriveJobSettings(const DEVMODEW& devmode, const SettingReader& setting);
bool zoomProcessingOn(const SettingReader& setting);
bool layoutProcessingOn(bool zoomProcessing, const SettingReader& setting);

// Derives the PDEV's settings from its DEVMODE copy; false (nothing raised) on any failure.
BOOL fillDevData(PDEV* pdev);
