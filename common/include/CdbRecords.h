// The tagged result records of the capability database's exports. Host modules read them by
// offset, so the layout is fixed here for both sides. Every record starts with a tag whose four
// bytes spell its name; list records chain through the pointer at offset 8. Texts are the
// module's own NUL-terminated copies, never null; everything is freed by CDB_ReleaseList.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// A tag as it reads in memory: "ITEM" is 0x4D455449.
constexpr uint32_t cdbTag(const char (&name)[5]) {
    // The parameter type admits only four-letter literals, as the fifth char is the NUL. Going
    // through uint8_t keeps a char above 0x7F from being sign-extended over the other bytes. For
    // "NAME" the bytes 4E 41 4D 45 combine to 0x454D414E, which a little-endian machine stores in
    // reading order.
    return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 |
           uint32_t(uint8_t(name[2])) << 16 | uint32_t(uint8_t(name[3])) << 24;
}

// The tag takes 4 bytes and the compiler adds 4 more, so that the pointer after it lands on offset
// 8.
struct CDB_Name_S {
    uint32_t tag;
    CDB_Name_S* next;
    wchar_t* name;
};

// Same shape as CDB_Name_S, so only the tag tells the two apart.
struct CDB_DataValue_S {
    uint32_t tag;
    CDB_DataValue_S* next;
    wchar_t* value;
};

// Hangs from CDB_Constraint_S::conditions, never directly from an item or option.
struct CDB_Condition_S {
    uint32_t tag;
    CDB_Condition_S* next;
    wchar_t* name;
    wchar_t* value;
    wchar_t* op;
};

// A chain of chains: next leads to the following constraint, conditions to the conditions of this
// one.
struct CDB_Constraint_S {
    uint32_t tag;
    CDB_Constraint_S* next;
    int32_t active;
    CDB_Condition_S* conditions;
};

// One option of an item. Besides its place in the option chain it starts two chains of its own,
// dataValues and constraints.
struct CDB_PickOne_S {
    uint32_t tag;
    CDB_PickOne_S* next;
    wchar_t* name;
    wchar_t* displayText;
    int32_t disabled;
    int32_t locked;
    // Holds its place in the layout: without it dataValues would move from offset 48 to 40.
    int32_t reserved;
    CDB_DataValue_S* dataValues;
    CDB_Constraint_S* constraints;
};

// Has no pointers, so nothing is padded: min sits at offset 4, and there is no chain to follow at
// offset 8, where max is.
struct CDB_Range_S {
    uint32_t tag;
    int32_t min;
    int32_t max;
    int32_t step;
    int32_t magnification;
};

// Not a list record: offset 8 holds maxLength. The three numbers after the tag's start end at 12,
// so charType is moved up to 16.
struct CDB_String_S {
    uint32_t tag;
    int32_t minLength;
    int32_t maxLength;
    wchar_t* charType;
    // Keeps required at offset 28; without it that field would slide to 24 while the record stayed
    // 32 bytes long.
    int32_t reserved;
    int32_t required;
};

// Offset 8 holds the columns text here, so it must not be followed as a chain.
struct CDB_Table_S {
    uint32_t tag;
    wchar_t* columns;
    int32_t minRows;
    int32_t maxRows;
    int32_t flag;
};

// A single record: offset 8 holds the name, not a next pointer.
struct CDB_Item_S {
    uint32_t tag;
    wchar_t* name;
    // Fills offset 16, so that currentValue stays at 24.
    wchar_t* reserved;
    wchar_t* currentValue;
    wchar_t* defaultValue;
    // Three 4-byte flags from offset 40 end at 52; padding brings kind to 56.
    int32_t disabled;
    int32_t valueFixed;
    int32_t hidden;
    wchar_t* kind;
    // CDB_PickOne_S chain, CDB_Range_S, CDB_String_S or CDB_Table_S by kind; else null.
    void* kindRecord;
    // This count and locked share the 8 bytes before constraints, so neither can be dropped or
    // widened alone.
    int32_t choiceCount;
    int32_t locked;
    CDB_Constraint_S* constraints;
};

// Hangs from CDB_ItemInfo_S::dataInfos. The numbers offset and size are each followed by 4 bytes
// of padding.
struct CDB_DataInfo_S {
    uint32_t tag;
    CDB_DataInfo_S* next;
    int32_t offset;
    wchar_t* type;
    int32_t size;
};

// An option as CDB_ItemInfo_S lists it: name, text and values as in CDB_PickOne_S, but no disabled
// or locked state and no constraints.
struct CDB_PickOneEntryInfo_S {
    uint32_t tag;
    CDB_PickOneEntryInfo_S* next;
    wchar_t* name;
    wchar_t* displayText;
    CDB_DataValue_S* dataValues;
};

// A single record like CDB_Item_S, with the name at offset 8. It carries no current value or
// state, only descriptions and two chains.
struct CDB_ItemInfo_S {
    uint32_t tag;
    wchar_t* name;
    wchar_t* auxText;
    CDB_DataInfo_S* dataInfos;
    wchar_t* kind;
    CDB_PickOneEntryInfo_S* options;
};

