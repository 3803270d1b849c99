// The sample printer's settings model, with the customisation the printer's initialisation
// stores: toner saving, the output tray and the user code are locked, duplex is preset.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/RegistryAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/MetaDataMachine.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"

namespace guitest {

class SampleModelMachine : public datalayertest::MetaDataMachine {
  protected:
    void SetUp() override {
        MetaDataMachine::SetUp();
        if (HasFatalFailure())
            return;
        const std::string rcf = testsupport::readTestdata("sample/models/customize.rcf");
        RegistryAccess registry(printer.get(), &lock, L"PrinterDriverData");
        ASSERT_TRUE(registry.setBinary(L"UI_Customize", std::vector<BYTE>(rcf.begin(), rcf.end()),
                                       L"capsdb_scope"));
        metaData.reset(MetaData::create(module, &lock, printer.get(), &context, nullptr));
        ASSERT_NE(metaData, nullptr);
        model = Application::create(metaData.get(), nullptr, nullptr,
                                    std::make_shared<ApplicationRegistry>());
        ASSERT_NE(model, nullptr);
    }
    void TearDown() override {
        model.reset();
        metaData.reset();
        MetaDataMachine::TearDown();
    }

    std::unique_ptr<MetaDataIF> metaData;
    std::shared_ptr<Application> model;
};

}  // namespace guitest
