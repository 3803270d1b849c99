// Writes the seed corpora of the fuzz targets, one folder per target, from the tests' sample
// data: readable seeds are copied (a ".lines" file gives one seed per line), binary ones
// (archives, model streams, compressed blocks, a registry store) are built here.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>
#include "common/foundation/CompressedBlock.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/ModelSsdList.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/tests/EveryKindModel.h"
#include "fuzz/FuzzMachine.h"
#include "fuzz/PageReaderSeeds.h"

namespace fs = std::filesystem;

namespace {

fs::path g_out;
int g_count = 0;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(g_out / target);
    std::ofstream(g_out / target / name, std::ios::binary | std::ios::trunc) << bytes;
    ++g_count;
}

void seed(const std::string& target, const std::string& name, const std::vector<BYTE>& bytes) {
    seed(target, name, std::string(bytes.begin(), bytes.end()));
}

// The files of seeds/<target>/ as they are, and each line of seeds/<target>.lines.
void copyReadableSeeds(const fs::path& seeds) {
    for (const auto& entry : fs::directory_iterator(seeds)) {
        const std::string target = entry.path().stem().string();
        if (entry.is_directory()) {
            for (const auto& file : fs::directory_iterator(entry.path()))
                seed(target, file.path().filename().string(), readAll(file.path()));
        } else if (entry.path().extension() == ".lines") {
            std::istringstream lines(readAll(entry.path()));
            std::string line;
            for (int i = 0; std::getline(lines, line); ++i)
                seed(target, "line" + std::to_string(i), line);
        }
    }
}

std::vector<fs::path> filesUnder(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == extension)
            files.push_back(entry.path());
    }
    return files;
}

// A model with one item of each stored kind.
std::vector<BYTE> modelStream() {
    CapsModel model;
    kindfixtures::addOneItemOfEachKind(model);
    SsdStream stream;
    model.writeSsd(&stream);
    return stream.bytes();
}

std::vector<BYTE> block(const std::string& bytes) {
    std::vector<BYTE> out;
    compressBlock(bytes.data(), static_cast<DWORD>(bytes.size()), &out);
    return out;
}

// A store with keys, values of each type and a printer-like tree, made by the registry calls.
std::string registryStore() {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QIVS 4536", 0, nullptr,
                    0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const wchar_t text[] = L"QIVS 4536";
    RegSetValueExW(key, L"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"QIVS 4536"),
                   sizeof(u"QIVS 4536"));
    DWORD v = 3;
    RegSetValueExW(key, L"Attributes", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    RegSetValueExW(key, L"Default DevMode", 0, REG_BINARY, reinterpret_cast<const BYTE*>(text), 12);
    RegCloseKey(key);
    RegCreateKeyExW(HKEY_USERS, L"TestUser\\Software\\QIVS", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    RegSetValueExW(key, L"", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(u"a\0b\0"), 10);
    RegCloseKey(key);
    return readAll(fuzz::machinePath(".machine/registry.dat"));
}

// The driver's own DEVMODE with a stream in each area, behind the harness's "seal" byte, and a
// bare public part behind a plain one.
void devmodeSeeds() {
    DrvDevmode_S record;
    std::memset(&record, 0, sizeof record);
    record.dmPublic.dmSpecVersion = DM_SPECVERSION;
    record.dmPublic.dmSize = kDrvDevmodePublicSize;
    record.dmPublic.dmDriverExtra = kDrvDevmodePrivateSize;
    record.signature = kDrvDevmodeSignature;
    const std::vector<BYTE> devmode = block("{\"duplex\":\"longedge\",\"copies\":\"2\"}");
    const std::vector<BYTE> plugin = block("{\"watermark\":\"a \\\"b\\\" \\\\ c\"}");
    std::memcpy(record.stream0, devmode.data(), devmode.size());
    std::memcpy(record.stream1, plugin.data(), plugin.size());
    record.stream1Flag = 1;
    std::vector<BYTE> bytes(1 + kDrvDevmodeSize);
    bytes[0] = 1;
    DrvDevmode::encode(record, bytes.data() + 1);
    seed("devmode", "own.dm", bytes);
    bytes.resize(1 + sizeof(DEVMODEW));
    bytes[0] = 0;
    bytes[1 + 70] = bytes[1 + 71] = 0;  // dmDriverExtra 0
    seed("devmode", "public.dm", bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_fuzz_seeds <corpus folder>\n";
        return 2;
    }
    fuzz::useFreshMachine();
    g_out = argv[1];
    const fs::path testdata = QIVS_TESTDATA_DIR;
    copyReadableSeeds(QIVS_FUZZ_SEEDS_DIR);

    int n = 0;
    for (const fs::path& json : filesUnder(testdata, ".json")) {
        const std::string text = readAll(json);
        seed("json_document", "sample" + std::to_string(n), text);
        seed("compressed_block", "json" + std::to_string(n), block(text));
        ++n;
    }
    seed("extension_list", "extension_info.json", readAll(testdata / "sample/extension_info.json"));
    n = 0;
    for (const fs::path& psd : filesUnder(testdata / "sample/models", ".psd"))
        seed("xml_document", "model" + std::to_string(n++), readAll(psd));

    testsupport::ZipBuilder driverData;
    driverData.directory((testdata / "sample/driverdata").string());
    seed("zip_archive", "driverdata.cfz", driverData.bytes());
    testsupport::ZipBuilder mixed;
    mixed.folder("gui/")
        .file("Gui/Main.json", "{\"main\": 1}", testsupport::ZipMethod::Deflated)
        .file("Data\\File.TXT", "stored", testsupport::ZipMethod::Stored)
        .file("./Readme", "readme", testsupport::ZipMethod::Stored);
    seed("zip_archive", "mixed.cfz", mixed.bytes());

    const std::vector<BYTE> model = modelStream();
    seed("model_stream", "model.ssd", model);
    seed("compressed_block", "model.block", block(std::string(model.begin(), model.end())));
    std::vector<ModelSsdRecord> records(2);
    records[0] = {L"QIVS 4536", L"models/qivs4536.psd", L"ssd/qivs4536.ssd", 0x1234};
    records[1] = {L"QIVS 4536 PS", L"models/qivs4536ps.psd", L"", -7};
    SsdStream list;
    ModelSsdList::write(list, records);
    seed("model_stream", "modellist.msl", list.bytes());
    seed("compressed_block", "modellist.block", ModelSsdList::toBlock(records));

    seed("registry_store", "store.dat", registryStore());
    devmodeSeeds();
    for (const auto& [name, bytes] : fuzz::pageReaderSeeds())
        seed("page_reader", name, bytes);
    std::cout << "make_fuzz_seeds: " << g_count << " seeds in " << g_out.string() << "\n";
    return 0;
}
