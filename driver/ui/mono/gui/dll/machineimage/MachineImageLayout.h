// Builds the tree of picture parts of one model from its description: the machine with its
// trays, the option chains at its sides and over it, and each tray's square, role pictures and
// output picture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/machineimage/CommonOptionPart.h"
#include "driver/ui/mono/gui/dll/machineimage/InputArrow.h"
#include "driver/ui/mono/gui/dll/machineimage/MachineBasePart.h"
#include "driver/ui/mono/gui/dll/machineimage/MachineImageModel.h"

class ConditionTokens;
class SideOptionPart;

class MachineImageLayout {
  public:
    // Empty when no machine base could be built; BadAllocation of the model passes through.
    static std::shared_ptr<MachineImageLayout> create(std::shared_ptr<LocalStorage> settings,
                                                      std::shared_ptr<LocalStorage> pictures,
                                                      const std::wstring& modelName);
    MachineImageLayout(std::shared_ptr<MachineImageModel> model,
                       std::shared_ptr<ConditionTokens> tokens);

    bool build();
    const std::shared_ptr<MachineBasePart>& machineBase() const { return machineBase_; }

    static std::vector<InputArrowPosition> defaultInputArrowPositions(POINT leftTop,
                                                                      POINT rightBottom,
                                                                      SIZE pictureSize);

  private:
    void buildTrayPictures();
    std::shared_ptr<OptionChainPart> buildSideChain(const std::wstring& kind);
    void insertSideOption(std::shared_ptr<OptionChainPart>& head,
                          const std::shared_ptr<OptionChainPart>& option) const;
    std::shared_ptr<OptionChainPart> buildCommonChain();
    ConditionalOffsets buildConditionalOffsets(const std::wstring& name) const;
    std::shared_ptr<MachineBasePart> buildMachineBase(OptionChains chains);
    TrayItems buildTrayItems(const std::wstring& name) const;
    std::shared_ptr<TrayInfoItem> buildTrayItem(const std::wstring& name,
                                                const std::wstring& tray) const;

    std::shared_ptr<MachineImageModel> model_;
    std::shared_ptr<ConditionTokens> tokens_;
    std::shared_ptr<MachineBasePart> machineBase_;
    std::shared_ptr<TrayPicturePart> outputTrayPicture_;
    TrayPictures inputTrayPictures_;
};
