// Every feature and value of the sample model, set as the driver's screens set it (installable
// options installed, a disabled value given what lifts its constraint), printed as a one-page
// job through the whole path to the printer's port: the job the printer receives asks for it
// in its job-language header, and a page-layout value shows on the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "tools/qivsprint/JobSummary.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/qivsprint/tests/DriverScreens.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace qivsprint {
namespace {

const std::wstring kPrinter = L"Office 4536";

std::string utf8(const std::wstring& text) {
    return StringUtil::wideToUtf8(text);
}

// One value of a feature and what it needs set before it.
struct FeatureValue {
    std::wstring feature;
    std::wstring value;
    Settings needs = {};
};

std::string describe(const FeatureValue& v) {
    std::string text = utf8(v.feature) + "=" + utf8(v.value);
    for (const auto& [feature, value] : v.needs)
        text += " (with " + utf8(feature) + "=" + utf8(value) + ")";
    return text;
}

std::vector<std::wstring> names(const CDB_Name_S* list) {
    std::vector<std::wstring> out;
    CapsDBUtil::collectNames(list, out);
    return out;
}

// The capability database's features and values, with what a disabled one needs.
class Offered {
  public:
    explicit Offered(CapsDBIF& caps) : caps_(caps) {}

    std::vector<std::wstring> optionsOf(const std::wstring& feature) {
        CDB_Item_S* item = caps_.getItem(feature.c_str());
        std::vector<std::wstring> options = CapsDBUtil::pickoneOptionNames(item, false);
        caps_.releaseList(item);
        return options;
    }
    // Every installable option at its last (most capable) value.
    Settings allInstalled() {
        Settings out;
        for (const std::wstring& option : names(caps_.getOptionNameList()))
            out.push_back({option, optionsOf(option).back()});
        return out;
    }
    // The job's features: hidden items are the database's own, strings and tables travel
    // outside the DEVMODE.
    std::vector<FeatureValue> values() {
        std::vector<FeatureValue> out;
        for (const std::wstring& feature : names(caps_.getFeatureNameList())) {
            CDB_Item_S* item = caps_.getItem(feature.c_str());
            if (item && !item->hidden)
                add(*item, out);
            caps_.releaseList(item);
        }
        return out;
    }

    // Each option of a pickone item with its data values read as numbers (none: left out).
    std::vector<std::pair<std::wstring, std::vector<int>>> dataValuesOf(const wchar_t* feature) {
        std::vector<std::pair<std::wstring, std::vector<int>>> out;
        CDB_ItemInfo_S* info = caps_.getItemStaticInfo(feature);
        for (auto* o = info ? info->options : nullptr; o; o = o->next) {
            std::vector<int> numbers;
            for (const CDB_DataValue_S* d = o->dataValues; d; d = d->next)
                numbers.push_back(std::atoi(utf8(d->value).c_str()));
            if (!numbers.empty())
                out.push_back({o->name, numbers});
        }
        caps_.releaseStaticInfo(info);
        return out;
    }
    // A range item's least, middle and greatest value.
    std::vector<int32_t> rangeOf(const wchar_t* feature) {
        CDB_Item_S* item = caps_.getItem(feature);
        const auto* r = item ? static_cast<const CDB_Range_S*>(item->kindRecord) : nullptr;
        std::vector<int32_t> out;
        if (r)
            out = {r->min, (r->min + r->max) / 2, r->max};
        caps_.releaseList(item);
        return out;
    }

