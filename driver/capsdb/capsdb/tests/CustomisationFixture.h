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
#include "driver/capsdb/capsdb/SsdStream.h"

namespace customisation {

inline std::unique_ptr<CapsModel> readSampleDocuments() {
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

// A fresh copy of the model read from its documents: read once, then rebuilt from its
// serialised form (the same model, in a hundredth of the time).
inline std::unique_ptr<CapsModel> loadSampleModel() {
    static const std::vector<BYTE> serialised = [] {
        SsdStream stream;
        if (std::unique_ptr<CapsModel> model = readSampleDocuments())
            model->writeSsd(&stream);
        return stream.bytes();
    }();
    if (serialised.empty()) {
        ADD_FAILURE() << "the sample model does not load";
        return nullptr;
    }
    SsdStream stream;
    stream.assign(serialised);
    return CapsModel::readSsd(stream, nullptr);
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
