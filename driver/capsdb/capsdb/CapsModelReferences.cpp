// References in item texts: "@" followed by a keyword stands for a list of values or of
// item names.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/ReferenceContext.h"

namespace {

using Texts = std::vector<std::wstring>;

// The keyword may stand anywhere in the text, not just at its start, and the comparison is
// case-sensitive.
bool contains(const std::wstring& text, const wchar_t* keyword) {
    return text.find(keyword) != std::wstring::npos;
}

// The standard allocation error, with the text the module reports for a reference list.
class ReferenceAllocationError : public std::bad_alloc {
  public:
    const char* what() const noexcept override { return "Bad Allocation"; }
};

// The result is never null; an empty list means the reference stands for nothing. The argument is
// built before the try block, so an allocation failure while filling it passes on as a plain
// std::bad_alloc.
ReferenceList makeList(Texts texts = Texts()) {
    try {
        return std::make_shared<Texts>(std::move(texts));
    } catch (const std::bad_alloc&) {
        throw ReferenceAllocationError();
    }
}

// A null model acts like a model without the item, so the resolvers below need no check of their
// own.
CapsItem* lookupItem(CapsModel* model, const std::wstring& name) {
    return model ? model->findItem(name) : nullptr;
}

bool isOn(CapsModel* model, const wchar_t* name) {
    CapsItem* item = lookupItem(model, name);
    return item && item->currentValue() == L"on";
}

// "@measure:metric,us": the value for the measurement system of the user's locale.
Texts localeDefault(const std::wstring& text) {
    // LOCALE_IMEASURE answers one digit, "0" for metric and "1" for U.S., so two characters hold
    // the digit and its terminator.
    char answer[2] = {0, 0};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, answer, 2) == 0) {
        return {};
    }
    if (answer[0] == '0' && answer[1] == '\0') {
        size_t colon = text.find(L':');
        if (colon == std::wstring::npos) {
            return {};
        }
        // In "@measure:metric,us" the colon is at 8 and the comma at 15, so 15 - 8 - 1 = 6
        // characters are taken: "metric". Without a comma the value runs to the end of the text.
        size_t comma = text.find(L',', colon + 1);
        size_t end = comma == std::wstring::npos ? text.size() : comma;
        return {text.substr(colon + 1, end - colon - 1)};
    }
    // The U.S. value needs only the ",".
    size_t comma = text.find(L',');
    if (comma == std::wstring::npos) {
        return {};
    }
    // Everything after the first comma belongs to the value, further commas included.
    return {text.substr(comma + 1)};
}

// The tray cell (third) of every row of the chapter-page settings table.
Texts chapterPageTrays(CapsModel* model) {
    Texts trays;
    CapsItem* item = lookupItem(model, L"chapterpages_setting");
    if (!item) {
        return trays;
    }
    std::wstring value = item->currentValue();
    size_t start = 0;
    size_t end;
    // Only entries closed by ";" count: "1:a:x;2:b:y" gives just "x", because the text after the
    // last ";" is never looked at.
    while ((end = value.find(L';', start)) != std::wstring::npos) {
        std::wstring entry = value.substr(start, end - start);
        start = end + 1;
        size_t first = entry.find(L':');
        size_t second = first == std::wstring::npos ? first : entry.find(L':', first + 1);
        // An entry with fewer than two ":" adds nothing, so the list can be shorter than the
        // table. Duplicate trays are kept.
        if (second != std::wstring::npos) {
            trays.push_back(entry.substr(second + 1));
        }
    }
    return trays;
}

// "@base_pickoneelement:item,option": the item's value text for that option.
Texts baseOptionValue(CapsModel* model, const std::wstring& text) {
    std::wstring itemName, optionName;
    if (!CapsModel::baseOptionNames(text, itemName, optionName)) {
        // A malformed reference and an unknown item both give a list with one empty text, not an
        // empty list.
        return {std::wstring()};
    }
    CapsItem* item = lookupItem(model, itemName);
    return {item ? item->optionValueText(optionName) : std::wstring()};
}

// Gives two texts, the user name first: "@loginname:guest" gives the user name and "guest".
// Without a ":" the second is "unknown", and without a context the list is empty.
Texts loginName(const std::wstring& text, ReferenceContext* context) {
    if (!context) {
        return {};
    }
    size_t colon = text.find(L':');
    return {context->userName(),
            colon == std::wstring::npos ? std::wstring(L"unknown") : text.substr(colon + 1)};
}

// The suffix completes the item names: "_inputtray" gives "standardpages_inputtray", or the
// transparency and slipsheet names in its place while slipsheet is on.
Texts documentBodySources(CapsModel* model, const std::wstring& suffix) {
    if (isOn(model, L"slipsheet")) {
        return {L"transparency" + suffix, L"slipsheet" + suffix};
    }
    return {L"standardpages" + suffix};
}

