// Drives the balloon icon beside a control: shows it while the feature, or one of its choices,
// is locked or disabled, gives it its tooltip and, when clicked, writes the reasons for the
// lock as lines into the temporary settings document and runs the command that opens the
// balloon dialog.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/include/CdbRecords.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class Command;
class GuiComponent;
class LocalStorage;

class BalloonCoordinator : public Coordinator {
  public:
    struct Condition {
        bool isEqual = false;
        std::wstring name;
        std::wstring value;
    };
    using ConditionGroup = std::vector<Condition>;
    // Why the feature (empty name) or one of its choices is locked.
    struct Reason {
        std::wstring name;
        std::vector<ConditionGroup> groups;
        bool locked = false;
    };

    static std::shared_ptr<BalloonCoordinator> create(const std::wstring& name,
                                                      const std::shared_ptr<Application>& model,
                                                      HWND window, MetaDataIF* metaData,
                                                      const std::shared_ptr<LocalStorage>& storage,
                                                      const std::shared_ptr<Command>& dialogCommand,
                                                      bool checkOptions);
    // Examines only the choice optionName, always among the options.
    static std::shared_ptr<BalloonCoordinator> createForDialog(
        const std::wstring& name, const std::wstring& optionName,
        const std::shared_ptr<Application>& model, HWND window, MetaDataIF* metaData,
        const std::shared_ptr<LocalStorage>& storage,
        const std::shared_ptr<Command>& dialogCommand);

    void onModelUpdate() override;
    void execute() override;
    void onValueChanged() override;
    std::wstring getTypeName() const override { return L"BalloonCoordinator"; }
    // An empty reference is ignored.
    virtual void setGui(const std::shared_ptr<GuiComponent>& component);
    // The feature whose reasons are collected in place of the coordinator's own.
    virtual void setItemName(const std::wstring& name) { itemName_ = name; }
    const std::wstring& itemName() const { return itemName_; }
    virtual void collectReasons(std::vector<Reason>& reasons);
    virtual void collectItemReasons(std::vector<Reason>& reasons, const CDB_Item_S& item);
    virtual void collectOptionReasons(std::vector<Reason>& reasons, const CDB_PickOne_S* choices);
    virtual void conditionsOf(std::vector<ConditionGroup>& groups,
                              const CDB_Constraint_S* constraints);
    virtual void showMessage(const std::vector<Reason>& reasons);
    virtual std::wstring itemLabel(const std::wstring& name);
    virtual std::wstring optionLabel(const std::wstring& name, const std::wstring& option);

    // The lines showMessage writes.
    std::vector<std::wstring> messageLines(const std::vector<Reason>& reasons);

  private:
    BalloonCoordinator(const std::wstring& name, const std::shared_ptr<Application>& model,
                       HWND window, MetaDataIF* metaData, std::shared_ptr<LocalStorage> storage,
                       std::shared_ptr<Command> dialogCommand, bool checkOptions)
        : Coordinator(name, model, window, metaData),
          storage_(std::move(storage)),
          dialogCommand_(std::move(dialogCommand)),
          checkOptions_(checkOptions) {}

    bool blocksIcon(const CDB_Item_S& item) const;
    std::wstring W(const std::wstring& key) const;
    std::wstring reasonLine(const Reason& reason);
    std::wstring conditionLine(const ConditionGroup& group);

    bool itemLevel_ = true;
    std::wstring optionName_;
    std::wstring itemName_;
    std::shared_ptr<GuiComponent> icon_;
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<Command> dialogCommand_;
    bool checkOptions_;
};