// Unlike CDB_DataInfo_S, which gives an offset, type and size, this record also carries the value
// itself, as text.
struct CDB_DataItem_S {
    uint32_t tag;
    CDB_DataItem_S* next;
    int32_t id;
    wchar_t* type;
    int32_t size;
    wchar_t* value;
};

}  // extern "C"

// One tag for each record type above. A new record type needs its own four letters, since readers
// have nothing else to tell records apart by.
constexpr uint32_t kCdbTagName = cdbTag("NAME");
constexpr uint32_t kCdbTagItem = cdbTag("ITEM");
constexpr uint32_t kCdbTagPickOne = cdbTag("PICK");
constexpr uint32_t kCdbTagRange = cdbTag("RANG");
constexpr uint32_t kCdbTagString = cdbTag("STRN");
constexpr uint32_t kCdbTagTable = cdbTag("TABL");
constexpr uint32_t kCdbTagDataValue = cdbTag("DTVL");
constexpr uint32_t kCdbTagConstraint = cdbTag("CSRL");
constexpr uint32_t kCdbTagCondition = cdbTag("CNDL");
constexpr uint32_t kCdbTagItemInfo = cdbTag("ITIN");
constexpr uint32_t kCdbTagDataInfo = cdbTag("DTIN");
constexpr uint32_t kCdbTagPickOneEntryInfo = cdbTag("POEI");
constexpr uint32_t kCdbTagDataItem = cdbTag("DTIT");
static_assert(kCdbTagItem == 0x4D455449, "tags spell their name in memory");
// Pins the remaining tags as numbers, so a changed spelling stops the build instead of reaching a
// host that compares the old value.
static_assert(kCdbTagName == 0x454D414E && kCdbTagPickOne == 0x4B434950 &&
                  kCdbTagRange == 0x474E4152 && kCdbTagString == 0x4E525453 &&
                  kCdbTagTable == 0x4C424154 && kCdbTagDataValue == 0x4C565444 &&
                  kCdbTagConstraint == 0x4C525343 && kCdbTagCondition == 0x4C444E43 &&
                  kCdbTagItemInfo == 0x4E495449 && kCdbTagDataInfo == 0x4E495444 &&
                  kCdbTagPickOneEntryInfo == 0x49454F50 && kCdbTagDataItem == 0x54495444,
              "record tags");

// The checks from here on hold only with 8-byte pointers; with 4-byte ones this record would be 12
// bytes, and the build stops. Change a record and its checks together, and only if the modules
// reading it by offset change too.
static_assert(sizeof(CDB_Name_S) == 24, "CDB_Name_S");
static_assert(offsetof(CDB_Name_S, next) == 8 && offsetof(CDB_Name_S, name) == 16, "CDB_Name_S");

// Every field after the tag is checked by itself, so a failed build names the one that moved.
static_assert(sizeof(CDB_Item_S) == 88, "CDB_Item_S");
static_assert(offsetof(CDB_Item_S, name) == 8, "CDB_Item_S::name");
static_assert(offsetof(CDB_Item_S, reserved) == 16, "CDB_Item_S::reserved");
static_assert(offsetof(CDB_Item_S, currentValue) == 24, "CDB_Item_S::currentValue");
static_assert(offsetof(CDB_Item_S, defaultValue) == 32, "CDB_Item_S::defaultValue");
static_assert(offsetof(CDB_Item_S, disabled) == 40, "CDB_Item_S::disabled");
static_assert(offsetof(CDB_Item_S, valueFixed) == 44, "CDB_Item_S::valueFixed");
static_assert(offsetof(CDB_Item_S, hidden) == 48, "CDB_Item_S::hidden");
static_assert(offsetof(CDB_Item_S, kind) == 56, "CDB_Item_S::kind");
static_assert(offsetof(CDB_Item_S, kindRecord) == 64, "CDB_Item_S::kindRecord");
static_assert(offsetof(CDB_Item_S, choiceCount) == 72, "CDB_Item_S::choiceCount");
static_assert(offsetof(CDB_Item_S, locked) == 76, "CDB_Item_S::locked");
static_assert(offsetof(CDB_Item_S, constraints) == 80, "CDB_Item_S::constraints");

// The padding after reserved, from 44 to 48, is not visible in the struct; the check on dataValues
// guards it.
static_assert(sizeof(CDB_PickOne_S) == 64, "CDB_PickOne_S");
static_assert(offsetof(CDB_PickOne_S, next) == 8, "CDB_PickOne_S::next");
static_assert(offsetof(CDB_PickOne_S, name) == 16, "CDB_PickOne_S::name");
static_assert(offsetof(CDB_PickOne_S, displayText) == 24, "CDB_PickOne_S::displayText");
static_assert(offsetof(CDB_PickOne_S, disabled) == 32, "CDB_PickOne_S::disabled");
static_assert(offsetof(CDB_PickOne_S, locked) == 36, "CDB_PickOne_S::locked");
static_assert(offsetof(CDB_PickOne_S, reserved) == 40, "CDB_PickOne_S::reserved");
static_assert(offsetof(CDB_PickOne_S, dataValues) == 48, "CDB_PickOne_S::dataValues");
static_assert(offsetof(CDB_PickOne_S, constraints) == 56, "CDB_PickOne_S::constraints");

