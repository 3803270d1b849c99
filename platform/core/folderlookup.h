// Finding a folder's entry without case, as the path mapping does for a component that does
// not exist with its exact case.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

// The name of dir's entry that equals name without case (the first listed when several do);
// empty when none does or dir cannot be listed. A folder's listing is kept while the folder
// stays unchanged, so repeated misses in one folder do not list it again.
// dirStat: the folder's stat record when the caller has just taken it (null: looked up here).
std::string findWithoutCase(const std::string& dir, const std::string& name,
                            const struct stat* dirStat = nullptr);

}  // namespace platform
