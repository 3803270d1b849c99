// An option joined at the machine's left or right side, shown while its device option reads
// "on"; the options of one side grow outwards, each joined at its own attach offsets.
#pragma once

#include "driver/ui/mono/gui/dll/machineimage/OptionChainPart.h"

class SideOptionPart : public OptionChainPart {
  public:
    enum Side { left = 0, right = 1, none = 2 };

    SideOptionPart(ImageBytes bytes, std::wstring name, TrayItems items, int32_t leftOffset,
                   int32_t rightOffset, int side);

    bool drawChain(HDC dc, POINT attach, const FeatureValues& values) override;
    bool drawOverlayChain(HDC dc, POINT attach, const FeatureValues& values,
                          const TrayRoles& roles) override;
    virtual bool placeAt(POINT& position, POINT attach) const;
    virtual bool nextAttachPoint(POINT& point, POINT position) const;

  private:
    bool shown(const FeatureValues& values) const;

    std::wstring featureName_;
    std::wstring showValue_ = L"on";
    int32_t leftOffset_;
    int32_t rightOffset_;
    int side_;
};
