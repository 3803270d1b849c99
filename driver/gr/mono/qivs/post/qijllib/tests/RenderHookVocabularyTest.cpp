// The sample package's render hook against the job language: for every value of the sample
// model's settings that the job language reads, the hook writes the lines of the table, and
// the reader reads each line into the field it names. The values are walked from the model
// document, so an option the model gains without a row here fails.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/foundation/ProcCast.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/include/HookInterface.h"
#include "common/include/RenderHookRecords.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlcmd.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"
#include "driver/gr/mono/qivs/post/qijllib/tests/ReaderFixture.h"
#include "platform/testing/Clock.h"
#include "platform/testing/Machine.h"

namespace {

// One value of a setting and the lines the hook writes for it (after "@PJL ", job text before
// page text); also: further settings of the case, as JSON members.
struct Row {
    // The setting's name as a JSON member, and also the name of its item in the model document;
    // the two are matched on this text.
    const char* feature;
    // A value may have more than one row when the result depends on another setting, as 2holes
    // does: JP2 with one punch unit and US2 with the other.
    const char* value;
    // Compared in order and in full. An empty list is a claim too: the hook must write nothing for
    // the value.
    std::vector<const char*> lines;
    // Written without braces or a leading comma; checkRow adds the comma when the text is not
    // empty.
    const char* also = "";
};

// clang-format off
const std::vector<Row> kRows = {
    {"documentsize", "a3", {"SET PAPER = A3", "SET APLPAGESIZE = A3"}},
    {"documentsize", "a4", {"SET PAPER = A4", "SET APLPAGESIZE = A4"}},
    {"documentsize", "a5", {"SET PAPER = A5", "SET APLPAGESIZE = A5"}},
    {"documentsize", "a6", {"SET PAPER = A6", "SET APLPAGESIZE = A6"}},
    {"documentsize", "b4jis", {"SET PAPER = JISB4", "SET APLPAGESIZE = JISB4"}},
    {"documentsize", "b5jis", {"SET PAPER = JISB5", "SET APLPAGESIZE = JISB5"}},
    {"documentsize", "11x17", {"SET PAPER = LEDGER", "SET APLPAGESIZE = LEDGER"}},
    {"documentsize", "legal", {"SET PAPER = LEGAL", "SET APLPAGESIZE = LEGAL"}},
    {"documentsize", "letter", {"SET PAPER = LETTER", "SET APLPAGESIZE = LETTER"}},
    {"documentsize", "executive", {"SET PAPER = EXECUTIVE", "SET APLPAGESIZE = EXECUTIVE"}},
    {"documentsize", "5.5x8.5", {"SET PAPER = HALFLETTER", "SET APLPAGESIZE = HALFLETTER"}},
    {"documentsize", "8.5x13", {"SET PAPER = FOLIO", "SET APLPAGESIZE = FOLIO"}},
    {"documentsize", "12x18", {"SET PAPER = CUSTOM", "SET APLPAGESIZE = CUSTOM"}},
    {"documentsize", "sra3", {"SET PAPER = SRA3", "SET APLPAGESIZE = SRA3"}},
    {"documentsize", "com10env", {"SET PAPER = COM10", "SET APLPAGESIZE = COM10"}},
    {"documentsize", "monarchenv", {"SET PAPER = MONARCH", "SET APLPAGESIZE = MONARCH"}},
    {"documentsize", "dlenv", {"SET PAPER = DL", "SET APLPAGESIZE = DL"}},
    {"documentsize", "c5env", {"SET PAPER = C5", "SET APLPAGESIZE = C5"}},
    {"documentsize", "c6env", {"SET PAPER = C6", "SET APLPAGESIZE = C6"}},
    {"documentsize", "postcard", {"SET PAPER = JPOST", "SET APLPAGESIZE = JPOST"}},
    {"documentsize", "custompapersize", {"SET PAPER = CUSTOM", "SET APLPAGESIZE = CUSTOM"}},
    {"documentsize", "custompapersize1", {"SET PAPER = CUSTOM", "SET APLPAGESIZE = CUSTOM"}},
    {"documentsize", "custompapersize2", {"SET PAPER = CUSTOM", "SET APLPAGESIZE = CUSTOM"}},
    {"documentsize", "custompapersize3", {"SET PAPER = CUSTOM", "SET APLPAGESIZE = CUSTOM"}},
    {"orientation", "portrait", {"SET APLPAGELAYOUT = PORTRAIT"}},
    {"orientation", "landscape", {"SET APLPAGELAYOUT = LANDSCAPE"}},
    {"standardpages_inputtray", "autotray", {"SET TRAY = ALL"}},
    {"standardpages_inputtray", "tray1", {"SET TRAY = TRAY1"}},
    {"standardpages_inputtray", "tray2", {"SET TRAY = TRAY2"}},
    {"standardpages_inputtray", "tray3", {"SET TRAY = TRAY3"}},
    {"standardpages_inputtray", "tray4", {"SET TRAY = TRAY4"}},
    {"standardpages_inputtray", "largecapacitytray", {"SET TRAY = LCT"}},
    {"standardpages_inputtray", "bypasstray", {"SET TRAY = MULTI"}},
    {"standardpages_mediatype", "plain", {"SET MEDIATYPE = PLAIN"}},
    {"standardpages_mediatype", "recycled", {"SET MEDIATYPE = RECYCLED"}},
    {"standardpages_mediatype", "thin", {"SET MEDIATYPE = THIN"}},
    {"standardpages_mediatype", "thick", {"SET MEDIATYPE = THICK"}},
    {"standardpages_mediatype", "thick2", {"SET MEDIATYPE = THICK2"}},
    {"standardpages_mediatype", "thick3", {"SET MEDIATYPE = THICK3"}},
    {"standardpages_mediatype", "bond", {"SET MEDIATYPE = BOND"}},
    {"standardpages_mediatype", "cardstock", {"SET MEDIATYPE = CARDSTOCK"}},
    {"standardpages_mediatype", "letterhead", {"SET MEDIATYPE = LETTERHEAD"}},
    {"standardpages_mediatype", "preprinted", {"SET MEDIATYPE = PREPRINTED"}},
    {"standardpages_mediatype", "prepunchedtab", {"SET MEDIATYPE = TABSTOCK"}},
    {"standardpages_mediatype", "color", {"SET MEDIATYPE = COLOR"}},
    {"standardpages_mediatype", "labels", {"SET MEDIATYPE = LABELS"}},
    {"standardpages_mediatype", "transparency", {"SET MEDIATYPE = TRANSPARENCY"}},
    {"standardpages_mediatype", "envelope", {"SET MEDIATYPE = ENVELOPE"}},
    {"standardpages_mediatype", "+custom1", {"SET MEDIATYPE = CUSTOM1"}},
    {"standardpages_mediatype", "+custom2", {"SET MEDIATYPE = CUSTOM2"}},
    {"standardpages_mediatype", "+custom3", {"SET MEDIATYPE = CUSTOM3"}},
    {"standardpages_mediatype", "+custom4", {"SET MEDIATYPE = CUSTOM4"}},
    {"standardpages_mediatype", "+custom5", {"SET MEDIATYPE = CUSTOM5"}},
    {"standardpages_mediatype", "+custom6", {"SET MEDIATYPE = CUSTOM6"}},
    {"standardpages_mediatype", "+custom7", {"SET MEDIATYPE = CUSTOM7"}},
    {"standardpages_mediatype", "+custom8", {"SET MEDIATYPE = CUSTOM8"}},
    {"duplex", "off", {"SET DUPLEX = OFF"}},
    {"duplex", "longedgeleftortop", {"SET DUPLEX = ON", "SET BINDING = LEFT"}},
    {"duplex", "longedgerightortop", {"SET DUPLEX = ON", "SET BINDING = RIGHT"}},
    {"duplex", "shortedgetoporleft", {"SET DUPLEX = ON", "SET BINDING = TOP"}},
    {"duplex", "shortedgetoporright", {"SET DUPLEX = ON", "SET BINDING = TOP"}},
    {"copies", "1", {"SET COPIES = 1"}},
    {"copies", "37", {"SET COPIES = 37"}},
    {"copies", "999", {"SET COPIES = 999"}},
    {"collate", "off", {"SET COLLATE = OFF"}},
    {"collate", "on", {"SET COLLATE = SORT"}},
    {"resolution", "600x600dpi", {"SET DSTRESOLUTIONW = 600", "SET DSTRESOLUTIONH = 600"}},
    {"resolution", "1200x1200dpi", {"SET DSTRESOLUTIONW = 1200", "SET DSTRESOLUTIONH = 1200"}},
    {"staple", "off", {"SET STAPLE = OFF"}},
    {"staple", "topleft", {"SET STAPLE = LEFTTOP"}},
    {"staple", "topright", {"SET STAPLE = RIGHTTOP"}},
    {"staple", "dualleft", {"SET STAPLE = LEFT2"}},
    {"staple", "dualtop", {"SET STAPLE = TOP2"}},
    {"staple", "dualright", {"SET STAPLE = RIGHT2"}},
    {"punch", "off", {"SET PUNCH = OFF"}},
    {"punch", "2holes", {"SET PUNCH = ON", "SET PUNCHHOLE = JP2"},
     "\"option_punchunit\":\"punch2_4\""},
    {"punch", "2holes", {"SET PUNCH = ON", "SET PUNCHHOLE = US2"},
     "\"option_punchunit\":\"punch2_3\""},
    {"punch", "3holes", {"SET PUNCH = ON", "SET PUNCHHOLE = US3"},
     "\"option_punchunit\":\"punch2_3\""},
    {"punch", "4holes", {"SET PUNCH = ON", "SET PUNCHHOLE = EU4"},
     "\"option_punchunit\":\"punch2_4\""},
    {"outputtray", "internaltray", {"SET OUTBIN = INNER"}},
    {"outputtray", "finishershifttray", {"SET OUTBIN = FINISHERSHIFT"}},
    {"outputtray", "finisherprooftray", {"SET OUTBIN = FINISHERPROOF"}},
    {"layout", "1pagepersheet", {"SET NUP = OFF"}},
    {"layout", "2pagespersheet", {"SET NUP = 2IN1P1"}},
    {"layout", "4pagespersheet", {"SET NUP = 4IN1P1"}},
    {"layout", "6pagespersheet", {}},  // the job language has no six-up layout
    {"layout", "9pagespersheet", {"SET NUP = 9IN1P1"}},
    {"layout", "16pagespersheet", {"SET NUP = 16IN1P1"}},
    {"tonersaving", "off", {"SET ECONOMODE = OFF"}},
    {"tonersaving", "on", {"SET ECONOMODE = ON"}},
    {"usercode", "4711", {"SET USERCODE = \"4711\""}},
    {"usercode", "12345678", {"SET USERCODE = \"12345678\""}},
    {"jobcode", "PRJ-7", {"COMMENT JOBCODE = \"PRJ-7\""}},
    {"jobname", "Quarterly report", {"SET JOBNAME = \"Quarterly report\""}},
};
// clang-format on

// Settings the job controller adds beside the model's.
const std::set<std::string> kControllerSettings = {"jobname"};

// ---- the model document ----------------------------------------------------------------------

struct ModelItem {
    // The type decides how strictly the rows are compared with the values: both ways for a
    // pickone, the two ends for a range, not at all for a string.
    std::string name, type;
    std::vector<std::string> values;  // a pickone's options; a range's least and greatest
};

// A missing attribute and an empty one both give an empty string.
std::string attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    // xmlGetProp returns a copy that the caller owns. The string has taken its bytes by now, so
    // the copy can go.
    xmlFree(value);
    return text;
}

