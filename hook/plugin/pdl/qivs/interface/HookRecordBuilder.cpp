/*
 * Builds trees of tagged heap records from feature definitions and takes them apart again. The
 * makers work from the top down and link each record into its parent before they allocate what
 * hangs below it. When an allocation throws, makeInfoChain or makeItem can therefore pass the head
 * to release, which frees whatever exists so far. release picks the routine for a record by its
 * tag, and the zero fill makes links that were never set null, which ends each walk.
 */
#include "hook/plugin/pdl/qivs/interface/HookRecordBuilder.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "common/foundation/StringUtil.h"
#include "hook/plugin/pdl/qivs/interface/FeatureDefinition.h"

namespace {

// A zero-filled block; throws bad_alloc when the heap refuses, after which the tree built so
// far (every block is linked in as soon as it is made) is released whole.
template <typename Record>
Record* newRecord(uint32_t tag) {
    // No constructor runs on this memory, so a record type must be plain data for which all zeros
    // is a valid start.
    auto* record =
        static_cast<Record*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Record)));
    if (!record)
        throw std::bad_alloc();
    // The tag is set before the record is handed out, so release can recognise it even while its
    // other fields are empty.
    record->tag = tag;
    return record;
}

// The field must not hold a text yet, as its old block would be lost.
void newText(const wchar_t*& field, const std::wstring& text) {
    // One unit more than the text, left at zero as the terminator: "QIVS" takes (4 + 1) * 2 = 10
    // bytes. An empty text still gets a block of 2 bytes, so the field is not null.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, text.c_str(), text.size() * sizeof(wchar_t));
    field = copy;
}

void freeBlock(const void* block) {
    // Fields not yet filled when an allocation failed are null and are skipped here.
    if (block)
        HeapFree(GetProcessHeap(), 0, const_cast<void*>(block));
}

int32_t number(const std::wstring& text) {
    return StringUtil::parseFixed(text, 0);
}

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
    // A text shorter than the prefix is compared with the length it has and comes out unequal, so
    // "mc" does not match "mcp_".
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

std::wstring withoutProfilePrefix(const std::wstring& value) {
    // The 4 is the length of "mcp_" and has to change with it. "mcp_Photo" gives "Photo"; a value
    // without the prefix gives an empty text, not the value.
    return startsWith(value, L"mcp_") ? value.substr(4) : std::wstring();
}

// The comparisons of one node, as COND records from *out on.
void makeConditions(const std::shared_ptr<FeatureComparison>& first, HookCondition_S** out) {
    for (const FeatureComparison* c = first.get(); c; c = c->next.get()) {
        // Links the record before its texts are allocated, so a throw in newText leaves it
        // reachable for release. As out then moves to this record's next field, the chain keeps
        // its order without a special case for the first record.
        HookCondition_S* record = *out = newRecord<HookCondition_S>(kHookTagCondition);
        newText(record->featureName, c->name());
        newText(record->value, c->value());
        newText(record->op, c->op());
        out = &record->next;
    }
}

// A condition chain as CONS records from *out on.
void makeConstraints(const std::shared_ptr<FeatureCondition>& first, HookConstraint_S** out) {
    for (const FeatureCondition* node = first.get(); node; node = node->next().get()) {
        HookConstraint_S* record = *out = newRecord<HookConstraint_S>(kHookTagConstraint);
        record->active = node->holds() ? 1 : 0;
        makeConditions(node->comparisons(), &record->conditions);
        out = &record->next;
    }
}

// How a pick's display text is made: the rule depends on the feature's name only, so a
// record's picks find it once.
enum class DisplayRule { none, valueItself, profileList, managedProfile };

// The names must match the features' names exactly. A pick-one feature that is not listed gets
// empty display texts: "Arial" in phf_font shows as "Arial", while "p_dot" in
// phf_pagenumber_format has no text of its own.
DisplayRule displayRuleOf(const std::wstring& name) {
    static const wchar_t* const valueItself[] = {
        L"pwmk_namelist", L"pwmk_font",           L"piw_namelist",
        L"pow_namelist",  L"pdcc_copyguard_font", L"pdcc_preventioncopypattern_font",
        L"phf_font"};
    static const wchar_t* const profileLists[] = {L"pcp_colorprofile", L"pcp_text_colorprofile",
                                                  L"pcp_graphics_colorprofile",
                                                  L"pcp_photo_colorprofile"};
    for (const wchar_t* n : valueItself)
        if (name == n)
            return DisplayRule::valueItself;
    for (const wchar_t* n : profileLists)
        if (name == n)
            return DisplayRule::profileList;
    if (name == L"pcp_managed_colorprofile")
        return DisplayRule::managedProfile;
    return DisplayRule::none;
}

