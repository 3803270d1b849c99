// Every value of the sample model that a job's DEVMODE carries, set through its settings or its
// public fields, validated as a document start validates it, must reach the settings text the
// job controller hands to the render hooks and, where the job language reads the setting, the
// job or page text the package's render hook writes. The features and values come from the
// capability database, so a value the model gains is covered without a new line here. Which
// keyword each value becomes is the job-language tests' table (every option read back).
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/StringUtil.h"
#include "common/include/HookDispatcherIF.h"
#include "common/include/RenderHookRecords.h"
#include "driver/gr/mono/qivs/pre/DevmodeValidation.h"
#include "driver/gr/mono/qivs/pre/JobController.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/tests/CapturedJob.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"
#include "driver/gr/mono/qivs/pre/tests/ModelWithBroadcast.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeFieldRules.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/FeatureStores.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

using graphics_test::GraphicsMachine;
using graphics_test::kPrinterName;

namespace {

std::string utf8(const std::wstring& text) {
    return StringUtil::wideToUtf8(text);
}

// The settings model of the PDEV with its broadcast dispatcher seen through a recorder: the
// render hooks get every event as before.
class RecordingModel : public BroadcastHookIF, public ModelWithBroadcast {
  public:
    explicit RecordingModel(MetaDataIF* model) : ModelWithBroadcast(model, this), model_(model) {}

    void event200() override {}
    void event201() override {}
    BOOL event202(const wchar_t* a, void* b, void* c, void* d, void* e) override {
        settingsText = static_cast<RenderEvent_S*>(b)->settingsText;
        BroadcastHookIF* real = model_->getBroadcastHook();
        return real ? real->event202(a, b, c, d, e) : TRUE;
    }

    std::string settingsText;

  private:
    std::unique_ptr<MetaDataIF> model_;
};

std::string g_jobText;

BOOL keepJobText(void*, const char* text, ULONG length) {
    g_jobText.append(text, length);
    return TRUE;
}

using Settings = std::vector<std::pair<std::wstring, std::wstring>>;

// A public DEVMODE field as an application sets it, and the setting it must become.
struct PublicField {
    std::string what;
    DWORD field;  // its dmFields bits
    std::function<void(DEVMODEW&)> set;
    std::wstring feature;
    std::wstring value;
    Settings companions = {};
    Settings alsoExpected = {};           // further members of the settings text
    std::vector<std::string> lines = {};  // exact job-text lines besides the feature's own
};

// One value of a feature; companions are set with it (a value that needs another feature's).
struct FeatureValue {
    std::wstring feature;
    std::wstring value;
    Settings companions;
};

std::string describe(const FeatureValue& v) {
    return utf8(v.feature) + "=" + utf8(v.value);
}

std::vector<std::wstring> names(const CDB_Name_S* list) {
    std::vector<std::wstring> out;
    CapsDBUtil::collectNames(list, out);
    return out;
}

// A setting of the printer (its device settings), not of the job: it is not in the DEVMODE.
bool isPrinterSetting(const std::wstring& feature) {
    return feature == L"memory";
}

// The variables of the lines the render hook writes for a setting's value, in the job text or
// the page text; none for a setting the job language does not read.
struct Variables {
    std::vector<std::string> job, page;
};
Variables variablesOf(const std::string& feature, const std::string& value) {
    if (feature == "documentsize")
        return {{"PAPER"}, {"APLPAGESIZE"}};
    if (feature == "orientation")
        return {{}, {"APLPAGELAYOUT"}};
    if (feature == "resolution")
        return {{"DSTRESOLUTIONW", "DSTRESOLUTIONH"}, {}};
    if (feature == "duplex")
        return {value == "off" ? std::vector<std::string>{"DUPLEX"}
                               : std::vector<std::string>{"DUPLEX", "BINDING"},
                {}};
    if (feature == "punch")
        return {value == "off" ? std::vector<std::string>{"PUNCH"}
                               : std::vector<std::string>{"PUNCH", "PUNCHHOLE"},
                {}};
    const std::pair<const char*, const char*> single[] = {{"copies", "COPIES"},
                                                          {"collate", "COLLATE"},
                                                          {"standardpages_inputtray", "TRAY"},
                                                          {"standardpages_mediatype", "MEDIATYPE"},
                                                          {"staple", "STAPLE"},
                                                          {"outputtray", "OUTBIN"}};
    for (const auto& [name, variable] : single)
        if (feature == name)
            return {{variable}, {}};
    return {};
}

// The text holds a line "@PJL SET <variable> = <value>" with a value.
::testing::AssertionResult holdsLineFor(const std::string& text, const std::string& variable) {
    const std::string head = "@PJL SET " + variable + " = ";
    const size_t at = text.find(head);
    if (at != std::string::npos && (at == 0 || text[at - 1] == '\n') &&
        text.compare(at + head.size(), 2, "\r\n") != 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no " << variable << " line in\n" << text;
}

// What a job made of a DEVMODE handed to its render hooks.
struct Handed {
    Json::Value settings;
    std::string jobText;
    std::string pageText;
};

constexpr DWORD kPropertySheetContext = 46;

class OptionFidelity : public GraphicsMachine {
  protected:
    void SetUp() override {
        GraphicsMachine::SetUp();
        lock_.initialize();
        std::wstring name = kPrinterName;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &all));
        pdev_.headTag = pdev_.tailTag = kPdevTag;
        pdev_.hModule = loadModule();
        pdev_.printer = printer_;
        pdev_.printerHandle = PrinterHandle::createFromHandle(printer_);
        pdev_.context = new DriverContext(22);
        MetaDataIF* real =
            MetaData::create(pdev_.hModule, &lock_, pdev_.printerHandle, pdev_.context, nullptr);
        ASSERT_NE(real, nullptr);
        model_ = new RecordingModel(real);
        pdev_.metaData = model_;
        pdev_.jobId = 7;
        pdev_.jobName = jobName_;
    }
    void TearDown() override {
        delete pdev_.encrypt;
        delete pdev_.metaData;
        delete pdev_.context;
        delete pdev_.printerHandle;
        ClosePrinter(printer_);
        GraphicsMachine::TearDown();
    }
    CapsDBIF* client() { return pdev_.metaData->getCapsDB(); }

