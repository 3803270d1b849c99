// The settings storage of the screen tests: the sample driver archive written to the given
// path, without extensions.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"

namespace guitest {

// Null when the archive could not be written or opened.
inline std::shared_ptr<LocalStorage> sampleStorage(const std::wstring& archive) {
    CreateDirectoryW(L"C:\\drivers", nullptr);
    if (!testsupport::SampleDriverData().write(archive))
        return nullptr;
    return std::shared_ptr<LocalStorage>(
        LocalStorage::create(L"QIVS Test", L"p1", archive, {}, L"cfz"));
}

}  // namespace guitest
