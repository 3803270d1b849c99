// The process environment with Windows' rules: names compare without case, "%NAME%" in a text
// expands to the variable's value and an unknown name stays as written.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

extern char** environ;

namespace {

bool sameNameNoCase(const char* entry, const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        if (!entry[i] || std::tolower(static_cast<unsigned char>(entry[i])) !=
                             std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return entry[name.size()] == '=';
}

// The value of a variable, found without case.
bool lookUp(const std::string& name, std::string& value) {
    if (name.empty())
        return false;
    for (char** e = environ; e && *e; ++e) {
        if (sameNameNoCase(*e, name)) {
            value = *e + name.size() + 1;
            return true;
        }
    }
    return false;
}

// The name as the environment holds it (so that a change replaces it), else as given.
std::string storedName(const std::string& name) {
    for (char** e = environ; e && *e; ++e) {
        if (sameNameNoCase(*e, name))
            return std::string(*e, name.size());
    }
    return name;
}

std::string expand(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('%', at);
        const size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        std::string value;
        if (lookUp(text.substr(open + 1, close - open - 1), value)) {
            out += value;
            at = close + 1;
        } else {
            // An unknown name stays; its closing "%" may open the next one.
            out += text.substr(open, close - open);
            at = close;
        }
    }
    return out;
}

}  // namespace

extern "C" {

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    std::string value;
    if (!name || !lookUp(name, value)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    if (!buffer || size <= value.size())
        return static_cast<DWORD>(value.size() + 1);
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return static_cast<DWORD>(value.size());
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
    if (!name || !*name || std::strchr(name, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string stored = storedName(name);
    const int rc = value ? setenv(stored.c_str(), value, 1) : unsetenv(stored.c_str());
    return rc == 0 ? TRUE : FALSE;
}

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) {
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string out = expand(source);
    const DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (destination && size >= needed)
        std::memcpy(destination, out.c_str(), needed);
    return needed;
}

}  // extern "C"