  private:
    void add(const CDB_Item_S& item, std::vector<FeatureValue>& out) {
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
    // What makes active constraints like "applicationzoom == off" false: the value named by
    // "!=", else the last other option of the feature named.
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

    CapsDBIF& caps_;
};

// ---- what the printer must be asked for ------------------------------------------------------

// What a page-layout value must show on the page.
enum class Layout { kNone, kOrientation, kCells, kScale };

// The exact header lines a value asks for, and the layout it shows. A value the job language
// cannot carry names why instead.
struct Asked {
    std::vector<std::string> lines;
    Layout layout = Layout::kNone;
    const char* notCarried = nullptr;
};

std::string set(const std::string& variable, const std::string& value) {
    return "@PJL SET " + variable + " = " + value;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Paper keywords of the job language; the sizes without one print as CUSTOM with their size.
Asked paper(const std::string& size) {
    const std::map<std::string, std::string> keywords = {
        {"b4jis", "JISB4"},        {"b5jis", "JISB5"},   {"11x17", "LEDGER"},
        {"5.5x8.5", "HALFLETTER"}, {"8.5x13", "FOLIO"},  {"com10env", "COM10"},
        {"monarchenv", "MONARCH"}, {"dlenv", "DL"},      {"c5env", "C5"},
        {"c6env", "C6"},           {"postcard", "JPOST"}};
    if (size == "12x18")
        return {{set("PAPER", "CUSTOM"), set("APLPAGESIZE", "CUSTOM"), set("CUSTOMWIDTH", "304.8"),
                 set("CUSTOMLENGTH", "457.2")}};
    if (size.rfind("custompapersize", 0) == 0)  // the registered sizes are all 210 x 297 mm
        return {{set("PAPER", "CUSTOM"), set("APLPAGESIZE", "CUSTOM"), set("CUSTOMWIDTH", "210.0"),
                 set("CUSTOMLENGTH", "297.0")}};
    const std::string keyword = keywords.count(size) ? keywords.at(size) : upper(size);
    return {{set("PAPER", keyword), set("APLPAGESIZE", keyword)}};
}

Asked tray(const std::string& tray) {
    const std::map<std::string, std::string> keywords = {
        {"autotray", "ALL"}, {"largecapacitytray", "LCT"}, {"bypasstray", "BYPASS"}};
    return {{set("TRAY", keywords.count(tray) ? keywords.at(tray) : upper(tray))}};
}

// The media types the device names ("+custom1" ...) take the value of the option they stand on,
// plain paper, in the capability database: the job carries that.
Asked mediaType(const std::string& type) {
    if (type[0] == '+')
        return {{set("MEDIATYPE", "PLAIN")}};
    return {{set("MEDIATYPE", type == "prepunchedtab" ? "TABSTOCK" : upper(type))}};
}

Asked duplex(const std::string& binding) {
    if (binding == "off")
        return {{set("DUPLEX", "OFF")}};
    const char* edge = binding == "longedgeleftortop"    ? "LEFT"
                       : binding == "longedgerightortop" ? "RIGHT"
                                                         : "TOP";
    return {{set("DUPLEX", "ON"), set("BINDING", edge)}};
}

std::string printInfo(unsigned duplexNup) {
    char text[96];
    std::snprintf(text, sizeof text, "\"DUPLEX_NUP=%08X/SCALING=3/OTHER=00000000\"", duplexNup);
    return set("PRINTINFO", text);
}

// The model's default is two-sided on the long edge; n-up adds its group's bit.
Asked layout(const std::string& pages) {
    const std::map<std::string, unsigned> groups = {{"2pagespersheet", 0x10000},
                                                    {"4pagespersheet", 0x20000},
                                                    {"9pagespersheet", 0x100000},
                                                    {"16pagespersheet", 0x200000}};
    if (pages == "1pagepersheet")
        return {{printInfo(0x1)}, Layout::kCells};
    if (!groups.count(pages))
        return {{printInfo(0x1)}, Layout::kNone, "the job language has no six-up layout"};
    return {{printInfo(0x200 | groups.at(pages))}, Layout::kCells};
}

Asked staple(const std::string& position) {
    const std::map<std::string, std::string> keywords = {
        {"off", "OFF"},           {"topleft", "LEFTTOP"},
        {"topright", "RIGHTTOP"}, {"dualleft", "LEFT2PORT"},
        {"dualtop", "TOP2PORT"},  {"dualright", "RIGHT2PORT"},
        {"saddle", "BOOKLET"}};
    return {{set("STAPLE", keywords.at(position))}};
}

// With the 2/4-hole unit installed, except where the case installs the 2/3-hole one.
Asked punch(const std::string& holes) {
    const std::map<std::string, std::string> patterns = {
        {"2holes", "JP2"}, {"3holes", "US3"}, {"4holes", "EU4"}};
    if (holes == "off")
        return {{set("PUNCH", "OFF")}};
    return {{set("PUNCH", "ON"), set("PUNCHHOLE", patterns.at(holes))}};
}

Asked asked(const FeatureValue& v) {
    const std::string feature = utf8(v.feature), value = utf8(v.value);
    if (feature == "documentsize")
        return paper(value);
    if (feature == "orientation")
        return {{set("APLPAGELAYOUT", upper(value))}, Layout::kOrientation};
    if (feature == "standardpages_inputtray")
        return tray(value);
    if (feature == "standardpages_mediatype")
        return mediaType(value);
    if (feature == "duplex")
        return duplex(value);
    if (feature == "layout")
        return layout(value);
    if (feature == "copies")
        return {{set("QTY", value)}};
    // Collated copies are sets the printer sorts; uncollated ones are each page repeated.
    if (feature == "collate")
        return value == "on" ? Asked{{set("COPIES", "1"), set("QTY", "2")}}
                             : Asked{{set("COPIES", "2")}};
    // The graphics module scales the application's drawing itself: the printer is asked for
    // none, and the page shows the scale.
    if (feature == "applicationzoom")
        return {{printInfo(0x1)}};
    if (feature == "applicationzoomvalue")
        return {{printInfo(0x1)}, Layout::kScale};
    // The printer's memory in megabytes.
    if (feature == "memory")
        return {{set("MEMORYSIZE", value.substr(0, value.find("mb")))}};
    if (feature == "resolution")
        return {{set("RESOLUTION", value.substr(0, value.find('x')))}};
    // The sample customisation locks toner saving on and the output tray to the internal one.
    if (feature == "tonersaving")
        return {{set("ECONOMODE", "ON")}};
    if (feature == "outputtray")
        return {{set("OUTBIN", "INNER")}};
    if (feature == "staple")
        return staple(value);
    if (feature == "punch")
        return punch(value);
    if (feature == "printquality")
        return {{}, Layout::kNone, "the job language's quality modes are not the model's"};
    // The printer's header does not say the page order: the post-processor sends the pages
    // in it, which a job of one page does not show (the print path tests check it).
    if (feature == "reverseorder")
        return {};
    if (feature == "booklet")
        return {{}, Layout::kNone, "no booklet imposition is asked of the post-processor"};
    if (feature == "jobtype")
        return {{}, Layout::kNone, "stored and held jobs need their user and password data"};
    if (feature == "chapterpages")
        return {{}, Layout::kNone, "chapters need their table of chapter pages"};
    // The hook plug-in's features, and the settings its conditions read, set nothing of the
    // job language.
    for (const char* prefix : {"pwmk_", "phf_", "piw_", "pow_", "pcp_", "pdcc_"})
        if (feature.rfind(prefix, 0) == 0)
            return {{}, Layout::kNone, "the hook plug-in's settings have no job-language value"};
    if (feature == "poster")
        return {{}, Layout::kNone, "no poster imposition is asked of the post-processor"};
    ADD_FAILURE() << describe(v) << ": no rule for the feature";
    return {};
}

// What only another configuration of the printer holds: collating shows with more than one
// copy.
Settings otherwiseNeeded(const FeatureValue& v) {
    if (v.feature == L"collate")
        return {{L"copies", L"2"}};
    return {};
}

// ---- the page ------------------------------------------------------------------------------

struct InkBox {
    int64_t left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left; }
    int64_t width() const { return right - left + 1; }
    int64_t height() const { return bottom - top + 1; }
};

// The ink's bounding box, found in 8-pixel steps.
InkBox inkBox(const QivsStream::PagePicture& p) {
    constexpr int64_t kStep = 8;
    InkBox box{p.width, p.height, -1, -1};
    for (int64_t y = 0; y < p.height; y += kStep)
        for (int64_t x = 0; x < p.width; x += kStep)
            if (p.markedIn(x, y, std::min(x + kStep, p.width) - 1,
                           std::min(y + kStep, p.height) - 1) > 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + kStep - 1);
                box.bottom = std::max(box.bottom, y + kStep - 1);
            }
    return box;
}

// The cells of a portrait sheet: two pages lie one above the other, more in a square grid.
int gridOf(const std::string& pages) {
    const int n = std::atoi(pages.c_str());
    return n == 2 ? 2 : n == 4 ? 2 : n == 9 ? 3 : n == 16 ? 4 : 1;
}

// ---- the rows ------------------------------------------------------------------------------

// One row of the table: a value set through the driver's screens, or a public DEVMODE field
// an application sets, asking for the same as the feature value it stands for.
struct Row {
    std::string what;
    FeatureValue value;
    std::function<void(DEVMODEW&)> publicField;  // none: the value is set as a feature
};

void addFeatureRows(Offered& offered, std::vector<Row>& rows) {
    for (const FeatureValue& v : offered.values())
        rows.push_back({describe(v), v, nullptr});
}

template <typename Set>
void addPublic(std::vector<Row>& rows, const std::string& what, DWORD fields,
               const FeatureValue& stands, Set set) {
    rows.push_back({what, stands, [fields, set](DEVMODEW& dm) {
                        set(dm);
                        dm.dmFields |= fields;
                    }});
}

// The public fields an application sets; the values come from the options' data values and
// the ranges of the database.
void addPublicRows(Offered& offered, std::vector<Row>& rows) {
    for (short orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE})
        addPublic(rows, "dmOrientation " + std::to_string(orientation), DM_ORIENTATION,
                  {L"orientation", orientation == DMORIENT_PORTRAIT ? L"portrait" : L"landscape"},
                  [orientation](DEVMODEW& dm) { dm.dmOrientation = orientation; });
    std::vector<int> papers;
    for (const auto& [name, values] : offered.dataValuesOf(L"documentsize")) {
        const int paper = values[0];
        if (paper == DMPAPER_USER || std::count(papers.begin(), papers.end(), paper))
            continue;  // the first option of a data value is the one it stands for
        papers.push_back(paper);
        addPublic(rows, "dmPaperSize " + std::to_string(paper), DM_PAPERSIZE,
                  {L"documentsize", name},
                  [paper](DEVMODEW& dm) { dm.dmPaperSize = static_cast<short>(paper); });
    }
    for (const auto& [name, values] : offered.dataValuesOf(L"standardpages_inputtray")) {
        const int source = values[0];
        addPublic(rows, "dmDefaultSource " + std::to_string(source), DM_DEFAULTSOURCE,
                  {L"standardpages_inputtray", name},
                  [source](DEVMODEW& dm) { dm.dmDefaultSource = static_cast<short>(source); });
    }
    for (const auto& [name, values] : offered.dataValuesOf(L"resolution")) {
        const int x = values[0], y = values.size() > 1 ? values[1] : values[0];
        addPublic(rows, "dmPrintQuality " + std::to_string(x), DM_PRINTQUALITY | DM_YRESOLUTION,
                  {L"resolution", name}, [x, y](DEVMODEW& dm) {
                      dm.dmPrintQuality = static_cast<short>(x);
                      dm.dmYResolution = static_cast<short>(y);
                  });
    }
    const std::pair<short, const wchar_t*> duplexes[] = {{DMDUP_SIMPLEX, L"off"},
                                                         {DMDUP_VERTICAL, L"longedgeleftortop"},
                                                         {DMDUP_HORIZONTAL, L"shortedgetoporleft"}};
    for (const auto& [duplex, name] : duplexes)
        addPublic(rows, "dmDuplex " + std::to_string(duplex), DM_DUPLEX, {L"duplex", name},
                  [d = duplex](DEVMODEW& dm) { dm.dmDuplex = d; });
    for (int32_t copies : offered.rangeOf(L"copies"))
        addPublic(rows, "dmCopies " + std::to_string(copies), DM_COPIES,
                  {L"copies", std::to_wstring(copies)},
                  [copies](DEVMODEW& dm) { dm.dmCopies = static_cast<short>(copies); });
    for (short collate : {DMCOLLATE_FALSE, DMCOLLATE_TRUE})
        addPublic(rows, "dmCollate " + std::to_string(collate) + " of 2 copies",
                  DM_COLLATE | DM_COPIES, {L"collate", collate ? L"on" : L"off"},
                  [collate](DEVMODEW& dm) {
                      dm.dmCollate = collate;
                      dm.dmCopies = 2;
                  });
    // The driver takes an application's scale only while its own Reduce/Enlarge is on.
    for (int32_t scale : offered.rangeOf(L"applicationzoomvalue"))
        addPublic(rows, "dmScale " + std::to_string(scale) + " with applicationzoom=on", DM_SCALE,
                  {L"applicationzoomvalue", std::to_wstring(scale), {{L"applicationzoom", L"on"}}},
                  [scale](DEVMODEW& dm) { dm.dmScale = static_cast<short>(scale); });
}

