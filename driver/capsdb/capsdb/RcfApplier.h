// Carries out the customisation document on a freshly loaded model, one step at a time: the
// customer id, per-driver presets, modified string limits and option data values, the
// update-with-bidi timing and the pop-up dialogs before printing. Each step answers whether it
// changed the model; given the bytes, it opens its own document, given an opened one (null when
// the bytes did not parse), it only queries it, so that one setup parses the document once.
// One applier serves one model setup.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/capsdb/capsdb/PoeItem.h"

class CapsItem;
class CapsModel;
class PickOneItem;
class RcfDocument;
class StringItem;
class XmlNode;

// One field a pop-up before printing asks for.
struct PopupDefault {
    std::wstring feature;
    std::wstring displayDefault;
    std::wstring storeDefault;
    // "yes" when the feature's lock is released for the pop-up.
    std::wstring releaseFlag;
};

class RcfApplier {
  public:
    RcfApplier();
    virtual ~RcfApplier();
    RcfApplier(const RcfApplier&) = delete;
    RcfApplier& operator=(const RcfApplier&) = delete;

    // Adds "customerid" with the first customer's id.
    virtual bool applyCustomer(CapsModel* model, const std::vector<BYTE>& document);
    // Presets defaults and hidden flags of the groups for every driver or for this one.
    virtual bool applyDeviceSettings(CapsModel* model, const std::vector<BYTE>& document,
                                     const std::wstring& driverName);
    // New limits of string items and new data values of pickone options.
    virtual bool applyModifyItems(CapsModel* model, const std::vector<BYTE>& document);
    // Adds "updatewithbidi_" + timing for each complete entry.
    virtual bool applyUpdateWithBidi(CapsModel* model, const std::vector<BYTE>& document);
    // The pop-up steps on one document of their own; the pop-up change flag.
    virtual bool applyPopupBeforePrint(CapsModel* model, const std::vector<BYTE>& document,
                                       const std::wstring& userName, bool releaseFlag);

    bool applyCustomer(CapsModel* model, const RcfDocument* document);
    bool applyDeviceSettings(CapsModel* model, const RcfDocument* document,
                             const std::wstring& driverName);
    bool applyModifyItems(CapsModel* model, const RcfDocument* document);
    bool applyUpdateWithBidi(CapsModel* model, const RcfDocument* document);
    bool applyPopupBeforePrint(CapsModel* model, const RcfDocument* document,
                               const std::wstring& userName, bool releaseFlag);

    virtual void addPopupItemPair(CapsModel* model, const std::wstring& feature,
                                  const std::wstring& display, const std::wstring& store);
    virtual bool applyPopupItems(const RcfDocument& document, CapsModel* model,
                                 const std::wstring& type);
    // Takes "default", "loginname" or "blank"; anything else leaves the item alone.
    virtual bool setPopupDisplay(const std::wstring& value, CapsModel* model,
                                 const std::wstring& name);
    // Takes "yes" or "no"; anything else leaves the item alone.
    virtual bool setPopupStore(const std::wstring& value, CapsModel* model,
                               const std::wstring& name);
    virtual void releaseLock(CapsModel* model, const std::wstring& name);

    // Fills the built-in pop-up table; a key present already keeps its records.
    void applyPopupDefaults();
    // Adds the pop-up type items and switches on the listed types; popupChanged tells whether
    // the document lists any.
    bool applyPopupTypes(const RcfDocument& document, CapsModel* model, bool& popupChanged,
                         bool releaseFlag);
    // Drops the required flag of the features of every listed pop-up type.
    void applyPopupDisplay(const RcfDocument& document, CapsModel* model);
    void addPopupTypeItems(CapsModel* model);
    void addPopupDefaultItems(const std::wstring& key, CapsModel* model);
    void enablePopupType(const std::wstring& key, CapsModel* model, bool releaseFlag);
    // Carries the display setting over to the feature itself.
    bool applyDisplayToFeature(CapsModel* model, const std::wstring& displayName,
                               const std::wstring& feature);
    void modifyItem(const RcfDocument& document, const std::wstring& name, const XmlNode& node,
                    const std::wstring& query, CapsModel* model);
    void modifyString(const RcfDocument& document, const std::wstring& query, StringItem* item);
    void modifyPickOne(const RcfDocument& document, const std::wstring& query, PickOneItem* item);
    // The complete "datavalue" entries below the path; empty when an id is no number.
    DataValueList readDataValues(const RcfDocument& document, const std::wstring& path);

    void setUserName(const std::wstring& userName) { userName_ = userName; }
    const std::wstring& userName() const { return userName_; }
    const std::map<std::wstring, std::vector<PopupDefault>>& popupDefaults() const {
        return popupDefaults_;
    }

  private:
    // Registers a storage item. A value text that resolves to no value (a reference the bare
    // item cannot resolve) gives the empty value instead of an exception.
    static void addStorageItem(CapsModel* model, const std::wstring& name,
                               const std::wstring& category, const std::wstring& value);

    std::wstring userName_;
    std::map<std::wstring, std::vector<PopupDefault>> popupDefaults_;
};