bool named(xmlNode* node, const char* name) {
    // The type is tested first because libxml2 also lists text and comment nodes among the
    // children, such as the white space between elements.
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Pickone children add one option each, in document order, while a range replaces the list with
// its two ends. A range from 1 to 999 thus gives the values 1 and 999.
ModelItem itemOf(xmlNode* item) {
    ModelItem out{attribute(item, "name"), attribute(item, "type"), {}};
    for (xmlNode* c = item->children; c; c = c->next) {
        if (named(c, "pickone"))
            out.values.push_back(attribute(c, "name"));
        if (named(c, "range"))
            out.values = {attribute(c, "min"), attribute(c, "max")};
    }
    return out;
}

// Reads the items that stand directly below a model element, itself directly below the root. A
// document that does not parse gives an empty list, and the main test then fails because its
// features are missing from the model.
std::vector<ModelItem> sampleModelItems() {
    const std::string text = testsupport::readTestdata("sample/models/qivs4536.psd");
    // The owner frees the tree when the function returns. That is fine for the items, which hold
    // copies of the attribute texts and no pointers into the tree.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "qivs4536.psd", nullptr,
                      XML_PARSE_NONET),
        &xmlFreeDoc);
    std::vector<ModelItem> items;
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    for (xmlNode* model = root ? root->children : nullptr; model; model = model->next)
        for (xmlNode* item = named(model, "model") ? model->children : nullptr; item;
             item = item->next)
            if (named(item, "item"))
                items.push_back(itemOf(item));
    return items;
}