// ---- the table -----------------------------------------------------------------------------

const char kText[] =
    "A one-page job of the option table, its lines long enough to run across the page from "
    "its left margin to its right one.\nA second line.\n";

class OptionFidelityPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), kPrinter))
            << GetLastError();
    }

    // The job the printer receives for the one-page document printed with the DEVMODE.
    static std::vector<uint8_t> printed(const std::vector<BYTE>& devmode, const std::string& what) {
        Document page;
        page.kind = Document::Kind::kText;
        page.content.assign(std::begin(kText), std::end(kText) - 1);
        page.name = L"fidelity";
        JobOptions options;
        options.keptDevmode = devmode;
        const PrintResult result =
            printDocument(kPrinter, options, page, true, sampleprinter::kSamplePortFile);
        EXPECT_TRUE(result.printed) << what << ": " << result.error;
        return result.stream;
    }
    static std::vector<std::string> headerOf(const std::vector<uint8_t>& job,
                                             const std::string& what) {
        const QivsStream::DecodedStream stream = QivsStream::decodeStream(job);
        EXPECT_TRUE(stream.ok()) << what << ": byte " << stream.errorOffset << ": " << stream.error;
        std::vector<std::string> lines;
        for (std::string line : stream.jobLanguage()) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

void checkLayout(const FeatureValue& v, const std::string& what, Layout layout,
                 const QivsStream::PagePicture& page, const InkBox& plain) {
    const std::string value = utf8(v.value);
    const InkBox box = inkBox(page);
    ASSERT_FALSE(box.empty()) << what << ": a blank page";
    if (layout == Layout::kOrientation && value == "portrait") {
        EXPECT_GT(box.width(), box.height()) << what << ": lines across the sheet";
        EXPECT_LT(box.bottom, page.height / 4) << what << ": at its top";
    }
    if (layout == Layout::kOrientation && value == "landscape") {
        EXPECT_GT(box.height(), box.width()) << what << ": lines along the sheet's long edge";
        EXPECT_GT(box.left, page.width * 3 / 4) << what << ": by its right edge";
    }
    if (layout == Layout::kCells) {
        const int grid = gridOf(value);
        const int columns = grid == 2 && value == "2pagespersheet" ? 1 : grid;
        EXPECT_LE(box.right, page.width / columns) << what << ": within the first cell";
        EXPECT_LE(box.bottom, page.height / grid) << what << ": within the first cell";
        EXPECT_LT(box.width() * columns, page.width) << what;
    }
    if (layout == Layout::kScale) {
        // The page's margin and its first line scale about the corner of the printable area.
        const double scale = std::atoi(value.c_str()) / 100.0;
        const auto near = [&](int64_t got, int64_t plainValue) {
            return std::abs(double(got) - plainValue * scale) <= 16 + plainValue * scale * 0.03;
        };
        EXPECT_TRUE(near(box.left, plain.left))
            << what << ": left edge " << box.left << " against " << plain.left << " unscaled";
        EXPECT_TRUE(near(box.top, plain.top))
            << what << ": top edge " << box.top << " against " << plain.top << " unscaled";
    }
}

// One table: every value the capability database offers for the job's features, and every
// public field an application sets, each printed alone over the printer's default settings.
TEST_F(OptionFidelityPathTest, EveryValueReachesThePrintersHeaderAndALayoutShowsOnThePage) {
    Settings allInstalled;
    {
        DriverScreens screens(kPrinter);
        ASSERT_TRUE(screens.isReady()) << screens.error();
        allInstalled = Offered(*screens.caps()).allInstalled();
        ASSERT_TRUE(screens.install(allInstalled)) << screens.error();
    }
    DriverScreens screens(kPrinter);
    ASSERT_TRUE(screens.isReady()) << screens.error();
    Offered offered(*screens.caps());
    std::vector<Row> rows;
    addFeatureRows(offered, rows);
    ASSERT_GT(rows.size(), 100u) << "the sample model offers far more";
    addPublicRows(offered, rows);
    const JobSummary plainJob = JobSummary::of(printed(screens.devmodeWith({}), "defaults"));
    ASSERT_TRUE(plainJob.readWhole() && plainJob.pages.size() == 1) << plainJob.error;
    const InkBox plain = inkBox(plainJob.pages[0]);

    Settings installed = allInstalled;
    std::vector<std::string> notCarried;
    for (Row row : rows) {
        FeatureValue& v = row.value;
        const Settings extra = row.publicField ? Settings{} : otherwiseNeeded(v);
        v.needs.insert(v.needs.begin(), extra.begin(), extra.end());
        const std::string& what = row.what;
        // Installable options and the printer's memory go to its device settings, the rest to
        // the job's.
        const bool deviceSetting = v.feature == L"memory";
        Settings options = allInstalled, settings;
        if (deviceSetting)
            options.push_back({v.feature, v.value});
        for (const auto& need : v.needs) {
            auto option = std::find_if(options.begin(), options.end(),
                                       [&](const auto& o) { return o.first == need.first; });
            if (option != options.end())
                option->second = need.second;
            else
                settings.push_back(need);
        }
        if (options != installed) {
            ASSERT_TRUE(screens.install(options)) << what << ": " << screens.error();
            installed = options;
        }
        if (!row.publicField && !deviceSetting)
            settings.push_back({v.feature, v.value});
        std::vector<BYTE> devmode = screens.devmodeWith(settings);
        if (devmode.empty() && (v.feature == L"tonersaving" || v.feature == L"outputtray"))
            continue;  // a value other than its lock: the driver's screens refuse it
        ASSERT_FALSE(devmode.empty()) << what << ": " << screens.error();
        if (row.publicField)
            row.publicField(*reinterpret_cast<DEVMODEW*>(devmode.data()));

        const Asked a = asked(v);
        if (a.notCarried) {
            notCarried.push_back(what + ": " + a.notCarried);
            continue;
        }
        const std::vector<uint8_t> job = printed(devmode, what);
        const std::vector<std::string> header = headerOf(job, what);
        for (const std::string& line : a.lines)
            EXPECT_NE(std::find(header.begin(), header.end(), line), header.end())
                << what << ": no line " << line;
        if (a.layout == Layout::kNone)
            continue;
        const JobSummary drawn = JobSummary::of(job);
        ASSERT_TRUE(drawn.readWhole()) << what << ": " << drawn.error;
        // At four times its size the page's text runs on to further pages: the first shows it.
        ASSERT_GE(drawn.pages.size(), 1u) << what;
        checkLayout(v, what, a.layout, drawn.pages[0], plain);
    }
    // The values the job language cannot carry yet, as a reminder in the test's output.
    for (const std::string& gap : notCarried)
        std::printf("not carried to the printer: %s\n", gap.c_str());
}

}  // namespace
}  // namespace qivsprint
