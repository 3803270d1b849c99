/*
 * Two streams go out and back through FeatureStores, the registry stream under the printer and the
 * jobcode stream in the personal data. Each test reads before anything is stored, writes, reads
 * back and then tries writes that must be refused. Both directions share the fixture's one Encrypt
 * object, and the registry test also looks at the stored bytes directly to see that the text is
 * hidden.
 */
#include "driver/ui/mono/ddi/interface/datalayer/FeatureStores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/RegistryAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/DataLayerMachine.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

using namespace datalayer_test;

namespace {

// Compares byte for byte without a terminator, so it finds only text that stands unencoded as
// single-byte characters.
bool contains(const std::vector<BYTE>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class FeatureStoresTest : public DataLayerMachine {
  protected:
    void SetUp() override {
        DataLayerMachine::SetUp();
        // Made from module_, so the base set-up has to come first; TearDown releases it in the
        // reverse order.
        translator_.reset(Encrypt::create(module_));
    }
    void TearDown() override {
        translator_.reset();
        DataLayerMachine::TearDown();
    }
    std::unique_ptr<Encrypt> translator_;
};

}  // namespace

TEST_F(FeatureStoresTest, TheRegistryStreamIsStoredEncodedAndReadBack) {
    std::vector<BYTE> block;
    // A value that is not there yet counts as a successful read, unlike in the jobcode store
    // below.
    ASSERT_TRUE(FeatureStores::readRegistryStream(printer_.get(), &lock_, *translator_, block));
    EXPECT_TRUE(block.empty());  // nothing stored yet

    // Stored blocks are small enough to read in the clear, so the encoding must hide them.
    const std::vector<BYTE> stream(
        {'{', '"', 'm', 'e', 'm', 'o', 'r', 'y', '"', ':', '"', '5', '1', '2', '"', '}'});
    ASSERT_TRUE(FeatureStores::writeRegistryStream(printer_.get(), &lock_, *translator_, stream));
    std::vector<BYTE> stored;
    // Goes around FeatureStores to get the raw value, which decoding would otherwise turn back
    // into clear text.
    ASSERT_TRUE(RegistryAccess(printer_.get(), nullptr, L"PrinterDriverData")
                    .getBinary(L"Device_Settings", stored, L"ui_scope"));
    EXPECT_FALSE(contains(stored, "memory"));

    ASSERT_TRUE(FeatureStores::readRegistryStream(printer_.get(), &lock_, *translator_, block));
    // The block read back may be longer than what was written, so only its first 16 bytes are
    // compared.
    ASSERT_GE(block.size(), stream.size());
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), block.begin()));
    EXPECT_FALSE(FeatureStores::writeRegistryStream(printer_.get(), &lock_, *translator_, {}));
}

TEST_F(FeatureStoresTest, TheJobcodeStreamGoesToThePersonalData) {
    const std::vector<BYTE> stream = blockOf(R"({"usercode":"4711"})");
    std::vector<BYTE> block;
    EXPECT_FALSE(FeatureStores::readJobcodeStream(module_, &lock_, translator_.get(), &context_,
                                                  printer_.get(), block));
    ASSERT_TRUE(FeatureStores::writeJobcodeStream(module_, &lock_, translator_.get(), &context_,
                                                  printer_.get(), stream));
    ASSERT_TRUE(FeatureStores::readJobcodeStream(module_, &lock_, translator_.get(), &context_,
                                                 printer_.get(), block));
    EXPECT_EQ(textOf(block), R"({"usercode":"4711"})");
    EXPECT_FALSE(FeatureStores::writeJobcodeStream(module_, &lock_, translator_.get(), &context_,
                                                   printer_.get(), {}));
    // The stream is valid here; the missing Encrypt object alone makes the write fail.
    EXPECT_FALSE(FeatureStores::writeJobcodeStream(module_, &lock_, nullptr, &context_,
                                                   printer_.get(), stream));
}
