// A setting's option and the job-language keyword it is written as, and the look-up of an
// option in a list of them.
#pragma once

#include <cstddef>
#include <string>

namespace renderhook {

struct Keyword {
    const char* option;
    const char* keyword;
};

// The keyword of the option; empty for an option the list lacks.
template <size_t N>
std::string keywordOf(const Keyword (&list)[N], const std::string& option) {
    for (const Keyword& k : list)
        if (option == k.option)
            return k.keyword;
    return {};
}

}  // namespace renderhook
