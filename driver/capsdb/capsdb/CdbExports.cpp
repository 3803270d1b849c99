// The module's 21 exports. Queries catch everything and answer null; creation, the sets and
// resets and the updates let exceptions reach the host, which wraps its calls.
#include <windows.h>

#include <json/json.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/KeptAnswers.h"
#include "common/foundation/StringUtil.h"
#include "common/include/CdbInterface.h"
#include "driver/capsdb/capsdb/ArchiveUpdates.h"
#include "driver/capsdb/capsdb/CapsDatabase.h"
#include "driver/capsdb/capsdb/CdbRecordList.h"
#include "driver/capsdb/capsdb/JsonUtil.h"
#include "driver/capsdb/capsdb/LogSettings.h"

namespace {

CapsDatabase* database(CDB_ObjectHandle object) {
    return static_cast<CapsDatabase*>(object);
}

// Runs a query; any exception gives null (what was built is freed by the builders).
template <class Query>
auto guarded(Query query) -> decltype(query()) {
    try {
        return query();
    } catch (...) {
        return nullptr;
    }
}

// The members of a JSON object whose values are strings, in the reader's (name) order.
std::vector<std::pair<std::wstring, std::wstring>> stringMembers(const Json::Value& object) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (const std::string& name : object.getMemberNames()) {
        const Json::Value& value = object[name];
        if (value.isString()) {
            pairs.emplace_back(StringUtil::utf8ToWide(name),
                               StringUtil::utf8ToWide(value.asString()));
        }
    }
    return pairs;
}

// The string elements of a JSON array or the string values of an object, in order.
std::vector<std::wstring> stringElements(const Json::Value& list) {
    std::vector<std::wstring> names;
    for (const Json::Value& element : list) {
        if (element.isString()) {
            names.push_back(StringUtil::utf8ToWide(element.asString()));
        }
    }
    return names;
}

bool parseJson(const wchar_t* text, Json::Value& value) {
    return JsonUtil::parse(StringUtil::wideToUtf8(text), value);
}

using MemberList = std::vector<std::pair<std::wstring, std::wstring>>;

// The member lists of the last few texts set, each by its exact text: every data layer of a job
// hands its object the same stored streams, and each text would be converted, parsed and its
// members converted back again. A text that is no JSON object is not kept.
using KeptMemberLists = KeptAnswers<std::wstring, std::shared_ptr<const MemberList>>;

KeptMemberLists& keptMemberLists() {
    static KeptMemberLists lists;
    return lists;
}

// The string members of the JSON object the text holds; null when it holds none.
std::shared_ptr<const MemberList> memberListOf(const wchar_t* json) {
    std::shared_ptr<const MemberList> kept;
    if (keptMemberLists().recall([json](const std::wstring& text) { return text == json; }, kept))
        return kept;
    Json::Value value;
    if (!parseJson(json, value) || !value.isObject())
        return nullptr;
    auto members = std::make_shared<const MemberList>(stringMembers(value));
    keptMemberLists().keep(members, json);
    return members;
}

}  // namespace

QIVS_EXPORT CDB_ObjectHandle CDB_CreateObject(const wchar_t* modelName,
                                              const CDB_DataAccess_S* dataAccess,
                                              const CDB_PrinterInfoAccess_S* printerInfo,
                                              const wchar_t* userName, int32_t flag, int32_t number,
                                              FeatureHookIF* featureHook) {
    LogSettings().read();
    if (!modelName || !userName) {
        return nullptr;
    }
    auto object = std::make_unique<CapsDatabase>();
    const PrinterInfoAdapter adapter(printerInfo, userName);
    if (!object->initialize(modelName, dataAccess, adapter, userName, flag != 0, number,
                            featureHook)) {
        return nullptr;
    }
    return object.release();
}

QIVS_EXPORT void CDB_ReleaseObject(CDB_ObjectHandle object) {
    delete database(object);
}

QIVS_EXPORT CDB_Name_S* CDB_GetExtendDLLFileNameList(CDB_ObjectHandle object) {
    if (!object) {
        return nullptr;
    }
    return CdbRecordList::namesUpToFailure(database(object)->extensionDllNames());
}

QIVS_EXPORT CDB_Name_S* CDB_GetFeatureNameList(CDB_ObjectHandle object) {
    if (!object) {
        return nullptr;
    }
    return guarded([&] { return CdbRecordList::names(database(object)->featureNames(nullptr)); });
}

QIVS_EXPORT CDB_Name_S* CDB_GetOptionNameList(CDB_ObjectHandle object) {
    if (!object) {
        return nullptr;
    }
    return guarded([&] { return CdbRecordList::names(database(object)->optionNames(nullptr)); });
}

QIVS_EXPORT CDB_Name_S* CDB_GetAttributeNameList(CDB_ObjectHandle object) {
    if (!object) {
        return nullptr;
    }
    return guarded([&] { return CdbRecordList::names(database(object)->attributeNames()); });
}