std::wstring displayText(DisplayRule rule, const FeatureDefinition& d, size_t index) {
    // Matters for callers of pickDisplayText, who may pass any index; makePicks stays within the
    // choices.
    if (index >= d.choices.size())
        return std::wstring();
    const std::wstring& value = d.choices[index];
    switch (rule) {
        case DisplayRule::valueItself:
            return value;
        case DisplayRule::profileList:
            // displayTexts may be shorter than choices. With three choices and one text, index 0
            // uses the text and indexes 1 and 2 use the value without its prefix.
            return index < d.displayTexts.size() ? d.displayTexts[index]
                                                 : withoutProfilePrefix(value);
        case DisplayRule::managedProfile:
            return withoutProfilePrefix(value);
        case DisplayRule::none:
            break;
    }
    return std::wstring();
}

// The choices as PICK records, the first one the item's kind record.
void makePicks(const FeatureDefinition& definition, HookItem_S& item) {
    const DisplayRule rule = displayRuleOf(definition.name);
    HookPick_S* last = nullptr;
    for (size_t i = 0; i < definition.choices.size(); ++i) {
        const std::wstring& value = definition.choices[i];
        HookPick_S* pick = newRecord<HookPick_S>(kHookTagPick);
        // Linked before its texts are allocated, for the same reason as in makeConditions. With no
        // choices the loop does not run and kindRecord stays null.
        if (last)
            last->next = pick;
        else
            item.kindRecord = pick;
        last = pick;
        newText(pick->name, value);
        newText(pick->displayText, displayText(rule, definition, i));
        // May be null, in which case the pick is enabled and makeConstraints adds nothing.
        const std::shared_ptr<FeatureCondition> condition = definition.choiceCondition(value);
        pick->disabled = condition && condition->holds() ? 1 : 0;
        // Each pick carries exactly one data value, whose text equals the pick's name but is a
        // block of its own, since both are freed separately.
        pick->dataValues = newRecord<HookDataValue_S>(kHookTagDataValue);
        newText(pick->dataValues->value, value);
        makeConstraints(condition, &pick->constraints);
    }
}

void makeKindRecord(const FeatureDefinition& d, HookItem_S& item) {
    // For a kind that matches no branch the item keeps a null kindRecord, which release accepts.
    if (d.kind == L"pickone") {
        item.choiceCount = static_cast<int32_t>(d.choices.size());
        makePicks(d, item);
    } else if (d.kind == L"range") {
        auto* range = newRecord<HookRange_S>(kHookTagRange);
        item.kindRecord = range;
        // The bounds and the decimal places are texts in the definition; the slot at index 2 is 1
        // for every range.
        range->values[0] = number(d.minimum);
        range->values[1] = number(d.maximum);
        range->values[2] = 1;
        range->values[3] = number(d.decimalPlaces);
    } else if (d.kind == L"string") {
        auto* string = newRecord<HookString_S>(kHookTagString);
        item.kindRecord = string;
        string->minLength = number(d.minimumLength);
        string->maxLength = number(d.maximumLength);
        newText(string->charType, L"nocheck");
    } else if (d.kind == L"table") {
        auto* table = newRecord<HookTable_S>(kHookTagTable);
        item.kindRecord = table;
        newText(table->columnText, L"");
        table->minRows = number(d.minimumRows);
        table->maxRows = number(d.maximumRows);
        table->flag = 1;
    }
}

void fillInfo(const FeatureDefinition& d, HookInfo_S& info) {
    newText(info.name, d.name);
    // An empty text rather than null, so the field has a block like the other texts.
    newText(info.unread, L"");
    newText(info.defaultValue, d.defaultValue);
    info.hidden = d.hidden ? 1 : 0;
    info.priority = d.orderNumber;
    newText(info.kind, d.kind);
    info.resettable = d.secondFlag ? 1 : 0;
}

void releaseConditions(HookCondition_S* c) {
    while (c) {
        // Read before the record is freed, because the link lies inside that block. The other
        // chain routines below keep the same order.
        HookCondition_S* next = c->next;
        freeBlock(c->featureName);
        freeBlock(c->value);
        freeBlock(c->op);
        freeBlock(c);
        c = next;
    }
}

void releaseConstraints(HookConstraint_S* c) {
    while (c) {
        HookConstraint_S* next = c->next;
        // The conditions hang on this record alone, so they must go while its pointer can still be
        // read.
        releaseConditions(c->conditions);
        freeBlock(c);
        c = next;
    }
}

