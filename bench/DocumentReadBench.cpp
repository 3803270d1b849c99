// Reading the capability database's XML documents at n and 8n items: a model document (with
// an inner document completing half its items), the customisation document's feature locks
// and modified items, and the action data. A reader that walks each document once costs about
// eight times as much at 8n; one that searches the document again for every item costs more.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/ActionData.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/RcfApplier.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

namespace {

constexpr int kOptions = 4;

std::string itemName(int i) {
    return "feature" + std::to_string(i);
}

std::string optionName(int k) {
    return "value" + std::to_string(k);
}

// A pickone item as the sample documents write them: data information, a constraint on the
// previous item, and options with ids, data values, an attribute and a constraint each.
std::string modelItem(int i) {
    std::string xml = "<item name='" + itemName(i) + "' category='feature' type='pickone'" +
                      " default='value0' priority='" + std::to_string(i % 50) + "'>" +
                      "<datainfo id='" + std::to_string(i) + "' offset='0' type='char' size='1'/>";
    if (i > 0) {
        xml += "<constraint hidden='yes'><condition expression='" + itemName(i - 1) +
               " == value3'/></constraint>";
    }
    for (int k = 0; k < kOptions; ++k) {
        xml += "<pickone name='" + optionName(k) + "'><option id='" + std::to_string(k) +
               "'/><localoption id='" + std::to_string(k) + "'/><datavalue id='0' value='" +
               std::to_string(k) + "'/><optionattribute name='weight' value='" +
               std::to_string(k * 10) + "'/>";
        if (k == kOptions - 1 && i > 0) {
            xml += "<constraint fixvalue='value0'><condition expression='" + itemName(i - 1) +
                   " != value0'/></constraint>";
        }
        xml += "</pickone>";
    }
    return xml + "</item>";
}

std::string modelDocument(int n) {
    std::string xml = "<psd version='1.2'><model id='M'>";
    for (int i = 0; i < n; ++i) {
        xml += modelItem(i);
    }
    return xml + "</model></psd>";
}

// Completes every second item (priority only: the items have data) and adds n/4 items.
std::string innerDocument(int n) {
    std::string xml = "<innerpsd>";
    for (int i = 0; i < n; i += 2) {
        xml += "<item name='" + itemName(i) + "' priority='3'/>";
    }
    for (int i = 0; i < n / 4; ++i) {
        xml += "<item name='inner" + std::to_string(i) +
               "' inneritem='yes' type='pickone' default='on'><pickone name='off'/>"
               "<pickone name='on'/></item>";
    }
    return xml + "</innerpsd>";
}

// A model of n pickone items with kOptions options, without reading a document.
std::unique_ptr<CapsModel> plainModel(int n) {
    auto model = std::make_unique<CapsModel>();
    for (int i = 0; i < n; ++i) {
        PoeItemList options;
        for (int k = 0; k < kOptions; ++k) {
            DataValueList values;
            values.push_back(std::make_unique<DataValue>(0, std::to_wstring(k)));
            options.push_back(std::make_unique<PoeItem>(
                std::wstring(L"value") + std::to_wstring(k), std::vector<int32_t>(),
                std::vector<int32_t>(), std::vector<std::wstring>(), AttributePairList(),
                std::move(values), ConstraintList()));
        }
        model->addItem(new PickOneItem(L"feature" + std::to_wstring(i), L"feature", L"value0",
                                       false, 10, DataInfoList(), ConstraintList(),
                                       std::move(options)));
    }
    return model;
}

std::vector<BYTE> bytes(const std::string& text) {
    return std::vector<BYTE>(text.begin(), text.end());
}

std::vector<BYTE> lockDocument(int n) {
    std::string xml = "<rcf version='1.0'><featurelock>";
    for (int i = 0; i < n; ++i) {
        xml += "<item name='" + itemName(i) +
               "'><pickone name='value1'/><pickone name='value2'/>"
               "</item>";
    }
    return bytes(xml + "</featurelock></rcf>");
}

// n items, each named once, or all of them named after the first kOptions features.
std::vector<BYTE> modifyDocument(int n, bool repeated = false) {
    std::string xml = "<rcf version='1.0'><modifyitem>";
    for (int i = 0; i < n; ++i) {
        xml += "<item name='" + itemName(repeated ? i % kOptions : i) + "'>";
        for (int k = 0; k < kOptions; ++k) {
            xml += "<pickone name='" + optionName(k) + "'><datavalue id='0' value='" +
                   std::to_string(10 + k) + "'/></pickone>";
        }
        xml += "</item>";
    }
    return bytes(xml + "</modifyitem></rcf>");
}

std::string actionDocument(int n) {
    std::string xml = "<actionpsd>";
    for (int i = 0; i < n; ++i) {
        const std::string next = itemName((i + 1) % n);
        xml += "<item name='" + itemName(i) + "'><chain trigger='value1' target='" + next +
               "' value='value2'><condition expression='" + next +
               " != value3'/></chain><correction value='value0'><condition expression='" + next +
               " == value3'/></correction></item>";
    }
    return xml + "</actionpsd>";
}

void ReadModelDocument(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<InnerPsdLoader> model = InnerPsdLoader::create(modelDocument(n));
    std::unique_ptr<InnerPsdLoader> inner = InnerPsdLoader::create(innerDocument(n));
    if (!model || !inner) {
        state.SkipWithError("the generated documents do not load");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(CapsModel::loadFromPsd(L"M", *model, *inner, nullptr, 0));
    }
    state.counters["items"] = n;
}
BENCHMARK(ReadModelDocument)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond);

// Runs one reading of the document over a fresh model per iteration; the model is made
// outside the timing.
template <typename Read>
void readOverModels(benchmark::State& state, Read read) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CapsModel> model = plainModel(n);
        state.ResumeTiming();
        benchmark::DoNotOptimize(read(model.get(), n));
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = n;
}

void ReadFeatureLocks(benchmark::State& state) {
    const std::vector<BYTE> document = lockDocument(static_cast<int>(state.range(0)));
    readOverModels(
        state, [&](CapsModel* model, int) { return FeatureLock::read(model, document, L"alice"); });
}
BENCHMARK(ReadFeatureLocks)->Arg(125)->Arg(1000)->Unit(benchmark::kMillisecond);

void ApplyModifiedItems(benchmark::State& state) {
    const std::vector<BYTE> document = modifyDocument(static_cast<int>(state.range(0)));
    readOverModels(state, [&](CapsModel* model, int) {
        RcfApplier applier;
        return applier.applyModifyItems(model, document);
    });
}
BENCHMARK(ApplyModifiedItems)->Arg(125)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same features modified by many entries each.
void ApplyRepeatedModifiedItems(benchmark::State& state) {
    const std::vector<BYTE> document = modifyDocument(static_cast<int>(state.range(0)), true);
    readOverModels(state, [&](CapsModel* model, int) {
        RcfApplier applier;
        return applier.applyModifyItems(model, document);
    });
}
BENCHMARK(ApplyRepeatedModifiedItems)->Arg(125)->Arg(1000)->Unit(benchmark::kMillisecond);

void InstallActionData(benchmark::State& state) {
    std::unique_ptr<XmlDocument> document =
        XmlDocument::open(actionDocument(static_cast<int>(state.range(0))));
    if (!document) {
        state.SkipWithError("the generated document does not load");
        return;
    }
    readOverModels(state, [&](CapsModel* model, int) {
        SsdStream cache;
        ActionData::installFromDocument(*document, model, cache);
        return cache.bytes().size();
    });
}
BENCHMARK(InstallActionData)->Arg(125)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
