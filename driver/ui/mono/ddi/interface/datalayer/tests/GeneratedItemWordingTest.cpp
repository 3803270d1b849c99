// The capability database's generated custom paper registers over the real host blocks: the
// display name of the entries comes from the printer's wording database.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DatabaseFactory.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/MetaDataMachine.h"
#include "platform/testing/Machine.h"

namespace datalayertest {
namespace {

class GeneratedItemWordingTest : public MetaDataMachine {
  protected:
    // The display text of a paper-size option, as the client reports it.
    std::wstring displayString(const wchar_t* option) {
        std::unique_ptr<DatabaseFactoryIF> factory(
            DatabaseFactoryIF::create(module, &lock, printer.get(), &context, nullptr));
        if (!factory || !factory->getCapsDB()) {
            ADD_FAILURE() << "no capability database client";
            return std::wstring();
        }
        CapsDBIF* client = factory->getCapsDB();
        wchar_t* text = client->getDisplayString(L"documentsize", option);
        std::wstring copy = text ? text : L"(null)";
        client->releaseStream(text);
        return copy;
    }
};

TEST_F(GeneratedItemWordingTest, TheEntriesAreNamedInTheUsersLanguage) {
    EXPECT_EQ(displayString(L"custompapersize1"), L"Custom Paper Size1(210.0 x 297.0 mm)");
    platform::setMachineSetting(L"UiLanguage", L"1041");
    EXPECT_EQ(displayString(L"custompapersize2"),
              L"\u30e6\u30fc\u30b6\u30fc\u8a2d\u5b9a\u30b5\u30a4\u30ba2(210.0 x 297.0 mm)");
}

}  // namespace
}  // namespace datalayertest