Texts allSources(CapsModel* model, const std::wstring& suffix) {
    Texts sources = documentBodySources(model, suffix);
    if (isOn(model, L"frontcover")) {
        sources.push_back(L"frontcover" + suffix);
    }
    if (isOn(model, L"backcover")) {
        sources.push_back(L"backcover" + suffix);
    }
    if (isOn(model, L"chapterpages")) {
        // This entry keeps its "@": with the suffix "_inputtray" it is itself a keyword that
        // valueReferenceOf knows, while the other entries are plain item names.
        sources.push_back(L"@chapterpages" + suffix);
    }
    return sources;
}

}  // namespace

CapsModel::ValueReference CapsModel::valueReferenceOf(const std::wstring& text) {
    // Every keyword starts with "@", so plain text is settled by one search instead of five.
    if (!contains(text, L"@")) {
        return ValueReference::itself;
    }
    if (contains(text, L"@refitem")) {
        return ValueReference::refItem;
    }
    if (contains(text, L"@measure")) {
        return ValueReference::measure;
    }
    if (contains(text, L"@chapterpages_inputtray")) {
        return ValueReference::chapterPageTrays;
    }
    if (contains(text, L"@base_pickoneelement")) {
        return ValueReference::baseOption;
    }
    if (contains(text, L"@loginname")) {
        return ValueReference::loginName;
    }
    return ValueReference::itself;
}

bool CapsModel::baseOptionNames(const std::wstring& text, std::wstring& itemName,
                                std::wstring& optionName) {
    // Both names are left untouched when there is no ":". From "@base_pickoneelement:tray,auto"
    // come "tray" and "auto"; a comma before the colon is not taken as the separator.
    size_t colon = text.find(L':');
    if (colon == std::wstring::npos) {
        return false;
    }
    size_t comma = text.find(L',', colon + 1);
    itemName =
        text.substr(colon + 1, (comma == std::wstring::npos ? text.size() : comma) - colon - 1);
    optionName = comma == std::wstring::npos ? std::wstring() : text.substr(comma + 1);
    return true;
}

ReferenceList CapsModel::resolveReference(CapsModel* model, const std::wstring& text,
                                          ReferenceContext* context) {
    switch (valueReferenceOf(text)) {
        case ValueReference::refItem: {
            // Without a ":" the whole text is looked up as an item name. An item that is not found
            // gives an empty list; a found one gives a copy of its current value.
            size_t colon = text.find(L':');
            CapsItem* item =
                lookupItem(model, colon == std::wstring::npos ? text : text.substr(colon + 1));
            return item ? makeList({item->currentValueRef()}) : makeList();
        }
        case ValueReference::measure:
            return makeList(localeDefault(text));
        case ValueReference::chapterPageTrays:
            return makeList(chapterPageTrays(model));
        case ValueReference::baseOption:
            return makeList(baseOptionValue(model, text));
        case ValueReference::loginName:
            return makeList(loginName(text, context));
        case ValueReference::itself:
            break;
    }
    return makeList({text});
}

namespace {

// Each keyword except "@measure" needs its own branch in resolveItemReference. One added only here
// would fall through to the locale choice at the end of that method.
const wchar_t* const kItemReferenceKeywords[] = {L"@all_inputtray", L"@all_mediatype",
                                                 L"@documentbody_inputtray",
                                                 L"@documentbody_mediatype", L"@measure"};

}  // namespace

bool CapsModel::isItemReference(const std::wstring& text) {
    if (!contains(text, L"@")) {
        return false;
    }
    for (const wchar_t* keyword : kItemReferenceKeywords) {
        if (contains(text, keyword)) {
            return true;
        }
    }
    return false;
}

ReferenceList CapsModel::resolveItemReference(CapsModel* model, const std::wstring& text) {
    if (!isItemReference(text)) {
        return makeList({text});
    }
    // The branches are tried in the order of the keyword table, so the first one decides for a
    // text holding several keywords.
    if (contains(text, L"@all_inputtray")) {
        return makeList(allSources(model, L"_inputtray"));
    }
    if (contains(text, L"@all_mediatype")) {
        return makeList(allSources(model, L"_mediatype"));
    }
    if (contains(text, L"@documentbody_inputtray")) {
        return makeList(documentBodySources(model, L"_inputtray"));
    }
    if (contains(text, L"@documentbody_mediatype")) {
        return makeList(documentBodySources(model, L"_mediatype"));
    }
    // Only "@measure" can get here, since isItemReference has turned away texts without a keyword
    // and the other four have returned.
    return makeList(localeDefault(text));
}
