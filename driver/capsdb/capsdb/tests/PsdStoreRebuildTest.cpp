// Rebuilding archives: fresh serialised models and model lists, entries copied with their
// times, and the archive a rebuild writes loading without its documents.
#include "driver/capsdb/capsdb/tests/ModelStoreFixture.h"
#include "platform/testing/Clock.h"

using namespace storetest;
using testsupport::SampleModelArchive;
using testsupport::ZipTime;

namespace {

const std::wstring kOutput = kDriverFolder + L"rebuilt.psz";

// The sample keeps its times in wider integers, so the fields are narrowed to 16 bits to compare
// with what getEntryTime returns.
DateTime dateOf(const ZipTime& t) {
    return DateTime{static_cast<uint16_t>(t.year),   static_cast<uint16_t>(t.month),
                    static_cast<uint16_t>(t.day),    static_cast<uint16_t>(t.hour),
                    static_cast<uint16_t>(t.minute), static_cast<uint16_t>(t.second)};
}

// A failed read is recorded with EXPECT, since ASSERT cannot leave a function that returns a
// value. The list is then decoded from whatever the block holds, and the caller's comparison
// reports the rest.
std::vector<ModelSsdRecord> listOf(ZipArchive& archive) {
    std::vector<BYTE> block;
    EXPECT_TRUE(archive.read(L"modelssdlist.msl", block));
    return ModelSsdList::fromBlock(block);
}

// Gives the checksum a list record should hold for a document: the byte sum of the sample's text,
// cast to the signed type of the record's last field.
int32_t sumOf(const SampleModelArchive& sample, const std::string& name) {
    return static_cast<int32_t>(SampleModelArchive::byteSum(sample.entry(name)));
}

}  // namespace

TEST_F(ModelStoreTest, ARebuildWritesFreshSerialisedModelsAndKeepsEntryTimes) {
    // Three different times, so that a time found in the output can be traced to the one entry it
    // was taken from.
    const ZipTime model{2023, 3, 15, 10, 20, 30};
    const ZipTime generic{2022, 11, 2, 7, 0, 0};
    const ZipTime inner{2021, 12, 24, 18, 30, 10};
    SampleModelArchive sample;
    sample.at("qivs4536.psd", model).at("velmoprinter.psd", generic).at("innerdata.psd", inner);
    // An archive built before: a serialised entry that no longer reads, and its list.
    sample.set("qivs4536_7.ssd", "stale")
        .set("modelssdlist.msl",
             text(ModelSsdList::toBlock({{L"QIVS 4536", L"qivs4536.psd", L"qivs4536_7.ssd", 0},
                                         {L"QIVS 4530", L"qivs4536.psd", L"qivs4536_7.ssd", 0},
                                         {L"Velmo Printer", L"velmoprinter.psd", L"", 0}})));
    writeArchive(sample);
    // SYSTEMTIME has the weekday in third place: 5 is Friday and 12 is the day. The list entry's
    // expected DateTime below has no weekday and therefore reads 2026, 6, 12.
    SYSTEMTIME now{2026, 6, 5, 12, 9, 41, 52, 0};
    platform::clock::fix(now);

    std::unique_ptr<PsdStore> store = open();
    ASSERT_TRUE(store);
    // The second argument picks the extension archive as the source, here off. With the third one
    // on, the output gets serialised models and .chk entries; the next test turns it off and gets
    // neither.
    ASSERT_TRUE(store->updateSsd(kOutput, false, true));
    // The store goes before the output is opened, so the checks below rest on the written file
    // alone.
    store.reset();
    EXPECT_TRUE(host.values.empty()) << "a rebuild caches nothing in the printer's data";

    std::unique_ptr<ZipArchive> out(ZipArchive::open(kOutput));
    ASSERT_TRUE(out);
    // The stale qivs4536_7.ssd is gone and a new qivs4536_0.ssd stands in its place, while the
    // extension documents are carried over. The comparison also fixes the order of the names.
    EXPECT_EQ(
        out->listNames(),
        (std::vector<std::wstring>{
            L"actiondata.psd", L"extension/booklet/booklet.psd",
            L"extension/booklet/extensioninnerdata.psd", L"extension/finisher/finisher.psd",
            L"innerdata.psd", L"modelssdlist.msl", L"qivs4536.chk", L"qivs4536.psd",
            L"qivs4536_0.ssd", L"velmoprinter.chk", L"velmoprinter.psd", L"velmoprinter_0.ssd"}));
    EXPECT_EQ(out->getEntryTime(L"qivs4536.psd"), dateOf(model));
    EXPECT_EQ(out->getEntryTime(L"innerdata.psd"), dateOf(inner));
    EXPECT_EQ(out->getEntryTime(L"qivs4536.chk"), dateOf(ZipTime()));
    // A new serialised model takes the time of the document it was made from, not the time of the
    // rebuild. The list is the entry here that carries the fixed clock's time.
    EXPECT_EQ(out->getEntryTime(L"qivs4536_0.ssd"), dateOf(model));
    EXPECT_EQ(out->getEntryTime(L"velmoprinter_0.ssd"), dateOf(generic));
    EXPECT_EQ(out->getEntryTime(L"modelssdlist.msl"), (DateTime{2026, 6, 12, 9, 41, 52}));
    std::vector<BYTE> document;
    ASSERT_TRUE(out->read(L"qivs4536.psd", document));
    EXPECT_EQ(text(document), sample.entry("qivs4536.psd"));

    // The old list had 0 as its sums. The new records hold the byte sum of their document, so the
    // two QIVS names, which share one document and one serialised entry, also share one sum.
    const int32_t sum = sumOf(sample, "qivs4536.psd");
    const int32_t genericSum = sumOf(sample, "velmoprinter.psd");
    EXPECT_EQ(listOf(*out),
              (std::vector<ModelSsdRecord>{
                  {L"QIVS 4536", L"qivs4536.psd", L"qivs4536_0.ssd", sum},
                  {L"QIVS 4530", L"qivs4536.psd", L"qivs4536_0.ssd", sum},
                  {L"Velmo Printer", L"velmoprinter.psd", L"velmoprinter_0.ssd", genericSum}}));

    // The rebuilt archive loads its models without parsing: its documents come from an
    // archive without the inner document, with which nothing could be parsed.
    writeArchive(SampleModelArchive().remove("innerdata.psd"), kDriverFolder + L"noinner.psz");
    store = open(kDriverFolder + L"noinner.psz", kOutput);
    ASSERT_TRUE(store);
    std::unique_ptr<CapsModel> loaded = store->loadModel(L"QIVS 4530");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(hasItem(*loaded, L"staple"));
    // The model was asked for by its clone name, yet the cached header names the main model and
    // lists the clone beside it.
    EXPECT_EQ(cachedHeader().modelId, L"QIVS 4536");
    EXPECT_EQ(cachedHeader().cloneIds, std::vector<std::wstring>{L"QIVS 4530"});
    EXPECT_TRUE(store->loadModel(L"Velmo Printer"));
}

