// A capability database and wording of a few items kept in memory for the option-tree and
// bridge tests: every getItem hands out a fresh record (given back through releaseList), and
// every read and write of an item goes into the call log in order.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/include/CdbRecords.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/LiteDelegate.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

namespace interface_test {

struct TreeOption {
    std::wstring name;
    int32_t disabled = 0;
    int32_t locked = 0;
};

struct TreeItem {
    std::wstring kind{};
    std::wstring current{};
    std::vector<TreeOption> options{};
    // The option count the record states; -1: the list's length.
    int32_t stated = -1;
    int32_t min = 0, max = 0;
    int32_t maxLength = 0;
    int32_t disabled = 0, locked = 0, hidden = 0;
    // The database refuses every value.
    bool refuses = false;
};

class TreeCapsDB : public CapsDBIF {
  public:
    CDB_Name_S* getExtendDllFileNameList() override { return nullptr; }
    CDB_Name_S* getFeatureNameList() override { return chain(featureChain_, featureNames); }
    CDB_Name_S* getOptionNameList() override { return chain(optionChain_, optionNames); }
    CDB_Name_S* getAttributeNameList() override { return nullptr; }
    wchar_t* getItemCurrentValue(const wchar_t* name) override;
    CDB_Item_S* getItem(const wchar_t* name) override;
    wchar_t* getDisplayString(const wchar_t*, const wchar_t*) override { return nullptr; }
    CDB_ItemInfo_S* getItemStaticInfo(const wchar_t*) override { return nullptr; }
    CDB_DataItem_S* getDataItemList(const wchar_t*) override { return nullptr; }
    void releaseStream(wchar_t* stream) override { delete[] stream; }
    void releaseList(void* list) override { out_.erase(static_cast<CDB_Item_S*>(list)); }
    void releaseStaticInfo(CDB_ItemInfo_S*) override {}
    void releaseDataItemList(CDB_DataItem_S*) override {}
    bool setItemCurrentValue(const wchar_t* name, const wchar_t* value, int32_t flag) override;
    void setMultiItemCurrentValue(const wchar_t*) override {}
    void resetItemCurrentValue(const wchar_t*) override {}
    void resetMultiItemCurrentValue(const wchar_t*) override {}
    int32_t doUpdateNow() override { return 0; }
    const wchar_t* getModelName() override { return modelName.c_str(); }
    bool reload(const wchar_t*) override { return false; }

    size_t outstanding() const { return out_.size(); }

    std::map<std::wstring, TreeItem> items;
    std::vector<std::wstring> featureNames;
    std::vector<std::wstring> optionNames;
    // "get <name>" and "set <name>=<value>", in order.
    std::vector<std::wstring> log;
    std::wstring modelName = L"QIVS 4536";
    // "updatewithbidi_devprop" has no value when absent.
    std::map<std::wstring, std::wstring> currentValues;

  private:
    struct Record;
    static CDB_Name_S* chain(std::vector<CDB_Name_S>& records, std::vector<std::wstring>& names);
    std::vector<CDB_Name_S> featureChain_;
    std::vector<CDB_Name_S> optionChain_;
    std::map<CDB_Item_S*, std::shared_ptr<Record>> out_;
};

// Texts of "<item>" and "<item>_<option>"; empty for the others.
class TreeWording : public LangDB {
  public:
    const wchar_t* getText(const wchar_t* key, int) override;
    const wchar_t* getOptionText(const wchar_t* feature, const wchar_t* option, int) override;
    const wchar_t* getLanguage() override { return L"en-US"; }
    const wchar_t* getDefaultLanguage() override { return L"en-US"; }

    std::map<std::wstring, std::wstring> texts;
};

class TreeMetaData : public MetaDataIF {
  public:
    CapsDBIF* getCapsDB() override { return caps; }
    LangDB* getLangDB() override { return wording; }
    PaperDB* getPaperDB() override { return nullptr; }
    DeviceDBIF* getDeviceDB() override { return nullptr; }
    HelpDB* getHelpDB() override { return nullptr; }
    MediaTypeDB* getMediaTypeDB() override { return nullptr; }
    FeatureHookIF* getFeatureHook() override { return nullptr; }
    DialogHookIF* getDialogHook() override { return nullptr; }
    BroadcastHookIF* getBroadcastHook() override { return nullptr; }
    UiEventHookIF* getUiEventHook() override { return nullptr; }
    DriverContext* getContext() override { return nullptr; }

    CapsDBIF* caps = nullptr;
    LangDB* wording = nullptr;
};

// Keeps every value it is told.
class RecordingDelegate : public LiteDelegateIF {
  public:
    void notify(int value) override { values.push_back(value); }
    std::vector<int> values;
};

}  // namespace interface_test