// ---- the hook ----------------------------------------------------------------------------------

std::string g_written;

// The writer takes a plain function pointer, so the text collects in a global. It appends, which
// lets the hook deliver its text in several calls, and goes by the length rather than a
// terminating zero.
BOOL keepText(void*, const char* text, ULONG length) {
    g_written.append(text, length);
    return TRUE;
}

// The module as the hook loader binds it: its exports and its render event.
class RenderHook {
  public:
    // Leaves hook_ or event_ null when a step fails and reports nothing itself, so callers must
    // check ready() before text().
    RenderHook() {
        std::wstring path = L"Z:";
        // The build gives a host path with forward slashes, and the loader is handed a drive path:
        // /out/hook becomes Z:\\out\\hook. Bytes are widened one by one, which suits a path in
        // plain ASCII.
        for (char c : std::string(QIVS_RENDERHOOK_MODULE))
            path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
        module_ = LoadLibraryW(path.c_str());
        if (!module_)
            return;
        auto activate = procCast<ActivateHookProc>(GetProcAddress(module_, "ActivateHook"));
        auto list =
            procCast<GetEventHookFuncListProc>(GetProcAddress(module_, "GetEventHookFuncList"));
        // Fetched before the hook is activated, so that no hook is created that the destructor
        // could not release.
        inactivate_ = procCast<InActivateHookProc>(GetProcAddress(module_, "InActivateHook"));
        EventHookFuncList table{};
        // The event list is asked for ahead of activation, and a result other than 1 stops here
        // with the hook still null.
        if (!activate || !list || !inactivate_ || list(0, &table) != 1)
            return;
        hook_ = activate(nullptr, nullptr, nullptr, nullptr, L"renderhook", L"en-US", nullptr);
        // The table holds untyped function pointers, and the event id is what tells their
        // signature. The cast is therefore made only for the render event's entry.
        for (int32_t i = 0; i < table.count; ++i)
            if (table.entries[i].eventId == kHookRenderEvent)
                event_ = reinterpret_cast<HookEvent202>(table.entries[i].function);
    }
    // The hook goes before the module, because inactivate_ points into the module's code. A
    // non-null hook_ implies a non-null inactivate_, as the constructor returns early otherwise.
    ~RenderHook() {
        if (hook_)
            inactivate_(hook_);
        if (module_)
            FreeLibrary(module_);
    }
    // The two can differ: a hook may be activated while its table has no render event.
    bool ready() const { return hook_ && event_; }

    // The text the hook writes for the event and the settings text.
    std::string text(const wchar_t* name, const std::string& settings) {
        // The event borrows the settings text for the call, so the string must outlive it; the
        // caller's argument does.
        RenderEvent_S event{nullptr, nullptr, nullptr, nullptr, settings.c_str()};
        RenderTextWriter_S writer{&keepText};
        int32_t status = kHookStatusNotDone;
        // The buffer is shared by all calls and would otherwise still hold the text of the one
        // before.
        g_written.clear();
        // The result is judged by the text written. The status is passed because the event takes
        // one, and it is not examined.
        event_(hook_, name, &event, nullptr, &writer, nullptr, &status);
        return g_written;
    }

  private:
    // Hand this object on by reference, as checkRow does: a copy would hold the same handles and
    // its destructor would release them a second time.
    HMODULE module_ = nullptr;
    HookHandle hook_ = nullptr;
    InActivateHookProc inactivate_ = nullptr;
    HookEvent202 event_ = nullptr;
};

// ---- lines ---------------------------------------------------------------------------------

