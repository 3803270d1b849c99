// What the personal-data component and its stores are made from; the four objects are
// borrowed from the caller and never freed here.
#pragma once

#include <windows.h>

#include <string>

class CriticalSectionLock;
class DriverContext;
class Encrypt;

struct PersonalDataContext {
    HMODULE module = nullptr;
    CriticalSectionLock* lock = nullptr;
    Encrypt* translator = nullptr;
    DriverContext* context = nullptr;
    std::wstring driverName;
    std::wstring printerDirectoryName;
    // May be empty.
    std::wstring printerName;

    // The four objects are there and neither the driver nor the directory name is empty.
    bool isComplete() const {
        return module && lock && translator && context && !driverName.empty() &&
               !printerDirectoryName.empty();
    }
};