    // The printer's installable options, stored where a validation reads them.
    void installOptions(const std::vector<std::pair<std::wstring, std::wstring>>& options) {
        std::string text = "{";
        for (const auto& [name, value] : options)
            text +=
                (text.size() > 1 ? "," : "") + ("\"" + utf8(name) + "\":\"" + utf8(value)) + "\"";
        text += "}";
        std::vector<BYTE> block;
        ASSERT_TRUE(compressBlock(text.data(), static_cast<DWORD>(text.size()), &block));
        std::unique_ptr<Encrypt> translator(Encrypt::create(pdev_.hModule));
        ASSERT_NE(translator, nullptr);
        ASSERT_TRUE(
            FeatureStores::writeRegistryStream(pdev_.printerHandle, &lock_, *translator, block));
    }

    // The DEVMODE as the driver's own screens leave it: the settings given, the public fields
    // in step with them, sealed.
    std::vector<BYTE> devmodeWith(const FeatureValue& v) {
        std::vector<BYTE> dm = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        for (const auto& [feature, value] : v.companions)
            setSettings(dm, {{feature.c_str(), value.c_str()}});
        setSettings(dm, {{v.feature.c_str(), v.value.c_str()}});
        DrvDevmode_S record;
        DrvDevmode::decode(dm.data(), record);
        DriverContext screens(kPropertySheetContext);
        DevmodeFieldRules(pdev_.metaData, &screens).featuresToPublic(record);
        record.publicChecksum = DriverDevmode::computePublicChecksum(&record);
        DrvDevmode::encode(record, dm.data());
        return dm;
    }

