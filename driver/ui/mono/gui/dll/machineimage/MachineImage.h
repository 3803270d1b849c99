// The printer picture of one model: its machine base with everything attached to it.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/machineimage/PictureTypes.h"

class LocalStorage;
class MachineBasePart;

class MachineImage {
  public:
    // Empty without either storage or without a model name. A model whose machine cannot be
    // built (or runs out of memory while building) gives an invalid picture.
    static std::shared_ptr<MachineImage> create(const std::shared_ptr<LocalStorage>& settings,
                                                const std::shared_ptr<LocalStorage>& pictures,
                                                const std::wstring& modelName);
    virtual ~MachineImage() = default;

    // (0, 0) for an invalid picture.
    virtual SIZE getSize() const;
    virtual bool isValid() const { return valid_; }
    const std::shared_ptr<MachineBasePart>& machineBase() const { return machineBase_; }

  private:
    std::shared_ptr<MachineBasePart> machineBase_;
    bool valid_ = true;
};