std::vector<std::string> linesOf(const std::string& text) {
    // Returns the lines without their CR LF, in order. Empty text gives no lines, and an empty
    // line between two line ends stays as an empty string.
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        // Without a further CR LF the count is so large that substr takes the rest of the text, so
        // an unfinished last line is returned as well.
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// "@PJL SET NAME = value": the command, the name and the value.
struct Line {
    std::string command, variable, value;
};

// For "@PJL SET COPIES = 3" the command starts at 5, the variable at 9, and the " = " stands at
// 15, which gives SET, COPIES and 3. A COMMENT line is split the same way, with its first word
// after the command as the variable.
Line parts(const std::string& line) {
    const size_t command = line.find(' ') + 1;
    const size_t variable = line.find(' ', command) + 1;
    const size_t equals = line.find(" = ", variable);
    // A blank that is not found gives npos, and npos + 1 wraps to 0, so 0 marks the missing part
    // here. Such a line comes back with all three fields empty.
    if (command == 0 || variable == 0 || equals == std::string::npos)
        return {};
    return {line.substr(command, variable - 1 - command), line.substr(variable, equals - variable),
            line.substr(equals + 3)};
}

std::string unquoted(const std::string& value) {
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    return value.size() >= 2 && value.front() == '"' && value.back() == '"'
               ? value.substr(1, value.size() - 2)
               : value;
}

class RenderHookVocabulary : public ReaderFixture {
  protected:
    // A parser carries state from text to text: just the first job text reaches its job record,
    // and job captions lock those of the pages. Every row therefore needs a new one. The old
    // parser is ended first; TearDown ends the last.
    void freshReader() {
        PJL_ParseEnd(parser);
        parser = PJL_ParseStart(nullptr);
        global = {};
        data = {};
        page = {};
    }

    // The job selection without the lines of the variables the hook wrote itself, so that
    // each of those is read from the hook's line alone.
    static std::string selectionBeside(const std::vector<std::string>& written) {
        std::string selection;
        // The loop stops at the last line feed, so the selection text has to end with one or its
        // last line would be lost.
        for (size_t at = 0, end; (end = kSelection.find('\n', at)) != std::string::npos;
             at = end + 1) {
            const std::string line = kSelection.substr(at, end - at);
            const std::string variable = parts(line).variable;
            // For the 1200x1200dpi row this drops the two DSTRESOLUTION lines with 600. If the
            // hook's lines were then not read, the selection would lack its resolution rather than
            // quietly pass on the old one.
            if (std::none_of(written.begin(), written.end(),
                             [&](const std::string& w) { return parts(w).variable == variable; }))
                selection += line + "\n";
        }
        return selection;
    }

    // The field a variable lands in, as text; empty with a failure for a variable not known
    // here.
    std::string stored(const Line& line) {
        // A COMMENT line has no field of its own. It is held as pass-through text in the job
        // record, so the record is flushed into a storage and the text compared.
        if (line.command == "COMMENT") {
            VSTOR* out = text("");
            flushPassThroughQijl(&global, out);
            return contents(out);
        }
        const PJLJOBSELECTION& s = parser->selection;
        // The fields are taken from the parser's own records, not from the copies the reads hand
        // out to the fixture.
        const GLOBALQIJL& g = parser->global;
        // A variable that a new row brings in needs an entry here or among the texts below. The
        // fields have different widths, so they are widened to LONG and compared as decimal text.
        const std::map<std::string, LONG> numbers = {
            {"PAPER", s.PAPER},
            {"TRAY", s.TRAY},
            {"MEDIATYPE", s.MEDIATYPE},
            {"DSTRESOLUTIONW", s.DSTRESOLUTIONW},
            {"DSTRESOLUTIONH", s.DSTRESOLUTIONH},
            {"COPIES", static_cast<LONG>(g.COPIES)},
            {"COLLATE", g.COLLATE},
            {"BINDING", g.BINDING},
            {"STAPLE", g.STAPLE},
            {"PUNCH", g.PUNCH},
            {"PUNCHHOLE", g.PUNCHHOLE},
            {"DUPLEX", parser->data.DUPLEX},
            {"OUTBIN", parser->data.OUTBIN},
            {"NUP", parser->data.NUPPARAM.NUP},
            {"ECONOMODE", parser->data.ECONOMODE},
            {"APLPAGESIZE", parser->page.APLPAGESIZE},
            {"APLPAGELAYOUT", parser->page.APLPAGELAYOUT},
        };
        const std::map<std::string, std::string> texts = {{"JOBNAME", g.JOBNAME},
                                                          {"USERCODE", g.USERCODE}};
        if (numbers.count(line.variable))
            return std::to_string(numbers.at(line.variable));
        if (texts.count(line.variable))
            return texts.at(line.variable);
        // Adds a failure without ending the test, so the remaining lines are still checked.
        ADD_FAILURE() << "no field known for " << line.variable;
        return {};
    }

    // What the field must hold after the line: its keyword's code, its number or its text.
    static std::string wanted(const Line& line, const std::string& whole) {
        // linesOf has removed the line end that the flush writes, so it is put back here.
        if (line.command == "COMMENT")
            return whole + "\r\n";
        // The code comes from the reader's own keyword table, so the rows need to name keywords
        // and no numbers. What is tested is that the code ends up in the expected field.
        const PJLVARIABLE* row = PJL_FindVariable(line.variable.c_str());
        ULONG_PTR code = 0;
        // The text for an unmatched keyword can equal no decimal number, so the comparison in
        // checkRow fails and shows the reason.
        if (row && row->keywords)
            return pjlMatchKeyword(row->keywords, line.value.c_str(), &code) ? std::to_string(code)
                                                                             : "(no keyword)";
        return unquoted(line.value);
    }

    // Checks one row in two stages: the hook's lines against the row, then the same texts through
    // a new reader, with each stored field against its line. The stages need their order, since
    // the second one presumes the right lines.
    void checkRow(RenderHook& hook, const Row& row) {
        // The punch row with a unit gives { "punch":"2holes", "option_punchunit":"punch2_4" }.
        // Names and values go in as they are, so a row's value must need no JSON escaping.
        const std::string settings = std::string("{ \"") + row.feature + "\":\"" + row.value +
                                     "\"" + (*row.also ? ", " : "") + row.also + " }";
        SCOPED_TRACE(settings);
        const std::string jobText = hook.text(kRenderEventStartJob, settings);
        const std::string pageText = hook.text(kRenderEventStartPage, settings);
        std::vector<std::string> written = linesOf(jobText), expected;
        for (const std::string& line : linesOf(pageText)) {
            const PJLVARIABLE* variable = PJL_FindVariable(parts(line).variable.c_str());
            // A line in the page text must belong to a variable with the page bit in its mask.
            // COPIES, for one, is a job variable and would be out of place there.
            EXPECT_TRUE(variable && (variable->passMask & PJL_PASS_PAGE)) << "page text: " << line;
            written.push_back(line);
        }
        for (const char* line : row.lines)
            expected.push_back(std::string("@PJL ") + line);
        // A failed ASSERT leaves this function but not the test, so the caller goes on with the
        // next row.
        ASSERT_EQ(written, expected);

        freshReader();
        // The log file grows across rows. Remembering its length lets the later checks look at
        // this row's messages alone.
        const size_t logged = log().size();
        // readBareJob is used because readJob would put the complete selection in front, including
        // the variables that the hook is meant to supply.
        ASSERT_EQ(readBareJob(selectionBeside(written) + jobText), 0) << log().substr(logged);
        ASSERT_EQ(readPage(pageText), 0) << log().substr(logged);
        const std::string complaints = log().substr(logged);
        // The reads return 0 even when a value is rejected, so the log has to be searched as well.
        // The words searched for are the part of the message that holds for any variable and
        // value.
        EXPECT_EQ(complaints.find("PJL value"), std::string::npos) << complaints;
        EXPECT_EQ(complaints.find("PJL format error"), std::string::npos) << complaints;
        for (const std::string& whole : written) {
            const Line line = parts(whole);
            if (line.command == "SET") {
                const PJLVARIABLE* variable = PJL_FindVariable(line.variable.c_str());
                // The names must agree letter for letter, beyond the lookup having found a row.
                // The assertion also comes before stored(), which expects a known variable.
                ASSERT_TRUE(variable && line.variable == variable->name) << whole;
            }
            EXPECT_EQ(stored(line), wanted(line, whole)) << whole;
        }
    }
};

TEST_F(RenderHookVocabulary, EveryValueOfTheSampleModelIsReadIntoTheFieldItNames) {
    // Rows are merged by setting, so the two rows for 2holes count as one value here.
    std::map<std::string, std::set<std::string>> rows;
    for (const Row& row : kRows)
        rows[row.feature].insert(row.value);
    std::set<std::string> inModel;
    for (const ModelItem& item : sampleModelItems()) {
        // Settings of the model that have no row at all are passed over; the completeness check
        // covers the values of those that do.
        if (!rows.count(item.name))
            continue;
        inModel.insert(item.name);
        if (item.type == "string")
            continue;  // any text: the rows' values stand for it
        // For a range the values are its two ends, so the rows must include the least and the
        // greatest, as copies does with 1 and 999.
        for (const std::string& value : item.values)
            EXPECT_TRUE(rows[item.name].count(value)) << item.name << "=" << value << " has no row";
        // A range also allows values between its ends, such as 37 copies, so the reverse check
        // applies to options alone.
        if (item.type != "pickone")
            continue;
        for (const std::string& value : rows[item.name])
            EXPECT_NE(std::find(item.values.begin(), item.values.end(), value), item.values.end())
                << item.name << "=" << value << " is no option of the model";
    }
    // The opposite direction: a row whose setting the model has lost or renamed fails here. It
    // would otherwise go unnoticed, because the loop above starts from the model.
    for (const auto& [feature, values] : rows)
        EXPECT_TRUE(inModel.count(feature) || kControllerSettings.count(feature))
            << feature << " is no setting of the model";

    // One hook serves all the rows, while checkRow renews the reader for each. Text left over from
    // an earlier row would show up as an unexpected line.
    RenderHook hook;
    ASSERT_TRUE(hook.ready()) << QIVS_RENDERHOOK_MODULE;
    for (const Row& row : kRows)
        checkRow(hook, row);
}

// The page geometry the graphics module adds for an A4 page at 600 dpi with 4 mm margins, in
// the page's orientation.
std::string withGeometry(const std::string& members, bool landscape = false) {
    // Each array holds the size in dots, the size in tenths of a millimetre, the printable size
    // and the offset. The printable size is the size less the offset on both sides: 4960 - 2 * 95
    // = 4770 and 7016 - 2 * 95 = 6826.
    const std::string across[] = {"4960", "2100", "4770", "95"};
    const std::string down[] = {"7016", "2970", "6826", "95"};
    // Landscape swaps the two arrays as a whole, so size, printable size and offset stay
    // consistent for each direction.
    const std::string* w = landscape ? down : across;
    const std::string* l = landscape ? across : down;
    return "{ " + members + ", \"paperwidthdot\":\"" + w[0] + "\", \"paperlengthdot\":\"" + l[0] +
           "\", \"paperwidthmm10\":\"" + w[1] + "\", \"paperlengthmm10\":\"" + l[1] +
           "\", \"printablewidthdot\":\"" + w[2] + "\", \"printablelengthdot\":\"" + l[2] +
           "\", \"printoffsetxdot\":\"" + w[3] + "\", \"printoffsetydot\":\"" + l[3] +
           "\", \"deviceresolution\":\"600\" }";
}

// With the geometry the hook's texts alone pass the reader's checks: the paper as fed is A4
// portrait whatever the page's orientation; the source page is the page as drawn.
TEST_F(RenderHookVocabulary, TheGraphicsModulesGeometryMakesACompleteJobSelection) {
    RenderHook hook;
    ASSERT_TRUE(hook.ready()) << QIVS_RENDERHOOK_MODULE;
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        const std::string settings = withGeometry(
            std::string("\"documentsize\":\"a4\", \"standardpages_inputtray\":\"tray1\","
                        " \"standardpages_mediatype\":\"plain\","
                        " \"resolution\":\"600x600dpi\", \"orientation\":\"") +
                (landscape ? "landscape" : "portrait") + "\"",
            landscape);
        freshReader();
        const size_t logged = log().size();
        // Read without the fixture's selection, so that a variable the hook leaves out makes the
        // read fail.
        ASSERT_EQ(readBareJob(hook.text(kRenderEventStartJob, settings)), 0)
            << log().substr(logged);
        // Called directly because readPage would put the fixture's source page in front and hide
        // missing lines.
        ASSERT_EQ(PJL_ReadPageIQIJL(parser, text(hook.text(kRenderEventStartPage, settings)),
                                    text(""), &page),
                  0)
            << log().substr(logged);
        const PJLJOBSELECTION& sel = parser->selection;
        // For landscape the settings give a paper width of 7016 and a length of 4960, so these
        // expectations hold just when the hook turns the paper back to portrait.
        EXPECT_EQ(sel.DSTPAPERWIDTHDOT, 4960);
        EXPECT_EQ(sel.DSTPAPERLENGTHDOT, 7016);
        EXPECT_EQ(sel.DSTPAPERPRNWIDTHDOT, 4770);
        EXPECT_EQ(sel.DSTPAPERRESOLUTIONH, 600);
        EXPECT_EQ(std::string(parser->global.ICDCVER), "02.00");
        // The page lines keep the orientation of the settings, in contrast to the job's paper
        // above.
        EXPECT_EQ(parser->page.SRCPAPERWIDTHDOT, landscape ? 7016 : 4960);
        EXPECT_EQ(parser->page.SRCPAPERLENGTHDOT, landscape ? 4960 : 7016);
        EXPECT_EQ(parser->page.SRCRESOLUTIONW, 600);
    }
}