    // A document start's validation, then the job's start through the job controller.
    Handed startJob(std::vector<BYTE>& dm) {
        pdev_.bdevmode = dm.data();
        EXPECT_TRUE(validateDevmode(&pdev_, printer_, dm.data(), TRUE));
        model_->settingsText.clear();
        g_jobText.clear();
        RenderTextWriter_S writer{&keepJobText};
        JobController controller(nullptr, nullptr);
        EXPECT_TRUE(controller.run(&pdev_, JobController::kJobPhase, &writer));
        Handed handed;
        std::istringstream in(model_->settingsText);
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &handed.settings, &errors))
            << model_->settingsText;
        handed.jobText = g_jobText;
        g_jobText.clear();
        EXPECT_TRUE(controller.run(&pdev_, JobController::kPagePhase, &writer));
        handed.pageText = g_jobText;
        pdev_.bdevmode = nullptr;
        return handed;
    }

    // Every installable option at its last (most capable) value; pairs given replace theirs.
    void installAllOptions(const Settings& replacing = {}) {
        Settings options;
        for (const std::wstring& name : names(client()->getOptionNameList())) {
            std::wstring value = optionsOf(name).back();
            for (const auto& [other, replaced] : replacing)
                if (other == name)
                    value = replaced;
            options.push_back({name, value});
        }
        installOptions(options);
    }
    std::vector<std::wstring> optionsOf(const std::wstring& feature) {
        CDB_Item_S* item = client()->getItem(feature.c_str());
        std::vector<std::wstring> options = CapsDBUtil::pickoneOptionNames(item, false);
        client()->releaseList(item);
        return options;
    }
    bool isInstallable(const std::wstring& name) {
        const std::vector<std::wstring> options = names(client()->getOptionNameList());
        return std::find(options.begin(), options.end(), name) != options.end();
    }
    // What makes constraints like "applicationzoom == off" or "option_punchunit == punch2_4"
    // false: another option of the feature named, or the value named.
    Settings lifting(const CDB_Constraint_S* constraints) {
        Settings out;
        for (const CDB_Constraint_S* c = constraints; c; c = c->next) {
            for (const CDB_Condition_S* d = c->active ? c->conditions : nullptr; d; d = d->next) {
                const std::wstring op = d->op, value = d->value;
                std::wstring wanted = op == L"!=" ? value : L"";
                const std::vector<std::wstring> options = optionsOf(d->name);
                for (auto o = options.rbegin(); wanted.empty() && o != options.rend(); ++o)
                    if (*o != value)
                        wanted = *o;
                out.push_back({d->name, wanted});
            }
        }
        return out;
    }
    // The values the capability database offers for the job's features, with what each needs
    // set beside it. Hidden items are the database's own; strings (user and job codes) and
    // tables travel outside the DEVMODE, as the printer's own settings do.
    std::vector<FeatureValue> offeredValues() {
        std::vector<FeatureValue> out;
        for (const std::wstring& feature : names(client()->getFeatureNameList())) {
            CDB_Item_S* item = client()->getItem(feature.c_str());
            if (item && !item->hidden && !isPrinterSetting(feature))
                addValues(*item, out);
            client()->releaseList(item);
        }
        return out;
    }
    void addValues(const CDB_Item_S& item, std::vector<FeatureValue>& out) {
        const std::wstring kind = item.kind ? item.kind : L"";
        const Settings itemNeeds = item.disabled ? lifting(item.constraints) : Settings{};
        if (kind == L"pickone") {
            for (auto* o = static_cast<const CDB_PickOne_S*>(item.kindRecord); o; o = o->next) {
                Settings needs = itemNeeds;
                const Settings optionNeeds = o->disabled ? lifting(o->constraints) : Settings{};
                needs.insert(needs.end(), optionNeeds.begin(), optionNeeds.end());
                out.push_back({item.name, o->name, needs});
            }
        }
        if (kind == L"range" && item.kindRecord) {
            const auto* range = static_cast<const CDB_Range_S*>(item.kindRecord);
            for (int32_t value : {range->min, (range->min + range->max) / 2, range->max})
                out.push_back({item.name, std::to_wstring(value), itemNeeds});
        }
    }
    // Each option of a pickone item with its data values read as numbers (none: left out).
    std::vector<std::pair<std::wstring, std::vector<int>>> dataValuesOf(const wchar_t* feature) {
        std::vector<std::pair<std::wstring, std::vector<int>>> out;
        CDB_ItemInfo_S* info = client()->getItemStaticInfo(feature);
        for (auto* o = info ? info->options : nullptr; o; o = o->next) {
            std::vector<int> numbers;
            for (const CDB_DataValue_S* d = o->dataValues; d; d = d->next)
                numbers.push_back(std::stoi(utf8(d->value)));
            if (!numbers.empty())
                out.push_back({o->name, numbers});
        }
        client()->releaseStaticInfo(info);
        return out;
    }
    std::vector<int32_t> rangeOf(const wchar_t* feature) {
        CDB_Item_S* item = client()->getItem(feature);
        const auto* r = item ? static_cast<const CDB_Range_S*>(item->kindRecord) : nullptr;
        std::vector<int32_t> out;
        if (r)
            out = {r->min, (r->min + r->max) / 2, r->max};
        client()->releaseList(item);
        return out;
    }
    // The public fields an application sets, with the setting each must become; the values
    // come from the options' data values and the ranges of the database.
    std::vector<PublicField> publicFieldCases() {
        std::vector<PublicField> out;
        out.push_back({"dmOrientation 1", DM_ORIENTATION, [](DEVMODEW& f) { f.dmOrientation = 1; },
                       L"orientation", L"portrait"});
        out.push_back({"dmOrientation 2", DM_ORIENTATION, [](DEVMODEW& f) { f.dmOrientation = 2; },
                       L"orientation", L"landscape"});
        std::vector<int> seenPapers;
        for (const auto& [name, values] : dataValuesOf(L"documentsize")) {
            const int paper = values[0];
            if (std::find(seenPapers.begin(), seenPapers.end(), paper) != seenPapers.end())
                continue;  // the first option of a data value is the one it stands for
            seenPapers.push_back(paper);
            out.push_back({"dmPaperSize " + std::to_string(paper),
                           DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH,
                           [paper](DEVMODEW& f) {
                               f.dmPaperSize = static_cast<short>(paper);
                               f.dmPaperWidth = 1500;  // a custom paper's own size
                               f.dmPaperLength = 2500;
                           },
                           L"documentsize", name});
            if (paper == DMPAPER_USER)
                out.back().alsoExpected = {{L"custompapersize_width_mm", L"1500"},
                                           {L"custompapersize_length_mm", L"2500"}};
        }
        for (const auto& [name, values] : dataValuesOf(L"standardpages_inputtray")) {
            const int tray = values[0];
            out.push_back({"dmDefaultSource " + std::to_string(tray), DM_DEFAULTSOURCE,
                           [tray](DEVMODEW& f) { f.dmDefaultSource = static_cast<short>(tray); },
                           L"standardpages_inputtray", name});
        }
        for (const auto& [name, values] : dataValuesOf(L"resolution")) {
            const int x = values[0], y = values.size() > 1 ? values[1] : values[0];
            out.push_back({"dmPrintQuality " + std::to_string(x), DM_PRINTQUALITY | DM_YRESOLUTION,
                           [x, y](DEVMODEW& f) {
                               f.dmPrintQuality = static_cast<short>(x);
                               f.dmYResolution = static_cast<short>(y);
                           },
                           L"resolution", name});
        }
        const std::pair<short, const wchar_t*> duplexes[] = {
            {DMDUP_SIMPLEX, L"off"},
            {DMDUP_VERTICAL, L"longedgeleftortop"},
            {DMDUP_HORIZONTAL, L"shortedgetoporleft"}};
        for (const auto& [duplex, name] : duplexes)
            out.push_back({"dmDuplex " + std::to_string(duplex), DM_DUPLEX,
                           [d = duplex](DEVMODEW& f) { f.dmDuplex = d; }, L"duplex", name});
        for (int32_t copies : rangeOf(L"copies"))
            out.push_back({"dmCopies " + std::to_string(copies), DM_COPIES,
                           [copies](DEVMODEW& f) { f.dmCopies = static_cast<short>(copies); },
                           L"copies", std::to_wstring(copies)});
        for (int32_t scale : rangeOf(L"applicationzoomvalue"))
            out.push_back({"dmScale " + std::to_string(scale),
                           DM_SCALE,
                           [scale](DEVMODEW& f) { f.dmScale = static_cast<short>(scale); },
                           L"applicationzoomvalue",
                           std::to_wstring(scale),
                           {{L"applicationzoom", L"on"}}});
        // The collate choice has no feature of its own: it travels as "dmCollate".
        for (short collate : {DMCOLLATE_FALSE, DMCOLLATE_TRUE})
            out.push_back({"dmCollate " + std::to_string(collate),
                           DM_COLLATE,
                           [collate](DEVMODEW& f) { f.dmCollate = collate; },
                           L"dmCollate",
                           std::to_wstring(collate),
                           {},
                           {},
                           {collate ? "@PJL SET COLLATE = SORT" : "@PJL SET COLLATE = OFF"}});
        return out;
    }
    std::vector<BYTE> devmodeWith(const PublicField& c) {
        std::vector<BYTE> dm = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        for (const auto& [feature, value] : c.companions)
            setSettings(dm, {{feature.c_str(), value.c_str()}});
        DrvDevmode_S record;
        DrvDevmode::decode(dm.data(), record);
        c.set(record.dmPublic);
        record.dmPublic.dmFields |= c.field;
        record.publicChecksum = DriverDevmode::computePublicChecksum(&record);
        DrvDevmode::encode(record, dm.data());
        return dm;
    }

    // The keyword the database reports for the value: a custom entry ("+custom1") stands for
    // its base option.
    std::string keywordOf(const FeatureValue& v) {
        if (v.value.empty() || v.value[0] != L'+')
            return utf8(v.value);
        client()->setItemCurrentValue(v.feature.c_str(), v.value.c_str(), 1);
        return utf8(CapsDBUtil::getCurrentValue(client(), v.feature.c_str()));
    }
    // The DEVMODE of the case and the printer's options it needs.
    std::vector<BYTE> prepare(const FeatureValue& v) {
        Settings options, settings;
        for (const auto& need : v.companions)
            (isInstallable(need.first) ? options : settings).push_back(need);
        installAllOptions(options);
        FeatureValue withSettings{v.feature, v.value, settings};
        return devmodeWith(withSettings);
    }

    CriticalSectionLock lock_;
    HANDLE printer_ = nullptr;
    RecordingModel* model_ = nullptr;
    char jobName_[16] = "fidelity";
    PDEV pdev_{};
};

}  // namespace

