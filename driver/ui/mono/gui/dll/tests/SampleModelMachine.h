// The sample printer's settings model, with the customisation the printer's initialisation
// stores: toner saving, the output tray and the user code are locked, duplex is preset.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/tests/support/SampleDriverData.h"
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
    // The sample driver archive written as C:\drivers\<file> and a storage over it; empty when
    // either cannot be made.
    static std::shared_ptr<LocalStorage> openSampleStorage(const std::wstring& file) {
        const std::wstring archive = L"C:\\drivers\\" + file;
        CreateDirectoryW(L"C:\\drivers", nullptr);
        if (!testsupport::SampleDriverData().write(archive))
            return nullptr;
        return std::shared_ptr<LocalStorage>(
            LocalStorage::create(L"QIVS Test", L"p1", archive, {}, L"cfz"));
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