TEST_F(RenderHookVocabulary, APartialGeometryWritesNoSelection) {
    RenderHook hook;
    ASSERT_TRUE(hook.ready()) << QIVS_RENDERHOOK_MODULE;
    std::string settings = withGeometry("\"documentsize\":\"a4\"");
    // Spoils the resolution, one of the nine geometry members, and leaves the others valid. The
    // quotes in the search make it match the whole value.
    settings.replace(settings.find("\"600\""), 5, "\"6x0\"");
    // One unreadable member drops all the geometry lines, including those whose own values are
    // good; the paper size does not depend on them and stays.
    EXPECT_EQ(hook.text(kRenderEventStartJob, settings), "@PJL SET PAPER = A4\r\n");
    EXPECT_EQ(hook.text(kRenderEventStartPage, settings), "@PJL SET APLPAGESIZE = A4\r\n");
}

}  // namespace

// ---- the hook plug-in's additions ------------------------------------------------------------

// The settings of one addition, and the lines the hook writes for them (after "@PJL ").
struct AdditionCase {
    const char* name;
    // JSON members without the braces, which readLines adds. Where a name occurs twice, the cases
    // count on the later member winning.
    std::string settings;
    // An empty list means that the hook must leave the addition out altogether, not write a part
    // of it.
    std::vector<std::string> lines;
};