// Each value set through the DEVMODE's settings reaches the settings text and its job-language
// line.
TEST_F(OptionFidelity, EveryOfferedSettingValueReachesTheRenderHooks) {
    installAllOptions();
    std::vector<BYTE> base = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
    startJob(base);  // the database now holds the job's options
    const std::vector<FeatureValue> values = offeredValues();
    ASSERT_GT(values.size(), 80u) << "the sample model offers far more";
    for (const FeatureValue& v : values) {
        std::vector<BYTE> dm = prepare(v);
        const Handed handed = startJob(dm);
        const std::string feature = utf8(v.feature), value = keywordOf(v);
        EXPECT_EQ(handed.settings[feature].asString(), value) << describe(v);
        const Variables lines = variablesOf(feature, value);
        for (const std::string& variable : lines.job)
            EXPECT_TRUE(holdsLineFor(handed.jobText, variable)) << describe(v);
        for (const std::string& variable : lines.page)
            EXPECT_TRUE(holdsLineFor(handed.pageText, variable)) << describe(v);
    }
}

// Each value an application sets through the public fields becomes the feature's value in the
// settings text and its job-language line.
TEST_F(OptionFidelity, PublicFieldValuesReachTheRenderHooks) {
    installAllOptions();
    std::vector<BYTE> base = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
    startJob(base);
    const std::vector<PublicField> cases = publicFieldCases();
    ASSERT_GT(cases.size(), 30u);
    for (const PublicField& c : cases) {
        std::vector<BYTE> dm = devmodeWith(c);
        const Handed handed = startJob(dm);
        const std::string feature = utf8(c.feature), value = utf8(c.value);
        EXPECT_EQ(handed.settings[feature].asString(), value) << c.what;
        for (const auto& [key, also] : c.alsoExpected)
            EXPECT_EQ(handed.settings[utf8(key)].asString(), utf8(also)) << c.what;
        const Variables lines = variablesOf(feature, value);
        for (const std::string& variable : lines.job)
            EXPECT_TRUE(holdsLineFor(handed.jobText, variable)) << c.what;
        for (const std::string& variable : lines.page)
            EXPECT_TRUE(holdsLineFor(handed.pageText, variable)) << c.what;
        for (const std::string& line : c.lines)
            EXPECT_NE(handed.jobText.find(line + "\r\n"), std::string::npos)
                << c.what << ": " << line << "\n"
                << handed.jobText;
    }
}

