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
#include "driver/gr/mono/qivs/post/postprocessor/tests/BmpFiles.h"
#include "fuzz/EditMachine.h"
#include "fuzz/FuzzMachine.h"
#include "fuzz/PageReaderSeeds.h"
#include "fuzz/TicketProvider.h"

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

// What the graphics module records for the test page and the benchmark pages: the page
// reader's drawing data, the job and page texts the job-language reader gets, and whole
// streams as the spool hooks get them.
// A form the edit module saves from the test page's drawing data.
bool formSeed(const std::vector<uint8_t>& drawing) {
    fuzz::openEditPrinter();
    CreateDirectoryA("C:\\forms", nullptr);
    const std::vector<uint8_t> job = fuzz::onePageJob(
        "@PJL SET SAVEFORMDATA = ON\n@PJL SET SAVEFORMPAGE = PAGE\n"
        "@PJL SET FORMFILENAME = \"C:\\\\forms\\\\seed.qff\"\n",
        drawing);
    fuzz::runEditJob(job.data(), job.size(), job.size());
    const std::string form = readAll(fuzz::machinePath("forms/seed.qff"));
    if (form.empty()) {
        std::cerr << "make_fuzz_seeds: the edit module saved no form\n";
        return false;
    }
    seed("form_file", "testpage.qff", form);
    return true;
}

// The PrintTicket provider's own tickets for the sample printer the recorded jobs printed on.
bool ticketSeeds() {
    if (!fuzz::openTicketProvider(L"Office 4536")) {
        std::cerr << "make_fuzz_seeds: the PrintTicket provider cannot be bound\n";
        return false;
    }
    int n = 0;
    for (const std::string& text : fuzz::providerTickets())
        seed("print_ticket", "provider" + std::to_string(n++) + ".xml", text);
    return n == 2;
}

// Image watermarks of each depth the library draws, and RLE8, behind the harness's two bytes
// (rotation and position; size in percent).
void bmpSeeds() {
    using bmpfiles::bmpFile;
    auto stripes = [](int x, int y) { return uint8_t((x / 7 + y / 3) % 4); };
    const std::vector<uint32_t> grays = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    const std::vector<uint32_t> colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const struct {
        const char* name;
        std::string head;
        bmpfiles::Bytes file;
    } files[] = {
        {"gray8.bmp", "\x00\x63",
         bmpFile(40, 20, 8, 0, grays, bmpfiles::rows8(40, 20, true, stripes))},
        {"colour8_topdown_turned90.bmp", "\x01\x31",
         bmpFile(40, -20, 8, 0, colours, bmpfiles::rows8(40, 20, false, stripes))},
        {"rle8_tiled.bmp", "\x1E\x09",
         bmpFile(40, 20, 8, 1, grays, bmpfiles::rle8(40, 20, stripes))},
        {"rgb24_turned270.bmp", "\x03\x63", bmpFile(2, 2, 24, 0, {}, bmpfiles::Bytes(16, 0x40))},
        {"mono1_turned180.bmp", "\x02\x63",
         bmpFile(16, 2, 1, 0, {0x000000, 0xFFFFFF},
                 bmpfiles::Bytes{0xF0, 0x0F, 0, 0, 0x0F, 0xF0, 0, 0})},
    };
    for (const auto& f : files)
        seed("bmp_watermark", f.name, f.head + std::string(f.file.begin(), f.file.end()));
}

bool recordedSeeds() {
    const std::vector<fuzz::RecordedJob> jobs = fuzz::recordedJobs();
    if (jobs.empty())
        return false;
    for (const auto& [name, bytes] : fuzz::pageReaderSeeds(jobs))
        seed("page_reader", name, bytes);
    for (const fuzz::RecordedJob& job : jobs) {
        // Behind the harness's write size: whole, and in pieces of 100 bytes.
        const std::string stream(job.stream.begin(), job.stream.end());
        seed("edit_stream", job.name, std::string(1, '\0') + stream);
        seed("edit_stream", job.name + "_cut100", std::string(1, char(100)) + stream);
        int n = 0;
        for (const std::string& text : fuzz::itemBodies(job.stream, 0xF3))
            seed("job_language", job.name + "_job" + std::to_string(n++), text);
        n = 0;
        for (const std::string& text : fuzz::itemBodies(job.stream, 0xF4))
            seed("job_language", job.name + "_page" + std::to_string(n++), text);
    }
    return formSeed(fuzz::firstPageData(jobs[0].stream)) && ticketSeeds();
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

    for (const char* extension : {".INF", ".inf"}) {
        for (const fs::path& inf : filesUnder(testdata / "sample/installer", extension))
            seed("inf_file", inf.parent_path().filename().string() + "_" + inf.filename().string(),
                 readAll(inf));
    }
    // Behind the harness's choice byte: 600 dpi mono with fore pattern 105, colour in cyan.
    const std::string patterns = readAll(testdata / "sample/copyguard/qivscopyguard.json");
    seed("copy_guard_pattern", "mono600", std::string(1, char(0x2A)) + patterns);
    seed("copy_guard_pattern", "cyan600", std::string(1, char(0x43)) + patterns);
    bmpSeeds();
    seed("registry_store", "store.dat", registryStore());
    devmodeSeeds();
    if (!recordedSeeds())
        return 1;
    std::cout << "make_fuzz_seeds: " << g_count << " seeds in " << g_out.string() << "\n";
    return 0;
}