// The full set of text watermark members. Cases change one setting by appending it again, as in
// the one that adds "pwmk_print":"off" at the end and expects no lines.
const char kWatermarkOn[] =
    "\"pwmk_print\":\"on\", \"pwmk_text\":\"DRAFT\", \"pwmk_renderfont\":\"Arial\", "
    "\"pwmk_renderfontstyle\":\"bold\", \"pwmk_fontsize\":\"60\", \"pwmk_density\":\"40\", "
    "\"pwmk_angle\":\"-30\", \"pwmk_color\":\"lightblue\", \"pwmk_textstyle\":\"circle\", "
    "\"pwmk_position\":\"bottomright\", \"pwmk_opaque\":\"on\", \"pwmk_perlogicalpage\":\"on\", "
    "\"pwmk_firstpageonly\":\"off\", \"pwmk_repeat\":\"off\"";

// Both arguments are lists in which every entry ends with a bar: "WMKFONTPOINT = 72|" becomes "SET
// WMKFONTPOINT = 72". Text after the last bar is ignored, so a missing final bar would lose an
// entry. The text and font lines are fixed and come first.
std::vector<std::string> watermarkLines(const std::string& middle, const std::string& tail) {
    std::vector<std::string> lines = {"SET WATERMARK = ON", "SET WMKKIND = TEXT",
                                      "SET WMKCHAR = \"DRAFT\"", "SET WMKFONTNAME = \"Arial\""};
    for (size_t at = 0, end; (end = middle.find('|', at)) != std::string::npos; at = end + 1)
        lines.push_back("SET " + middle.substr(at, end - at));
    for (size_t at = 0, end; (end = tail.find('|', at)) != std::string::npos; at = end + 1)
        lines.push_back("SET " + tail.substr(at, end - at));
    return lines;
}

// These are the values that kWatermarkOn leads to, with the colour name lightblue resolved to 0,
// 191 and 255. A change to its style members has to be repeated here.
const std::string kFullStyle =
    "WMKFONTSTYLE = BOLD|WMKFONTPOINT = 60|WMKTHICKNESS = 40|WMKANGLE = -30|"
    "WMKFONTCOLORRED = 0|WMKFONTCOLORGREEN = 191|WMKFONTCOLORBLUE = 255|WMKEFFECT = CIRCLE|";

// The settings in kCopyGuardOn give the font, its style and the pattern file. The text COPY, the
// size 48, the angle 45, the tiling and the two patterns come from the hook itself.
const std::vector<std::string> kCopyGuardLines = {
    "SET WATERMARK = ON",
    "SET WMKKIND = TEXT",
    "SET WMKCHAR = \"COPY\"",
    "SET WMKFONTNAME = \"Arial\"",
    "SET WMKFONTSTYLE = ITALICBOLD",
    "SET WMKFONTPOINT = 48",
    "SET WMKANGLE = 45",
    "SET WMKPOSITION = TILE",
    "SET WMKFONTPATTERN = UPPERPATTERN_NORMAL",
    "SET WMKBACKGROUND = LOWERPATTERN_NORMAL",
    "SET IJDEPENDSFILENAME = \"C:\\cells.json\"",
};

