// Lists kept in one machine setting ("7000:notepad.exe:gina;7001:calc.exe:kim"): records
// apart at ';', fields apart at ':', the last field taking the rest. Internal to the system
// service.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace platform {

inline std::vector<std::vector<std::wstring>> settingRecords(const std::wstring& text,
                                                             size_t fields) {
    std::vector<std::vector<std::wstring>> out;
    std::wstringstream list(text);
    std::wstring item;
    while (std::getline(list, item, L';')) {
        std::wstringstream text(item);
        std::vector<std::wstring> record(fields);
        for (size_t i = 0; i < fields; ++i)
            std::getline(text, record[i], i + 1 < fields ? L':' : L'\n');
        out.push_back(record);
    }
    return out;
}

}  // namespace platform