void releaseDataValues(HookDataValue_S* v) {
    while (v) {
        HookDataValue_S* next = v->next;
        freeBlock(v->value);
        freeBlock(v);
        v = next;
    }
}

void releasePicks(HookPick_S* p) {
    while (p) {
        HookPick_S* next = p->next;
        releaseDataValues(p->dataValues);
        releaseConstraints(p->constraints);
        freeBlock(p->name);
        freeBlock(p->displayText);
        freeBlock(p);
        p = next;
    }
}

void releaseInfos(HookInfo_S* info) {
    while (info) {
        HookInfo_S* next = info->next;
        freeBlock(info->name);
        freeBlock(info->unread);
        freeBlock(info->defaultValue);
        freeBlock(info->kind);
        freeBlock(info);
        info = next;
    }
}

void releaseItem(HookItem_S* item) {
    freeBlock(item->name);
    freeBlock(item->currentValue);
    freeBlock(item->kind);
    // The kind record can be one of several types, so it goes back through release, which finds
    // the type by its tag; for a pick this frees the whole chain.
    HookRecordBuilder::release(item->kindRecord);
    releaseConstraints(item->constraints);
    freeBlock(item);
}

}  // namespace

namespace HookRecordBuilder {

HookInfo_S* makeInfoChain(const std::vector<std::shared_ptr<FeatureDefinition>>& definitions) {
    HookInfo_S* head = nullptr;
    try {
        HookInfo_S** out = &head;
        for (const auto& definition : definitions) {
            // Skipped before anything is linked, so an empty entry leaves no gap in the chain.
            if (!definition)
                continue;
            HookInfo_S* info = *out = newRecord<HookInfo_S>(kHookTagInfo);
            fillInfo(*definition, *info);
            out = &info->next;
        }
        return head;
    } catch (...) {
        // head is null if the very first allocation failed; otherwise it reaches every record made
        // so far, the half-filled last one included.
        release(head);
        return nullptr;
    }
}

HookItem_S* makeItem(const FeatureDefinition& d) {
    HookItem_S* item = nullptr;
    try {
        item = newRecord<HookItem_S>(kHookTagItem);
        newText(item->name, d.name);
        newText(item->currentValue, d.currentValue);
        // A definition without a condition is enabled. With one, anyHolds decides for the item,
        // while makeConstraints records the state of each condition separately.
        item->disabled = d.condition() && d.condition()->anyHolds() ? 1 : 0;
        item->hidden = d.hidden ? 1 : 0;
        newText(item->kind, d.kind);
        makeKindRecord(d, *item);
        makeConstraints(d.condition(), &item->constraints);
        return item;
    } catch (...) {
        release(item);
        return nullptr;
    }
}

// Pass the head of a chain: a record from the middle frees itself and its followers, while the one
// before it would still point to freed memory.
void release(void* record) {
    if (!record)
        return;
    uint32_t tag = 0;
    // The record's type is not known yet, so only its first four bytes are read. Every record type
    // must therefore begin with its 32-bit tag.
    std::memcpy(&tag, record, sizeof(tag));
    switch (tag) {
        case kHookTagInfo:
            releaseInfos(static_cast<HookInfo_S*>(record));
            break;
        case kHookTagItem:
            releaseItem(static_cast<HookItem_S*>(record));
            break;
        case kHookTagPick:
            releasePicks(static_cast<HookPick_S*>(record));
            break;
        case kHookTagDataValue:
            releaseDataValues(static_cast<HookDataValue_S*>(record));
            break;
        case kHookTagConstraint:
            releaseConstraints(static_cast<HookConstraint_S*>(record));
            break;
        case kHookTagCondition:
            releaseConditions(static_cast<HookCondition_S*>(record));
            break;
        case kHookTagRange:
            // A range holds only numbers, so the block itself is all there is to free.
            freeBlock(record);
            break;
        case kHookTagString:
            freeBlock(static_cast<HookString_S*>(record)->charType);
            freeBlock(record);
            break;
        case kHookTagTable:
            freeBlock(static_cast<HookTable_S*>(record)->columnText);
            freeBlock(record);
            break;
        default:
            break;  // not ours: left alone
    }
}

std::wstring pickDisplayText(const FeatureDefinition& d, size_t index) {
    // Uses the same rule lookup as makePicks, so the text agrees with the one in the host's
    // records. The lookup is repeated on each call.
    return displayText(displayRuleOf(d.name), d, index);
}

}  // namespace HookRecordBuilder