// The path is escaped twice, once for C++ and once for JSON, so the hook sees a single backslash
// after the drive.
const char kCopyGuardOn[] =
    "\"pdcc_print\":\"on\", \"pdcc_copyguard_renderfont\":\"Arial\", "
    "\"pdcc_copyguard_renderfontstyle\":\"bolditalic\", "
    "\"pdcc_pattern_filepath\":\"C:\\\\cells.json\"";

// Caption 1 is the date and caption 2 the page number. The codes, such as %d or %P, pass through
// the hook unresolved, so they are expected as written.
std::vector<std::string> captionLines(int n, const std::string& codes, const char* position) {
    const std::string i = std::to_string(n);
    std::vector<std::string> lines = {"SET CAPTION" + i + " = ON",
                                      "SET CAPCHAR" + i + " = \"" + codes + "\"",
                                      "SET CAPPOSITION" + i + " = " + position,
                                      "SET CAPFONTNAME" + i + " = \"Arial\"",
                                      "SET CAPFONTPOINT" + i + " = 10",
                                      "SET CAPFONTSTYLE" + i + " = NORMAL",
                                      "SET CAPFONTTHICKNESS" + i + " = 255"};
    // The date caption alone brings the DATE and TIME lines. Their values are the moment
    // HookPluginAdditions::SetUp fixes, with zeros in front of single digits; change both places
    // together.
    if (n == 1) {
        lines.push_back("SET DATE = \"2026/03/07\"");
        lines.push_back("SET TIME = \"09:05:02\"");
    }
    return lines;
}

std::vector<AdditionCase> additionCases() {
    // The prefix ends with a comma and a blank, so each case must append at least one more member.
    const std::string date = "\"phf_dateandtime_print\":\"on\", \"phf_renderfont\":\"Arial\", ";
    const std::string page = "\"phf_pagenumber_print\":\"on\", \"phf_renderfont\":\"Arial\", ";
    // An addition that cannot be written whole gives no lines: an empty text or file name, a text
    // outside the code page, a font name of 260 characters. Empty sizes instead fall back, to 72
    // points and a density of 50. With repeat on, the position becomes TILE even though topleft is
    // set. Copy guard and watermark share one record, and the copy guard wins.
    return {
        {"text watermark", kWatermarkOn,
         watermarkLines(kFullStyle,
                        "WMKPOSITION = RIGHTBOTTOM|WMKALG = STAMP|WMKORDER = PAGE|"
                        "WMKPAGE = ALL|")},
        {"watermark off", std::string(kWatermarkOn) + ", \"pwmk_print\":\"off\"", {}},
        {"empty text", std::string(kWatermarkOn) + ", \"pwmk_text\":\"\"", {}},
        {"defaults for empty size and density",
         "\"pwmk_print\":\"on\", \"pwmk_text\":\"DRAFT\", \"pwmk_renderfont\":\"Arial\", "
         "\"pwmk_fontsize\":\"\", \"pwmk_density\":\"\", \"pwmk_opaque\":\"off\", "
         "\"pwmk_repeat\":\"on\", \"pwmk_position\":\"topleft\", \"pwmk_firstpageonly\":\"on\", "
         "\"pwmk_renderfontstyle\":\"bolditalic\"",
         watermarkLines("WMKFONTSTYLE = ITALICBOLD|WMKFONTPOINT = 72|WMKTHICKNESS = 50|",
                        "WMKPOSITION = TILE|WMKALG = TRANSPARENT|WMKORDER = PAPER|"
                        "WMKPAGE = VALUE|WMKPAGESTART = 1|WMKPAGEEND = 1|")},
        {"text outside the code page",
         std::string(kWatermarkOn) + ", \"pwmk_text\":\"\xe6\x97\xa5\xe6\x9c\xac\"",
         {}},
        {"text in the code page, quotes made spaces",
         "\"pwmk_print\":\"on\", \"pwmk_text\":\"\xc3\xa9t\xc3\xa9 \\\"1\\\"\"",
         {"SET WATERMARK = ON", "SET WMKKIND = TEXT", "SET WMKCHAR = \"\xe9t\xe9  1 \"",
          "SET WMKFONTPOINT = 72", "SET WMKTHICKNESS = 50", "SET WMKORDER = PAPER",
          "SET WMKPAGE = ALL"}},
        {"font name too long for its field",
         std::string(kWatermarkOn) + ", \"pwmk_renderfont\":\"" + std::string(260, 'F') + "\"",
         {}},
        {"image watermark",
         "\"piw_print\":\"on\", \"piw_filepath\":\"C:\\\\logo.bmp\", \"piw_size\":\"\", "
         "\"piw_position\":\"topcenter\", \"piw_opaque\":\"off\", \"piw_firstpageonly\":\"on\"",
         {"SET WATERMARK = ON", "SET WMKKIND = IMAGE", "SET WMKIMAGE = \"C:\\logo.bmp\"",
          "SET WMKIMAGESIZE = 100", "SET WMKPOSITION = CENTERTOP", "SET WMKALG = TRANSPARENT",
          "SET WMKORDER = PAPER", "SET WMKPAGE = VALUE", "SET WMKPAGESTART = 1",
          "SET WMKPAGEEND = 1"}},
        {"image without a file", "\"piw_print\":\"on\", \"piw_filepath\":\"\"", {}},
        {"copy guard", kCopyGuardOn, kCopyGuardLines},
        {"the copy guard takes the watermark record",
         std::string(kCopyGuardOn) + ", " + kWatermarkOn, kCopyGuardLines},
        {"date", date + "\"phf_dateandtime_format\":\"ddmmyyyy_dot\"",
         captionLines(1, "%d.%m.%Y", "UPPERRIGHT")},
        {"date and time", date + "\"phf_dateandtime_format\":\"mmddyyyy_slash_hhmm_colon\"",
         captionLines(1, "%m/%d/%Y %H:%M", "UPPERRIGHT")},
        {"Japanese date outside the code page",
         date + "\"phf_dateandtime_format\":\"yyyymmdd_jpn\"",
         {}},
        {"page number", page + "\"phf_pagenumber_format\":\"p_dot\"",
         captionLines(2, "P.%P", "LOWERCENTER")},
        {"hyphens", page + "\"phf_pagenumber_format\":\"hyphen\"",
         captionLines(2, "- %P -", "LOWERCENTER")},
        {"no page number", page + "\"phf_pagenumber_format\":\"none\"", {}},
        {"captions off",
         "\"phf_dateandtime_print\":\"off\", \"phf_dateandtime_format\":\"yyyymmdd_dot\", "
         "\"phf_pagenumber_print\":\"off\", \"phf_pagenumber_format\":\"p_only\"",
         {}},
    };
}

