// The sample model "QIVS 4536" read from its documents, and customisation documents as the
// printer data holds them, for the customisation tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"

namespace customisation {

inline std::unique_ptr<CapsModel> loadSampleModel() {
    std::unique_ptr<InnerPsdLoader> model =
        InnerPsdLoader::create(testsupport::readTestdata("sample/models/qivs4536.psd"));
    std::unique_ptr<InnerPsdLoader> inner =
        InnerPsdLoader::create(testsupport::readTestdata("sample/models/innerdata.psd"));
    if (!model || !inner) {
        ADD_FAILURE() << "sample documents do not open";
        return nullptr;
    }
    return CapsModel::loadFromPsd(L"QIVS 4536", *model, *inner, nullptr, 0);
}

inline std::vector<BYTE> bytes(const std::string& text) {
    return std::vector<BYTE>(text.begin(), text.end());
}

// A document of the given sections.
inline std::vector<BYTE> rcf(const std::string& sections) {
    return bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rcf version=\"1.0\">" + sections +
                 "</rcf>");
}

inline std::vector<BYTE> sampleCustomisation() {
    return bytes(testsupport::readTestdata("sample/models/customize.rcf"));
}

}  // namespace customisation