TEST_F(ModelStoreTest, ARebuildFromTheExtensionArchiveListsOnlyItsOwnModels) {
    writeArchive(SampleModelArchive());
    // The kit names QIVS 4536, which the main archive has too, next to a model and a clone of its
    // own. The expected list leaves the shared name out.
    const std::string kit =
        "<psd version='1.0'><model id='QIVS 4536'/><model id='QIVS 4536F'>"
        "<clonemodel id='QIVS 4530F'/><item name='x' category='attribute' default='1'/>"
        "</model></psd>";
    const std::string finisher =
        "<extensionpsd version='1.0'><merge txpath='/psd/model/item'><item name='y'/></merge>"
        "</extensionpsd>";
    const std::wstring raw = PsdStore::commonFolderPath(kDriverName) + L"\\extraw.psz";
    write(raw, testsupport::ZipBuilder()
                   .file("finisherkit.psd", kit)
                   .file("extension/finisher/finisher.psd", finisher)
                   .file("finisherkit_0.ssd", "old")
                   .bytes());
    // The adapter keeps a pointer to the block, so the block is filled again first and the adapter
    // is made on it afterwards.
    block = printer.block();
    info = std::make_unique<PrinterInfoAdapter>(&block, L"alice");
    std::unique_ptr<PsdStore> store =
        PsdStore::create(info.get(), DataAccessAdapter(host.block()), kArchive, kArchive, raw);
    ASSERT_TRUE(store);
    const std::wstring tmp = PsdStore::commonFolderPath(kDriverName) + L"\\tmp_extbin.psz";
    // The extension archive is the source this time and no serialised models are asked for, so the
    // old finisherkit_0.ssd is dropped without a successor.
    ASSERT_TRUE(store->updateSsd(tmp, true, false));
    store.reset();

    std::unique_ptr<ZipArchive> out(ZipArchive::open(tmp));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->listNames(),
              (std::vector<std::wstring>{L"extension/finisher/finisher.psd", L"finisherkit.psd",
                                         L"modelssdlist.msl"}));
    const int32_t sum = static_cast<int32_t>(SampleModelArchive::byteSum(kit));
    // Without serialised models the third field stays empty, but the sum is still that of the kit.
    // The clone comes before its model here, the reverse of the first test, and the comparison
    // depends on that order.
    EXPECT_EQ(listOf(*out),
              (std::vector<ModelSsdRecord>{{L"QIVS 4530F", L"finisherkit.psd", L"", sum},
                                           {L"QIVS 4536F", L"finisherkit.psd", L"", sum}}));
}

TEST_F(ModelStoreTest, ARebuildWithoutItsSourceOrOutputWritesNothing) {
    writeArchive(SampleModelArchive());
    std::unique_ptr<PsdStore> store = open();
    ASSERT_TRUE(store);
    // No extension archive is installed.
    EXPECT_FALSE(store->updateSsd(kOutput, true, false));
    EXPECT_FALSE(StorageFileAccess::exists(kOutput));
    // The folder "missing" does not exist, so the output cannot be created and the rebuild reports
    // failure.
    EXPECT_FALSE(store->updateSsd(kDriverFolder + L"missing\\out.psz", false, true));
}
