// Cost of building the sample printer model from its XML documents, against reading it back
// from its serialised form (what the model cache saves).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/SsdStream.h"

namespace {

// Compares two ways to obtain the same CapsModel: loadFromPsd over a model document and an inner
// document, and readSsd over the bytes that writeSsd produced from such a model. Each document's
// text is read once and kept in a static.
const std::string& modelDocument() {
    static const std::string bytes = testsupport::readTestdata("sample/models/qivs4536.psd");
    return bytes;
}

const std::string& innerDocument() {
    static const std::string bytes = testsupport::readTestdata("sample/models/innerdata.psd");
    return bytes;
}

void ReadModelFromDocuments(benchmark::State& state) {
    // Both loaders are created before the loop and reused, so the time covers loadFromPsd but not
    // InnerPsdLoader::create.
    std::unique_ptr<InnerPsdLoader> model = InnerPsdLoader::create(modelDocument());
    std::unique_ptr<InnerPsdLoader> inner = InnerPsdLoader::create(innerDocument());
    for (auto _ : state) {
        benchmark::DoNotOptimize(CapsModel::loadFromPsd(L"QIVS 4536", *model, *inner, nullptr, 0));
    }
}
BENCHMARK(ReadModelFromDocuments)->Unit(benchmark::kMillisecond);

void ReadModelFromStream(benchmark::State& state) {
    std::unique_ptr<InnerPsdLoader> model = InnerPsdLoader::create(modelDocument());
    std::unique_ptr<InnerPsdLoader> inner = InnerPsdLoader::create(innerDocument());
    SsdStream written;
    // Serialising happens once, untimed; only the bytes are needed afterwards.
    CapsModel::loadFromPsd(L"QIVS 4536", *model, *inner, nullptr, 0)->writeSsd(&written);
    for (auto _ : state) {
        // A fresh stream for each pass lets every read start from the complete bytes; filling it
        // is part of the measured time.
        SsdStream in;
        in.assign(written.bytes());
        benchmark::DoNotOptimize(CapsModel::readSsd(in, nullptr));
    }
}
BENCHMARK(ReadModelFromStream)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
