// An option placed over the machine, at the offset of its first position whose condition
// holds; every common option is placed from the machine's position.
#pragma once

#include <vector>

#include "driver/ui/mono/gui/dll/machineimage/OptionChainPart.h"

class ConditionalOffset;
using ConditionalOffsets = std::vector<std::shared_ptr<ConditionalOffset>>;

class CommonOptionPart : public OptionChainPart {
  public:
    CommonOptionPart(ImageBytes bytes, std::wstring name, TrayItems items,
                     ConditionalOffsets offsets);

    // The first option's result (true when it is not placed).
    bool drawChain(HDC dc, POINT base, const FeatureValues& values) override;
    bool drawOverlayChain(HDC dc, POINT base, const FeatureValues& values,
                          const TrayRoles& roles) override;
    virtual bool placeAt(POINT& position, POINT base, const FeatureValues& values) const;

  private:
    ConditionalOffsets offsets_;
};
