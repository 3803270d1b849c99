// The table that gives each feature key its stream class ("devmode", "plugin", "registory",
// "jobcode"), from the driver archive's "metadata/config/stream_filter.json": class name to
// array of keys. Where two classes list one key, the class whose name sorts later wins. The
// table is cached as "stream_filter.dat" in the driver's common cache folder while the cache
// is as new as the archive.
#pragma once

#include <memory>

#include <windows.h>

class CriticalSectionLock;
class PrinterHandle;
class StringHash;

namespace StreamFilter {

constexpr wchar_t kFolder[] = L"metadata/config/";
constexpr wchar_t kDocument[] = L"stream_filter.json";
constexpr wchar_t kCacheFile[] = L"stream_filter.dat";
constexpr size_t kCacheCapacity = 8192;

// The table (with the keep list) from the cache, else from the document; null when neither
// gives a key. A table read from the cache is kept for the module and handed to later loads
// while the cache file keeps its size and write time and the archive its time.
std::shared_ptr<const StringHash> load(HMODULE module, CriticalSectionLock* lock,
                                       PrinterHandle* printer);

}  // namespace StreamFilter