namespace {

using graphics_test::CapturedJob;

// An application's own choices through the engine: its public DEVMODE fields and the copy
// count escape, before or after the document starts, reach the job and page text of the
// stream.
class PrintedJob : public CapturedJob {
  protected:
    struct Texts {
        std::string job, page;
    };
    // The job and page text of a one-page job; the steps run between the device context and
    // the page.
    Texts texts(const DEVMODEW& dm, const std::function<void(HDC)>& beforeDoc,
                const std::function<void(HDC)>& beforePage) {
        dc_ = CreateDCW(nullptr, kPrinterName.c_str(), nullptr, &dm);
        EXPECT_NE(dc_, nullptr);
        if (!dc_)
            return {};
        beforeDoc(dc_);
        DOCINFOW info{sizeof(DOCINFOW), L"choices", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc_, &info), 0);
        beforePage(dc_);
        EXPECT_GT(StartPage(dc_), 0);
        EXPECT_GT(EndPage(dc_), 0);
        EXPECT_GT(EndDoc(dc_), 0);
        DeleteDC(dc_);
        dc_ = nullptr;
        const DisplayList::DecodedStream stream = decodedCapture();
        platform::testing::writeFile(platform::hostPath(L"C:\\spoolcapture.bin"), "");
        Texts out;
        for (const DisplayList::DecodedItem& item : stream.items) {
            const auto type = static_cast<DisplayList::ItemType>(item.type);
            std::string* text = type == DisplayList::ItemType::JobText    ? &out.job
                                : type == DisplayList::ItemType::PageText ? &out.page
                                                                          : nullptr;
            if (text && text->empty())
                text->assign(item.body.begin(), item.body.end());
        }
        return out;
    }
};

