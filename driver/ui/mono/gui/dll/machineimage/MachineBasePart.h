// The machine of the printer picture with its three option chains: the picture pass draws the
// images, the overlay pass the trays' squares, role pictures and output pictures.
#pragma once

#include <memory>

#include "driver/ui/mono/gui/dll/machineimage/NamedPicturePart.h"

class OptionChainPart;

struct OptionChains {
    std::shared_ptr<OptionChainPart> common;
    std::shared_ptr<OptionChainPart> left;
    std::shared_ptr<OptionChainPart> right;
};

class MachineBasePart : public NamedPicturePart {
  public:
    MachineBasePart(ImageBytes bytes, std::wstring name, TrayItems items, POINT position,
                    int32_t leftAttach, int32_t rightAttach, OptionChains chains);

    // The result of the last step taken; a failed machine draw stops the pass.
    virtual bool drawPictures(HDC dc, const FeatureValues& values);
    virtual bool drawOverlays(HDC dc, const FeatureValues& values, const TrayRoles& roles);

    POINT position() const { return position_; }
    const OptionChains& chains() const { return chains_; }

  private:
    POINT position_;
    int32_t leftAttach_;
    int32_t rightAttach_;
    OptionChains chains_;
};
