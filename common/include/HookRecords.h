// The records a hook module answers to the capability database's feature events, and the
// initialisation arguments the database hands it. Both sides include this header, so the
// layout is fixed here. Every record starts with a tag whose four bytes in memory spell its
// name; every chain ends with a null next pointer; texts are NUL-terminated and the module's.
// The module allocates the records and frees a chain when event 107 hands its head back.
// A flag word counts as set only when it equals 1.
#pragma once

#include <cstddef>
#include <cstdint>

struct HostCallbacks;
class LangDB;
class PaperDB;

// The tag whose bytes in memory spell the four letters.
constexpr uint32_t hookRecordTag(const char (&name)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(name[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(name[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(name[3])) << 24;
}

constexpr uint32_t kHookTagInfo = hookRecordTag("INFO");
constexpr uint32_t kHookTagItem = hookRecordTag("ITEM");
constexpr uint32_t kHookTagPick = hookRecordTag("PICK");
constexpr uint32_t kHookTagDataValue = hookRecordTag("DVAL");
constexpr uint32_t kHookTagString = hookRecordTag("STRN");
constexpr uint32_t kHookTagRange = hookRecordTag("RANG");
constexpr uint32_t kHookTagTable = hookRecordTag("TABL");
constexpr uint32_t kHookTagConstraint = hookRecordTag("CONS");
constexpr uint32_t kHookTagCondition = hookRecordTag("COND");

// Event 100: the callbacks live only during the call (a module copies them); the two
// database pointers are the host's, handed on unread.
struct HookInitArgs {
    const HostCallbacks* callbacks;
    LangDB* langDB;
    PaperDB* paperDB;
};

// One condition of a constraint.
struct HookCondition_S {
    uint32_t tag;  // "COND"
    HookCondition_S* next;
    const wchar_t* featureName;
    const wchar_t* value;
    const wchar_t* op;  // "==" or "!="
};

struct HookConstraint_S {
    uint32_t tag;  // "CONS"
    HookConstraint_S* next;
    int32_t active;
    HookCondition_S* conditions;
};

struct HookDataValue_S {
    uint32_t tag;  // "DVAL"
    HookDataValue_S* next;
    const wchar_t* value;
};

// One option of a pickone feature.
struct HookPick_S {
    uint32_t tag;  // "PICK"
    HookPick_S* next;
    const wchar_t* name;
    const wchar_t* displayText;
    int32_t disabled;
    HookDataValue_S* dataValues;
    HookConstraint_S* constraints;
};

struct HookString_S {
    uint32_t tag;  // "STRN"
    int32_t minLength;
    int32_t maxLength;
    const wchar_t* charType;
    int32_t reservedFlag;
    int32_t required;
};

// min, max, step, magnification.
struct HookRange_S {
    uint32_t tag;  // "RANG"
    int32_t values[4];
};

struct HookTable_S {
    uint32_t tag;  // "TABL"
    const wchar_t* columnText;
    int32_t minRows;
    int32_t maxRows;
    int32_t flag;
};

// Event 104: one feature as it is now.
struct HookItem_S {
    uint32_t tag;  // "ITEM"
    const wchar_t* name;
    const wchar_t* currentValue;
    int32_t disabled;
    int32_t hidden;
    const wchar_t* kind;
    // By kind: the first HookPick_S, a HookString_S, a HookRange_S or a HookTable_S.
    void* kindRecord;
    int32_t choiceCount;
    HookConstraint_S* constraints;
};

// Event 102: one per feature.
struct HookInfo_S {
    uint32_t tag;  // "INFO"
    HookInfo_S* next;
    const wchar_t* name;
    const wchar_t* unread;
    const wchar_t* defaultValue;
    int32_t hidden;
    int32_t priority;
    const wchar_t* kind;  // "pickone", "string", "range" or "table"
    int32_t resettable;
};

static_assert(sizeof(HookInitArgs) == 24, "HookInitArgs");
static_assert(offsetof(HookInitArgs, callbacks) == 0, "HookInitArgs.callbacks");
static_assert(offsetof(HookInitArgs, langDB) == 8, "HookInitArgs.langDB");
static_assert(offsetof(HookInitArgs, paperDB) == 16, "HookInitArgs.paperDB");

static_assert(sizeof(HookInfo_S) == 64, "INFO");
static_assert(offsetof(HookInfo_S, tag) == 0, "INFO.tag");
static_assert(offsetof(HookInfo_S, next) == 8, "INFO.next");
static_assert(offsetof(HookInfo_S, name) == 16, "INFO.name");
static_assert(offsetof(HookInfo_S, unread) == 24, "INFO.unread");
static_assert(offsetof(HookInfo_S, defaultValue) == 32, "INFO.defaultValue");
static_assert(offsetof(HookInfo_S, hidden) == 40, "INFO.hidden");
static_assert(offsetof(HookInfo_S, priority) == 44, "INFO.priority");
static_assert(offsetof(HookInfo_S, kind) == 48, "INFO.kind");
static_assert(offsetof(HookInfo_S, resettable) == 56, "INFO.resettable");

static_assert(sizeof(HookItem_S) == 64, "ITEM");
static_assert(offsetof(HookItem_S, tag) == 0, "ITEM.tag");
static_assert(offsetof(HookItem_S, name) == 8, "ITEM.name");
static_assert(offsetof(HookItem_S, currentValue) == 16, "ITEM.currentValue");
static_assert(offsetof(HookItem_S, disabled) == 24, "ITEM.disabled");
static_assert(offsetof(HookItem_S, hidden) == 28, "ITEM.hidden");
static_assert(offsetof(HookItem_S, kind) == 32, "ITEM.kind");
static_assert(offsetof(HookItem_S, kindRecord) == 40, "ITEM.kindRecord");
static_assert(offsetof(HookItem_S, choiceCount) == 48, "ITEM.choiceCount");
static_assert(offsetof(HookItem_S, constraints) == 56, "ITEM.constraints");

static_assert(sizeof(HookPick_S) == 56, "PICK");
static_assert(offsetof(HookPick_S, tag) == 0, "PICK.tag");
static_assert(offsetof(HookPick_S, next) == 8, "PICK.next");
static_assert(offsetof(HookPick_S, name) == 16, "PICK.name");
static_assert(offsetof(HookPick_S, displayText) == 24, "PICK.displayText");
static_assert(offsetof(HookPick_S, disabled) == 32, "PICK.disabled");
static_assert(offsetof(HookPick_S, dataValues) == 40, "PICK.dataValues");
static_assert(offsetof(HookPick_S, constraints) == 48, "PICK.constraints");

static_assert(sizeof(HookDataValue_S) == 24, "DVAL");
static_assert(offsetof(HookDataValue_S, tag) == 0, "DVAL.tag");
static_assert(offsetof(HookDataValue_S, next) == 8, "DVAL.next");
static_assert(offsetof(HookDataValue_S, value) == 16, "DVAL.value");

static_assert(sizeof(HookString_S) == 32, "STRN");
static_assert(offsetof(HookString_S, tag) == 0, "STRN.tag");
static_assert(offsetof(HookString_S, minLength) == 4, "STRN.minLength");
static_assert(offsetof(HookString_S, maxLength) == 8, "STRN.maxLength");
static_assert(offsetof(HookString_S, charType) == 16, "STRN.charType");
static_assert(offsetof(HookString_S, reservedFlag) == 24, "STRN.reservedFlag");
static_assert(offsetof(HookString_S, required) == 28, "STRN.required");

static_assert(sizeof(HookRange_S) == 20, "RANG");
static_assert(offsetof(HookRange_S, tag) == 0, "RANG.tag");
static_assert(offsetof(HookRange_S, values) == 4, "RANG.values");

static_assert(sizeof(HookTable_S) == 32, "TABL");
static_assert(offsetof(HookTable_S, tag) == 0, "TABL.tag");
static_assert(offsetof(HookTable_S, columnText) == 8, "TABL.columnText");
static_assert(offsetof(HookTable_S, minRows) == 16, "TABL.minRows");
static_assert(offsetof(HookTable_S, maxRows) == 20, "TABL.maxRows");
static_assert(offsetof(HookTable_S, flag) == 24, "TABL.flag");

static_assert(sizeof(HookConstraint_S) == 32, "CONS");
static_assert(offsetof(HookConstraint_S, tag) == 0, "CONS.tag");
static_assert(offsetof(HookConstraint_S, next) == 8, "CONS.next");
static_assert(offsetof(HookConstraint_S, active) == 16, "CONS.active");
static_assert(offsetof(HookConstraint_S, conditions) == 24, "CONS.conditions");

static_assert(sizeof(HookCondition_S) == 40, "COND");
static_assert(offsetof(HookCondition_S, tag) == 0, "COND.tag");
static_assert(offsetof(HookCondition_S, next) == 8, "COND.next");
static_assert(offsetof(HookCondition_S, featureName) == 16, "COND.featureName");
static_assert(offsetof(HookCondition_S, value) == 24, "COND.value");
static_assert(offsetof(HookCondition_S, op) == 32, "COND.op");