QIVS_EXPORT wchar_t* CDB_GetItemCurrentValue(CDB_ObjectHandle object, const wchar_t* item) {
    if (!object || !item) {
        return nullptr;
    }
    return guarded([&]() -> wchar_t* {
        bool found = false;
        const std::wstring value = database(object)->getItemCurrentValue(item, &found);
        return found ? CdbRecordList::copyText(value) : nullptr;
    });
}

QIVS_EXPORT CDB_Item_S* CDB_GetItem(CDB_ObjectHandle object, const wchar_t* item) {
    if (!object || !item) {
        return nullptr;
    }
    return guarded([&]() -> CDB_Item_S* {
        std::shared_ptr<ItemInfo> info = database(object)->getItemInfo(item);
        return info ? CdbRecordList::item(*info) : nullptr;
    });
}

QIVS_EXPORT wchar_t* CDB_GetDisplayString(CDB_ObjectHandle object, const wchar_t* item,
                                          const wchar_t* option) {
    if (!object || !item) {
        return nullptr;
    }
    return guarded([&]() -> wchar_t* {
        bool found = false;
        const std::wstring text =
            database(object)->getDisplayString(item, option ? option : L"", &found);
        return found ? CdbRecordList::copyText(text) : nullptr;
    });
}

QIVS_EXPORT CDB_ItemInfo_S* CDB_GetItemStaticInfo(CDB_ObjectHandle object, const wchar_t* item) {
    if (!object || !item) {
        return nullptr;
    }
    return guarded([&]() -> CDB_ItemInfo_S* {
        ItemStaticInfo info = database(object)->getItemStaticInfo(item);
        return info.name.empty() ? nullptr : CdbRecordList::itemInfo(info);
    });
}

QIVS_EXPORT CDB_DataItem_S* CDB_GetDataItemList(CDB_ObjectHandle object, const wchar_t* item) {
    if (!object || !item) {
        return nullptr;
    }
    return guarded([&] { return CdbRecordList::dataItems(database(object)->getDataItems(item)); });
}

QIVS_EXPORT int32_t CDB_SetItemCurrentValue(CDB_ObjectHandle object, const wchar_t* item,
                                            const wchar_t* value, int32_t mode) {
    if (!object || !item || !value) {
        return 0;
    }
    return database(object)->setItemCurrentValue(item, value, mode);
}

QIVS_EXPORT void CDB_SetMultiItemCurrentValue(CDB_ObjectHandle object, const wchar_t* json) {
    if (!object || !json) {
        return;
    }
    if (std::shared_ptr<const MemberList> members = memberListOf(json))
        database(object)->setMultiItemCurrentValue(*members);
}

QIVS_EXPORT void CDB_ResetItemCurrentValue(CDB_ObjectHandle object, const wchar_t* item) {
    if (!object || !item) {
        return;
    }
    database(object)->resetItemCurrentValue(item);
}

QIVS_EXPORT void CDB_ResetMultiItemCurrentValue(CDB_ObjectHandle object, const wchar_t* json) {
    Json::Value value;
    if (!object || !json || !parseJson(json, value) || !(value.isArray() || value.isObject())) {
        return;
    }
    database(object)->resetMultiItemCurrentValue(stringElements(value));
}

// A null object has no device to reach: the update's "no connection" code.
QIVS_EXPORT int32_t CDB_DoUpdateNow(CDB_ObjectHandle object, int32_t) {
    if (!object) {
        return 6;
    }
    return database(object)->doUpdateNow();
}

QIVS_EXPORT wchar_t* CDB_GetModelName(CDB_ObjectHandle object) {
    if (!object) {
        return nullptr;
    }
    return guarded([&] { return CdbRecordList::copyText(database(object)->modelName()); });
}

QIVS_EXPORT void CDB_ReleaseList(void* firstRecord) {
    CdbRecordList::release(firstRecord);
}

QIVS_EXPORT void CDB_ReleaseStream(wchar_t* text) {
    CdbRecordList::freeText(text);
}

// The archive updates come with the device update; until then they report "not done".
QIVS_EXPORT int32_t CDB_UpdateExtPSZ(const wchar_t* archivePath, const wchar_t* driverName) {
    LogSettings().read();
    if (!driverName)
        return 0;
    const std::wstring raw = archivePath ? archivePath : L"";
    return ArchiveUpdates::updateExtensionArchive(archivePath ? &raw : nullptr, driverName) ? 1 : 0;
}

QIVS_EXPORT int32_t CDB_UpdateSSD(const wchar_t* archivePath, const wchar_t* targetPath) {
    LogSettings().read();
    return ArchiveUpdates::updateSsd(archivePath ? archivePath : L"", targetPath ? targetPath : L"")
               ? 1
               : 0;
}
