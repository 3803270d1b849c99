// The debug-log settings: four values under the driver's registry key, read at every document
// start. Only a present, nonzero REG_DWORD master switch lets the other three count; anything
// missing or of another type falls back to its default.
#include "driver/gr/mono/qivs/post/editmodule/postlogset.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

const char kSettingsKey[] = "SOFTWARE\\VELMO\\QIVSDRV";
const char kDefaultLogPath[] = "%TEMP%\\qivs.log";

// A REG_DWORD value; false when it is missing or of another type.
bool readDword(HKEY key, const char* name, DWORD* value) {
    DWORD type = 0;
    DWORD size = sizeof(DWORD);
    DWORD data = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(DWORD)) {
        return false;
    }
    *value = data;
    return true;
}

// The log path: the REG_SZ value (at most 260 bytes) or the default, with environment variables
// expanded when the expansion fits.
void readLogPath(HKEY key, char* path) {
    char raw[POSTLOG_PATH_SIZE + 1] = {};
    DWORD type = 0;
    DWORD size = POSTLOG_PATH_SIZE;
    if (RegQueryValueExA(key, "POSTLOGFILEPATH", nullptr, &type, reinterpret_cast<LPBYTE>(raw),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        std::strcpy(raw, kDefaultLogPath);
    }
    raw[POSTLOG_PATH_SIZE - 1] = '\0';  // a stored text need not end in a NUL
    std::strcpy(path, raw);
    char expanded[POSTLOG_PATH_SIZE] = {};
    const DWORD length = ExpandEnvironmentStringsA(raw, expanded, POSTLOG_PATH_SIZE);
    if (length >= 1 && length <= POSTLOG_PATH_SIZE) {
        std::strcpy(path, expanded);
    }
}

}  // namespace

int POSTLOG_ReadSettings(DWORD* flags, DWORD* timeSwitch, char* path) {
    if (flags != nullptr) {
        *flags = 0;
    }
    if (timeSwitch != nullptr) {
        *timeSwitch = 0;
    }
    if (path != nullptr) {
        path[0] = '\0';
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return 1;
    }
    DWORD master = 0;
    if (readDword(key, "POSTLOGFILEPRINT", &master) && master != 0) {
        if (flags != nullptr && !readDword(key, "POSTLOGFLAGS", flags)) {
            *flags = 0;
        }
        if (timeSwitch != nullptr && !readDword(key, "POSTLOGTIME", timeSwitch)) {
            *timeSwitch = 0;
        }
        if (path != nullptr) {
            readLogPath(key, path);
        }
    }
    RegCloseKey(key);
    return 1;
}