void copyCount(HDC dc, int copies) {
    int reported = 0;
    EXPECT_EQ(ExtEscape(dc, SETCOPYCOUNT, sizeof(copies), reinterpret_cast<LPCSTR>(&copies),
                        sizeof(reported), reinterpret_cast<LPSTR>(&reported)),
              1);
}

TEST_F(PrintedJob, AnApplicationsChoicesReachTheJobAndPageText) {
    const auto none = [](HDC) {};
    struct Case {
        const char* what;
        std::function<void(DEVMODEW&)> choose;
        std::function<void(HDC)> beforeDoc, beforePage;
        std::vector<const char*> lines = {}, pageLines = {};
    } cases[] = {
        {"A3 landscape",
         [](DEVMODEW& f) { f.dmPaperSize = 8, f.dmOrientation = 2; },
         none,
         none,
         {"@PJL SET PAPER = A3"},
         {"@PJL SET APLPAGESIZE = A3", "@PJL SET APLPAGELAYOUT = LANDSCAPE"}},
        {"two uncollated copies",
         [](DEVMODEW& f) {
             f.dmCopies = 2, f.dmCollate = DMCOLLATE_FALSE;
             f.dmFields |= DM_COLLATE;
         },
         none,
         none,
         {"@PJL SET COPIES = 2", "@PJL SET COLLATE = OFF"}},
        {"long-edge duplex",
         [](DEVMODEW& f) {
             f.dmDuplex = DMDUP_VERTICAL;
             f.dmFields |= DM_DUPLEX;
         },
         none,
         none,
         {"@PJL SET DUPLEX = ON", "@PJL SET BINDING = LEFT"}},
        {"copy count before the document",
         [](DEVMODEW&) {},
         [](HDC dc) { copyCount(dc, 4); },
         none,
         {"@PJL SET COPIES = 4"}},
        {"copy count before the first page",
         [](DEVMODEW&) {},
         none,
         [](HDC dc) { copyCount(dc, 5); },
         {"@PJL SET COPIES = 5"}},
    };
    for (const Case& c : cases) {
        DEVMODEW dm = applicationDevmode(9, DMORIENT_PORTRAIT, 600);
        c.choose(dm);
        const Texts text = texts(dm, c.beforeDoc, c.beforePage);
        for (const char* line : c.lines)
            EXPECT_NE(text.job.find(std::string(line) + "\r\n"), std::string::npos)
                << c.what << ": " << line << "\n"
                << text.job;
        for (const char* line : c.pageLines)
            EXPECT_NE(text.page.find(std::string(line) + "\r\n"), std::string::npos)
                << c.what << ": " << line << "\n"
                << text.page;
    }
}

}  // namespace
