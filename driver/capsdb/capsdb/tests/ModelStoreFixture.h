// The sample model archive installed beside a module named as the database's own, with the
// driver's settings file and extension list, a host's printer data and printer information.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/SystemUtil.h"
#include "common/foundation/ZipArchive.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/foundation/tests/support/SampleModelArchive.h"
#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/ModuleHandle.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/PsdStore.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/tests/CaseText.h"
#include "driver/capsdb/capsdb/tests/HostDataFake.h"
#include "driver/capsdb/capsdb/tests/PrinterInfoHostFake.h"
#include "platform/testing/Machine.h"

namespace storetest {

// Ends in a backslash because file names are appended to it directly.
inline const std::wstring kDriverFolder = L"C:\\Drivers\\QIVS\\";
inline const std::wstring kArchive = kDriverFolder + L"tonvexcd.psz";
inline const std::wstring kDriverName = L"QIVS C500 Series";
// The name under which the host keeps the cached model. cachedHeader looks it up and cacheWrites
// searches the call log for it.
inline const std::wstring kCacheValue = L"CDB_SERIALIZEDPSD";

// Copies byte for byte without any conversion, so embedded NULs survive and bytes() reverses it.
inline std::string text(const std::vector<BYTE>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::vector<BYTE> bytes(const std::string& text) {
    return std::vector<BYTE>(text.begin(), text.end());
}

// A literal with its embedded NULs.
template <size_t N>
std::string raw(const char (&literal)[N]) {
    // N counts the closing NUL of the literal, hence N - 1: raw("a\0b") has N = 4 and gives three
    // characters. Building from the pointer alone would stop after "a".
    return std::string(literal, N - 1);
}

// SetUp installs the files and loads the module, then a test usually writes an archive, adjusts
// host, printer or writable, and calls open, load or loadAtOnce. Those calls read the members at
// that moment, so changes must come first.
class ModelStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const std::string module = platform::hostPath(kDriverFolder + L"tonvexcd.dll");
        fs::create_directories(fs::path(module).parent_path());
        // Overwriting is needed because the path is the same for each test, and copy_file throws
        // when the target already exists.
        fs::copy_file(QIVS_CAPSDB_MODULE, module, fs::copy_options::overwrite_existing);
        write(kDriverFolder + L"tonvexcl.ini",
              "[common_scope]\r\nExtension_Info_Filename=extension_info.json\r\n");
        write(kDriverFolder + L"extension_info.json", testsupport::sampleExtensionList());
        module_ = LoadLibraryW((kDriverFolder + L"tonvexcd.dll").c_str());
        // A failed load ends SetUp here, before the null handle is registered. TearDown still runs
        // then, which is why it checks module_.
        ASSERT_NE(module_, nullptr);
        setModuleHandle(module_);
        printer.texts = {{"driver", kDriverName}, {"printer", L"Office 4536"}};
    }
    void TearDown() override {
        // The registered handle is cleared before the library is freed, so it never refers to an
        // unloaded module.
        setModuleHandle(nullptr);
        if (module_)
            FreeLibrary(module_);
    }

    static void write(const std::wstring& path, const std::string& content) {
        // Keeps the path up to and including its last backslash. Without one, npos + 1 wraps to 0
        // and the folder text is empty.
        StorageFileAccess::createDirectories(path.substr(0, path.rfind(L'\\') + 1));
        // A failed ASSERT returns from this function only; the test that called it goes on and is
        // reported as failed.
        ASSERT_TRUE(StorageFileAccess::writeFile(path, bytes(content)));
    }
    static void writeArchive(const testsupport::SampleModelArchive& archive,
                             const std::wstring& path = kArchive) {
        ASSERT_TRUE(archive.write(path));
    }

    // A store over the model archive as model and document archive and the driver's
    // extension archive, as a normal load makes it.
    std::unique_ptr<PsdStore> open(const std::wstring& documentArchive = kArchive,
                                   const std::wstring& modelArchive = kArchive) {
        // The block is a member rather than a local because the adapter is given its address and
        // lives on after this call.
        block = printer.block();
        // The fake answers no wording database the generated items could ask.
        block.getLangDB = nullptr;
        // Replaces the adapter of an earlier call, which is destroyed at this point.
        info = std::make_unique<PrinterInfoAdapter>(&block, L"alice");
        return PsdStore::create(info.get(), DataAccessAdapter(host.block(writable)), modelArchive,
                                documentArchive, PsdStore::extBinPath(kDriverName));
    }
    std::unique_ptr<CapsModel> load(const std::wstring& id) {
        std::unique_ptr<PsdStore> store = open();
        // Gives null when the store cannot be opened. The store itself is gone once this returns,
        // while the model lives on with the caller.
        return store ? store->loadModel(id) : nullptr;
    }
    // The same load in one call, as the database makes it.
    std::unique_ptr<CapsModel> loadAtOnce(const std::wstring& id) {
        block = printer.block();
        block.getLangDB = nullptr;
        info = std::make_unique<PrinterInfoAdapter>(&block, L"alice");
        return PsdStore::loadModel(info.get(), DataAccessAdapter(host.block(writable)), kArchive,
                                   kArchive, PsdStore::extBinPath(kDriverName), id);
    }

    // The header of the printer's cached model; empty when there is none.
    SsdModelHeader cachedHeader() {
        SsdModelHeader header;
        auto it = host.values.find(kCacheValue);
        SsdStream stream;
        // The text is uncompressed only if the value exists, and the header is read only if that
        // succeeds; otherwise it stays as constructed.
        if (it != host.values.end() && stream.uncompressFromVector(it->second))
            header.read(stream);
        return header;
    }
    int cacheWrites() const {
        int n = 0;
        // rfind with position 0 matches at the start only, so this counts calls that begin with
        // "write:CDB_SERIALIZEDPSD:". The closing colon keeps out longer value names.
        for (const std::wstring& call : host.calls)
            n += call.rfind(L"write:" + kCacheValue + L":", 0) == 0;
        return n;
    }

    // One host serves the whole test, so a value written by one load is there for the next.
    HostDataFake host;
    bool writable = true;
    PrinterInfoHostFake printer;
    CDB_PrinterInfoAccess_S block{};
    // Declared after block, so it is destroyed before the data it points to.
    std::unique_ptr<PrinterInfoAdapter> info;

  private:
    HMODULE module_ = nullptr;
};

inline bool hasItem(const CapsModel& model, const std::wstring& name) {
    return model.findItem(name) != nullptr;
}

}  // namespace storetest
