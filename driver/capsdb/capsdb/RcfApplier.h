// Applies the customisation document ("UI_Customize") to a freshly loaded model, step by step;
// each step answers whether it changed the model. Made for one model setup.
// Not built yet: every step leaves the model as it is and answers false.
#pragma once

#include <vector>

#include <windows.h>

#include <string>

class CapsModel;
class XmlDocument;

class RcfApplier {
  public:
    RcfApplier() = default;
    virtual ~RcfApplier() = default;

    bool applyModifyItems(CapsModel* model, const std::vector<BYTE>& document);
    bool applyCustomer(CapsModel* model, const std::vector<BYTE>& document);
    bool applyDeviceSettings(CapsModel* model, const std::vector<BYTE>& document,
                             const std::wstring& driverName);
    bool applyUpdateWithBidi(CapsModel* model, const std::vector<BYTE>& document);
    void applyPopupDefaults();
    void applyPopupTypes(XmlDocument& document, CapsModel* model, bool* changed, bool flag);
    void applyPopupDisplay(XmlDocument& document, CapsModel* model);
};
