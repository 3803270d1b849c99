// Sets up a stand-in printer of the sample model and lists its features the way a user reads
// them: one feature a line with its options, the current one in brackets, unavailable ones
// marked "x", and the constraints in force below it. It plays the printer interface module:
// it loads the capability database module and asks it only through its exports.
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/foundation/StringUtil.h"
#include "tools/cdblist/CdbModule.h"
#include "tools/sampleprinter/SamplePrinter.h"
#include "tools/cdblist/SpoolerHost.h"

namespace {

const std::wstring kPrinter = L"Office 4536";

std::string utf8(const wchar_t* text) {
    return StringUtil::wideToUtf8(text ? text : L"");
}

std::string conditions(const CDB_Condition_S* condition) {
    std::string text;
    for (; condition; condition = condition->next) {
        if (!text.empty()) {
            text += " and ";
        }
        text += utf8(condition->name) + " " + utf8(condition->op) + " " + utf8(condition->value);
    }
    return text;
}

std::string pickOneLine(const CDB_Item_S& item) {
    std::string line;
    for (auto* option = static_cast<const CDB_PickOne_S*>(item.kindRecord); option;
         option = option->next) {
        const bool current = std::wstring(option->name) == item.currentValue;
        line += " ";
        line += current ? "[" + utf8(option->name) + "]" : utf8(option->name);
        if (option->disabled) {
            line += "(x)";
        }
    }
    return line;
}

std::string valueLine(const CDB_Item_S& item) {
    const std::wstring kind = item.kind;
    const std::string value = " [" + utf8(item.currentValue) + "]";
    if (kind == L"pickone") {
        return pickOneLine(item);
    }
    if (kind == L"range" && item.kindRecord) {
        auto* range = static_cast<const CDB_Range_S*>(item.kindRecord);
        return value + " (" + std::to_string(range->min) + " to " + std::to_string(range->max) +
               ", step " + std::to_string(range->step) + ")";
    }
    if (kind == L"string" && item.kindRecord) {
        auto* limit = static_cast<const CDB_String_S*>(item.kindRecord);
        return value + " (text of " + std::to_string(limit->minLength) + " to " +
               std::to_string(limit->maxLength) + " characters)";
    }
    return value;
}

void printConstraints(const CDB_Item_S& item) {
    if (item.disabled || item.valueFixed) {
        std::printf("    %s\n", item.disabled ? "not available" : "value fixed");
    }
    for (const CDB_Constraint_S* c = item.constraints; c; c = c->next) {
        std::printf("    constrained while %s\n", conditions(c->conditions).c_str());
    }
    if (item.kind != std::wstring(L"pickone")) {
        return;
    }
    for (auto* option = static_cast<const CDB_PickOne_S*>(item.kindRecord); option;
         option = option->next) {
        for (const CDB_Constraint_S* c = option->constraints; c; c = c->next) {
            if (c->active && c->conditions) {
                std::printf("    %s: not available while %s\n", utf8(option->name).c_str(),
                            conditions(c->conditions).c_str());
            }
        }
    }
}

void listFeatures(CdbModule& cdb, CDB_ObjectHandle object) {
    CDB_Name_S* names = cdb.GetFeatureNameList(object);
    for (const CDB_Name_S* name = names; name; name = name->next) {
        CDB_Item_S* item = cdb.GetItem(object, name->name);
        if (!item) {
            continue;
        }
        if (!item->hidden) {
            std::printf("%-28s%s\n", utf8(item->name).c_str(), valueLine(*item).c_str());
            printConstraints(*item);
        }
        cdb.ReleaseList(item);
    }
    cdb.ReleaseList(names);
}

int fail(const char* what) {
    std::fprintf(stderr, "cdblist: %s (error %u)\n", what, static_cast<unsigned>(GetLastError()));
    return 1;
}

}  // namespace

int main() {
    if (!sampleprinter::installSamplePrinter(kPrinter, QIVS_CAPSDB_MODULE)) {
        return fail("cannot install the sample printer");
    }
    CdbModule cdb(sampleprinter::installedModulePath());
    if (!cdb.isBound()) {
        return fail("cannot load tonvexcd.dll");
    }
    SpoolerHost host(kPrinter);
    if (!host.isOpen()) {
        return fail("cannot open the printer");
    }
    const CDB_DataAccess_S data = host.dataAccess();
    const CDB_PrinterInfoAccess_S info = host.printerInfo();
    CDB_ObjectHandle object =
        cdb.CreateObject(sampleprinter::kSampleModel.c_str(), &data, &info, L"user", 0, 0, nullptr);
    if (!object) {
        return fail("no capability database for the sample model");
    }
    std::printf("%s on %s\n\n", utf8(sampleprinter::kSampleModel.c_str()).c_str(),
                utf8(kPrinter.c_str()).c_str());
    listFeatures(cdb, object);
    cdb.ReleaseObject(object);
    return 0;
}