class HookPluginAdditions : public RenderHookVocabulary {
  protected:
    void SetUp() override {
        // The fixture's own set-up comes first, as it starts the parser; TearDown runs in the
        // reverse order.
        RenderHookVocabulary::SetUp();
        // Cleared first, so that the fields not set below, the milliseconds and the day of the
        // week, are zero.
        SYSTEMTIME now{};
        now.wYear = 2026;
        now.wMonth = 3;
        now.wDay = 7;
        now.wHour = 9;
        now.wMinute = 5;
        now.wSecond = 2;
        // The hook writes the current date and time into the job, so the clock has to stand still
        // for the expected lines to match.
        platform::clock::fix(now);
    }
    void TearDown() override {
        platform::clock::release();
        // The setting outlives a test, so it is cleared for the whole class, including the tests
        // that leave it alone.
        platform::clearMachineSetting(L"AnsiCodePage");
        RenderHookVocabulary::TearDown();
    }

    // The hook's job text for the settings, read after the job selection: every line read
    // without a complaint.
    std::vector<std::string> readLines(RenderHook& hook, const std::string& settings) {
        const std::string written = hook.text(kRenderEventStartJob, "{ " + settings + " }");
        freshReader();
        const size_t logged = log().size();
        // readJob adds the selection, as the settings of these cases name no paper. EXPECT is used
        // throughout because a fatal assertion cannot stand in a function that returns a value.
        EXPECT_EQ(readJob(written), 0) << log().substr(logged);
        const std::string complaints = log().substr(logged);
        EXPECT_EQ(complaints.find("PJL value"), std::string::npos) << complaints;
        EXPECT_EQ(complaints.find("PJL format error"), std::string::npos) << complaints;
        // Stricter than checkRow: a message about an unknown name fails the case too. The message
        // for a bad value is spelled differently, so the search for "PJL value" is still needed.
        EXPECT_EQ(complaints.find("unknown"), std::string::npos) << complaints;
        std::vector<std::string> lines;
        for (const std::string& line : linesOf(written))
            lines.push_back(line.substr(std::string("@PJL ").size()));
        return lines;
    }
};

TEST_F(HookPluginAdditions, EachAdditionWritesItsRowsAndTheReaderTakesThem) {
    RenderHook hook;
    ASSERT_TRUE(hook.ready()) << QIVS_RENDERHOOK_MODULE;
    for (const AdditionCase& c : additionCases()) {
        SCOPED_TRACE(c.name);
        // The call also runs readLines' own checks, so a case can fail on the reader's side even
        // when the hook's lines match.
        EXPECT_EQ(readLines(hook, c.settings), c.lines);
    }
}

TEST_F(HookPluginAdditions, TheReaderStoresTheWatermarkAndTheCaptions) {
    RenderHook hook;
    ASSERT_TRUE(hook.ready()) << QIVS_RENDERHOOK_MODULE;
    readLines(hook, std::string(kWatermarkOn) +
                        ", \"phf_pagenumber_print\":\"on\", \"phf_pagenumber_format\":\"p_dot\"");
    // Taken after readLines, which replaces the parser; a reference from before would point into
    // the one already ended.
    const WMKINFO& w = parser->data.WMKINFO;
    EXPECT_EQ(w.WATERMARK, QIJL_ON);
    EXPECT_EQ(w.WMKKIND, 1);  // TEXT
    EXPECT_STREQ(w.WMKCHAR, "DRAFT");
    EXPECT_EQ(w.WMKANGLE, -30);
    // The array counts from 0 and the variables from 1, so index 1 holds caption 2, the page
    // number.
    EXPECT_EQ(parser->data.captions[1].CAPTION, QIJL_ON);
    EXPECT_STREQ(parser->data.captions[1].CAPCHAR, "P.%P");
}

// A Japanese system's code page holds the Japanese layouts.
TEST_F(HookPluginAdditions, JapaneseLayoutsPrintInTheJapaneseCodePage) {
    // Set before the hook is loaded and its text made. Under the fixture's usual code page the
    // same layout gives no lines, as a case in additionCases expects.
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    RenderHook hook;
    ASSERT_TRUE(hook.ready()) << QIVS_RENDERHOOK_MODULE;
    const std::vector<std::string> lines = readLines(
        hook, "\"phf_dateandtime_print\":\"on\", \"phf_dateandtime_format\":\"yyyymmdd_jpn\"");
    // Guards the index below, which would otherwise read past the end when the hook writes
    // nothing.
    ASSERT_GE(lines.size(), 2u);
    // The three layout characters take two bytes each in code page 932. The literal breaks off no
    // escape early, because the characters after them are no hexadecimal digits.
    EXPECT_EQ(lines[1], "SET CAPCHAR1 = \"%Y\x94\x4e%m\x8c\x8e%d\x93\xfa\"");
}