// 20 and not 24: with only 4-byte fields there is no padding at the end.
static_assert(sizeof(CDB_Range_S) == 20, "CDB_Range_S");
static_assert(offsetof(CDB_Range_S, min) == 4 && offsetof(CDB_Range_S, max) == 8 &&
                  offsetof(CDB_Range_S, step) == 12 && offsetof(CDB_Range_S, magnification) == 16,
              "CDB_Range_S fields");

// The last field ends exactly at 32, so any field added at the end changes the size.
static_assert(sizeof(CDB_String_S) == 32, "CDB_String_S");
static_assert(offsetof(CDB_String_S, minLength) == 4 && offsetof(CDB_String_S, maxLength) == 8 &&
                  offsetof(CDB_String_S, charType) == 16 &&
                  offsetof(CDB_String_S, reserved) == 24 && offsetof(CDB_String_S, required) == 28,
              "CDB_String_S fields");

// flag ends at 28 and 4 bytes of padding follow. An int32_t added after it would fit in there and
// pass these checks, so the size alone does not prove the record unchanged.
static_assert(sizeof(CDB_Table_S) == 32, "CDB_Table_S");
static_assert(offsetof(CDB_Table_S, columns) == 8 && offsetof(CDB_Table_S, minRows) == 16 &&
                  offsetof(CDB_Table_S, maxRows) == 20 && offsetof(CDB_Table_S, flag) == 24,
              "CDB_Table_S fields");

static_assert(sizeof(CDB_DataValue_S) == 24, "CDB_DataValue_S");
static_assert(offsetof(CDB_DataValue_S, next) == 8 && offsetof(CDB_DataValue_S, value) == 16,
              "CDB_DataValue_S fields");

// active is 4 bytes at 16, but conditions starts at 24 because of pointer alignment.
static_assert(sizeof(CDB_Constraint_S) == 32, "CDB_Constraint_S");
static_assert(offsetof(CDB_Constraint_S, next) == 8 && offsetof(CDB_Constraint_S, active) == 16 &&
                  offsetof(CDB_Constraint_S, conditions) == 24,
              "CDB_Constraint_S fields");

// Five 8-byte slots, the first being the tag with its padding.
static_assert(sizeof(CDB_Condition_S) == 40, "CDB_Condition_S");
static_assert(offsetof(CDB_Condition_S, next) == 8 && offsetof(CDB_Condition_S, name) == 16 &&
                  offsetof(CDB_Condition_S, value) == 24 && offsetof(CDB_Condition_S, op) == 32,
              "CDB_Condition_S fields");

static_assert(sizeof(CDB_ItemInfo_S) == 48, "CDB_ItemInfo_S");
static_assert(offsetof(CDB_ItemInfo_S, name) == 8 && offsetof(CDB_ItemInfo_S, auxText) == 16 &&
                  offsetof(CDB_ItemInfo_S, dataInfos) == 24 &&
                  offsetof(CDB_ItemInfo_S, kind) == 32 && offsetof(CDB_ItemInfo_S, options) == 40,
              "CDB_ItemInfo_S fields");

// size ends at 36; the record is rounded up to 40 to keep its 8-byte alignment.
static_assert(sizeof(CDB_DataInfo_S) == 40, "CDB_DataInfo_S");
static_assert(offsetof(CDB_DataInfo_S, next) == 8 && offsetof(CDB_DataInfo_S, offset) == 16 &&
                  offsetof(CDB_DataInfo_S, type) == 24 && offsetof(CDB_DataInfo_S, size) == 32,
              "CDB_DataInfo_S fields");

static_assert(sizeof(CDB_PickOneEntryInfo_S) == 40, "CDB_PickOneEntryInfo_S");
static_assert(offsetof(CDB_PickOneEntryInfo_S, next) == 8 &&
                  offsetof(CDB_PickOneEntryInfo_S, name) == 16 &&
                  offsetof(CDB_PickOneEntryInfo_S, displayText) == 24 &&
                  offsetof(CDB_PickOneEntryInfo_S, dataValues) == 32,
              "CDB_PickOneEntryInfo_S fields");

// id and size are each padded to 8 bytes, which puts type at 24 and value at 40.
static_assert(sizeof(CDB_DataItem_S) == 48, "CDB_DataItem_S");
static_assert(offsetof(CDB_DataItem_S, next) == 8 && offsetof(CDB_DataItem_S, id) == 16 &&
                  offsetof(CDB_DataItem_S, type) == 24 && offsetof(CDB_DataItem_S, size) == 32 &&
                  offsetof(CDB_DataItem_S, value) == 40,
              "CDB_DataItem_S fields");
