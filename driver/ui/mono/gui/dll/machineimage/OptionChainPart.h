// An option of the printer picture and the rest of its chain.
#pragma once

#include <memory>

#include "driver/ui/mono/gui/dll/machineimage/NamedPicturePart.h"

class OptionChainPart : public NamedPicturePart {
  public:
    using NamedPicturePart::NamedPicturePart;

    virtual std::shared_ptr<OptionChainPart> getNext() const { return next_; }
    // Links the part directly behind this one.
    virtual void insertNext(const std::shared_ptr<OptionChainPart>& part);
    // The result of the chain's last drawing step.
    virtual bool drawChain(HDC dc, POINT attach, const FeatureValues& values) = 0;
    virtual bool drawOverlayChain(HDC dc, POINT attach, const FeatureValues& values,
                                  const TrayRoles& roles) = 0;

  private:
    std::shared_ptr<OptionChainPart> next_;
};
