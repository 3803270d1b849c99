// The capability database module installed with the sample model archive for a stand-in
// printer of the sample model, loaded through the platform loader, with host blocks over the
// printer as the printer interface module builds them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/tests/support/SampleModelArchive.h"
#include "tools/cdblist/CdbModule.h"
#include "tools/sampleprinter/SamplePrinter.h"
#include "tools/cdblist/SpoolerHost.h"

namespace cdbtest {

inline const std::wstring kPrinter = L"Office 4536";

class CdbModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sampleprinter::installSamplePrinter(kPrinter, QIVS_CAPSDB_MODULE));
        cdb = std::make_unique<CdbModule>(sampleprinter::installedModulePath());
        ASSERT_TRUE(cdb->isBound());
        host = std::make_unique<SpoolerHost>(kPrinter);
        ASSERT_TRUE(host->isOpen());
        data = host->dataAccess();
        info = host->printerInfo();
    }
    void TearDown() override {
        for (CDB_ObjectHandle object : objects_) {
            cdb->ReleaseObject(object);
        }
    }

    // The driver folder's file beside the module.
    static std::wstring besideModule(const std::wstring& name) {
        const std::wstring module = sampleprinter::installedModulePath();
        return module.substr(0, module.rfind(L'\\') + 1) + name;
    }
    static void replaceArchive(const testsupport::SampleModelArchive& archive) {
        ASSERT_TRUE(archive.write(besideModule(L"tonvexcd.psz")));
    }

    // A new object, released at the end of the test; null when creation fails.
    CDB_ObjectHandle create(const std::wstring& model = sampleprinter::kSampleModel) {
        CDB_ObjectHandle object =
            cdb->CreateObject(model.c_str(), &data, &info, L"alice", 0, 0, nullptr);
        if (object) {
            objects_.push_back(object);
        }
        return object;
    }

    // A name list as texts, released.
    std::vector<std::wstring> names(CDB_Name_S* list) {
        std::vector<std::wstring> texts;
        for (CDB_Name_S* name = list; name; name = name->next) {
            EXPECT_EQ(name->tag, kCdbTagName);
            texts.push_back(name->name);
        }
        cdb->ReleaseList(list);
        return texts;
    }
    // A returned string as a text, released; "<null>" for null.
    std::wstring text(wchar_t* value) {
        if (!value) {
            return L"<null>";
        }
        std::wstring copy = value;
        cdb->ReleaseStream(value);
        return copy;
    }
    std::wstring currentValue(CDB_ObjectHandle object, const wchar_t* item) {
        return text(cdb->GetItemCurrentValue(object, item));
    }

    // The option names of a pickone item as listed.
    static std::vector<std::wstring> optionNames(const CDB_Item_S& item) {
        std::vector<std::wstring> list;
        for (auto* option = static_cast<const CDB_PickOne_S*>(item.kindRecord); option;
             option = option->next) {
            list.push_back(option->name);
        }
        return list;
    }
    static bool contains(const std::vector<std::wstring>& list, const std::wstring& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    }

    std::unique_ptr<CdbModule> cdb;
    std::unique_ptr<SpoolerHost> host;
    CDB_DataAccess_S data{};
    CDB_PrinterInfoAccess_S info{};

  private:
    std::vector<CDB_ObjectHandle> objects_;
};

}  // namespace cdbtest
