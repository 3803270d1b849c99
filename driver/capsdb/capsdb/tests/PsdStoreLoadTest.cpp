// Loading models through the store: the printer's cache, the documents, the check document,
// plug-in and extension documents, and what damaged sources give.
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/PoeItem.h"
#include "driver/capsdb/capsdb/StorageItem.h"
#include "driver/capsdb/capsdb/tests/ModelStoreFixture.h"

using namespace storetest;
using testsupport::SampleModelArchive;

namespace {

// Drives model loading end to end: an archive is written to disk, a model is loaded through a
// store, and the result is judged by its items, the header of the cached block and the number of
// cache writes. A load can be answered from the block kept in the host's values or by parsing the
// archive's documents, and what was learned about an archive is also shared between stores. The
// tests therefore steer two kinds of state: they replace or edit the host to control the cached
// block, and rewrite the archive to control what a store finds. Where writes are counted, the
// host's recorded calls are cleared, or the count is taken, just before the load in question.
const std::wstring k4536 = L"QIVS 4536";
const std::wstring k4530 = L"QIVS 4530";

// The sum is brought to a signed 32-bit value, the form in which the tests compare it with a
// header's checksum and put it into a model list record.
int32_t sumOf(const std::string& document) {
    return static_cast<int32_t>(SampleModelArchive::byteSum(document));
}

}  // namespace

// Checks the full cycle: the first load parses and writes one block, the second takes the model
// from that block. The second load asks for the clone id, so it also proves that the ids in the
// header are matched and not just the model id.
TEST_F(ModelStoreTest, ParsesOnceThenLoadsFromThePrintersCacheByCloneId) {
    SampleModelArchive sample;
    writeArchive(sample);
    std::unique_ptr<CapsModel> parsed = load(k4536);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(hasItem(*parsed, L"staple"));
    EXPECT_TRUE(hasItem(*parsed, L"pdl"));  // an inner item added to every model
    EXPECT_EQ(parsed->customized(), 0);
    EXPECT_EQ(cacheWrites(), 1);
    SsdModelHeader header = cachedHeader();
    EXPECT_EQ(header.modelId, k4536);
    EXPECT_EQ(header.cloneIds, std::vector<std::wstring>{k4530});
    EXPECT_EQ(header.documentEntry, L"qivs4536.psd");
    EXPECT_EQ(header.checksum, sumOf(sample.entry("qivs4536.psd")));

    // Without the inner document nothing can be parsed: what loads comes from the cache.
    writeArchive(SampleModelArchive(sample).remove("innerdata.psd"));
    // Forgets the write made by the first load, so the count of 0 below speaks for the second load
    // alone.
    host.calls.clear();
    std::unique_ptr<CapsModel> cached = load(k4530);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->itemList().size(), parsed->itemList().size());
    EXPECT_TRUE(hasItem(*cached, L"staple"));
    EXPECT_EQ(cacheWrites(), 0);
    // The cached block does not name this model, so the load has to parse, and parsing fails
    // without the inner document. This shows that the cache does not answer for an unrelated id.
    EXPECT_FALSE(load(L"Velmo Printer"));
}

// The header takes the id that was asked for as its model id, even when that is a clone id. The
// clone list stays as it is, so here the same id stands in both fields.
TEST_F(ModelStoreTest, AModelAskedForByItsCloneIdIsCachedUnderThatId) {
    writeArchive(SampleModelArchive());
    ASSERT_TRUE(load(k4530));
    SsdModelHeader header = cachedHeader();
    EXPECT_EQ(header.modelId, k4530);
    EXPECT_EQ(header.cloneIds, std::vector<std::wstring>{k4530});
}

// The cached block carries the byte sum of the document it was parsed from. Adding a comment to
// the document changes that sum but not the model's content, so the second write can only come
// from the checksum comparison.
TEST_F(ModelStoreTest, AChangedDocumentForcesAReparse) {
    SampleModelArchive sample;
    writeArchive(sample);
    ASSERT_TRUE(load(k4536));
    const std::string changed = sample.entry("qivs4536.psd") + "<!-- revised -->\n";
    // Edited after it shipped: the check document still vouches for the old bytes.
    writeArchive(
        SampleModelArchive(sample)
            .set("qivs4536.psd", changed)
            .set("qivs4536.chk", SampleModelArchive::checkDocument(sample.entry("qivs4536.psd"))));
    host.calls.clear();
    std::unique_ptr<CapsModel> model = load(k4536);
    ASSERT_TRUE(model);
    EXPECT_EQ(cacheWrites(), 1);
    EXPECT_EQ(cachedHeader().checksum, sumOf(changed));
    EXPECT_EQ(model->customized(), 1);
}

// With no document there is no sum to compare, and the cached block is then accepted as it stands.
// The check document is removed too, and the load still writes nothing.
TEST_F(ModelStoreTest, ACachedModelWhoseDocumentIsGoneIsStillUsed) {
    SampleModelArchive sample;
    writeArchive(sample);
    ASSERT_TRUE(load(k4536));
    writeArchive(SampleModelArchive(sample).remove("qivs4536.psd").remove("qivs4536.chk"));
    host.calls.clear();
    EXPECT_TRUE(load(k4536));
    EXPECT_EQ(cacheWrites(), 0);
}

// The flag is 0 only when a check document is well formed, has the expected root and version, and
// holds a key whose value equals the document's sum in hexadecimal. Whatever else the check
// document holds gives 1, but the model must still load.
TEST_F(ModelStoreTest, TheCheckDocumentDecidesTheCustomisedFlag) {
    SampleModelArchive sample;
    const uint32_t sum = SampleModelArchive::byteSum(sample.entry("qivs4536.psd"));
    char hex[16];
    // Hexadecimal without a prefix is the form a vouching key holds. A 32-bit value needs at most
    // 8 digits and a terminator, so 16 characters are enough.
    std::snprintf(hex, sizeof(hex), "%x", sum);
    const std::string good = hex;
    // An entry that is present but empty and an entry that is absent are separate cases, which is
    // why absence is marked by a dash and not by an empty string.
    struct Case {
        const char* what;
        std::string check;  // "-" for no check document
        int customized;
    };
    const Case cases[] = {
        {"vouching", "<psdhash version='1.0'><key value='" + good + "'/></psdhash>", 0},
        {"key after another element",
         "<psdhash version='1.0'><note/><key value='" + good + "'/></psdhash>", 0},
        {"no check document", "-", 1},
        {"empty", "", 1},
        {"not XML", "<psdhash version='1.0'><key value='" + good + "'>", 1},
        {"other root", "<psd version='1.0'><key value='" + good + "'/></psd>", 1},
        {"other version", "<psdhash version='1.1'><key value='" + good + "'/></psdhash>", 1},
        {"no key", "<psdhash version='1.0'><hash value='" + good + "'/></psdhash>", 1},
        {"no value", "<psdhash version='1.0'><key/></psdhash>", 1},
        {"another sum", "<psdhash version='1.0'><key value='1234'/></psdhash>", 1},
        {"not a number", "<psdhash version='1.0'><key value='zz'/></psdhash>", 1},
    };
    for (const Case& c : cases) {
        // Starts from an archive without check documents, so the dash case really has none and the
        // other cases have just the one set here.
        SampleModelArchive archive = SampleModelArchive(sample).withoutChecks();
        if (c.check != "-")
            archive.set("qivs4536.chk", c.check);
        writeArchive(archive);
        // An empty host holds no cached model. Without this, a later case could be answered by the
        // model cached in an earlier one, along with its flag.
        host = HostDataFake();
        std::unique_ptr<CapsModel> model = load(k4536);
        ASSERT_TRUE(model) << c.what;
        EXPECT_EQ(model->customized(), c.customized) << c.what;
    }
}

TEST_F(ModelStoreTest, PluginAndInstalledExtensionDocumentsAreMergedIn) {
    // Wraps content in a one-merge document. The path goes into a double-quoted attribute because
    // the paths used below contain single quotes, as in item[@name='watermark'].
    auto merge = [](const std::string& root, const std::string& path, const std::string& content) {
        return "<" + root + " version=\"1.0\"><merge txpath=\"" + path + "\">" + content +
               "</merge></" + root + ">";
    };
    // A new feature of the sample model, added by a merge that finds nothing to complete.
    auto feature = [&](const std::string& root, const std::string& name) {
        return merge(root, "/psd/model[@id='QIVS 4536']/item[@name='" + name + "']",
                     "<item name='" + name +
                         "' category='feature' type='pickone' default='off'>"
                         "<pickone name='off'/><pickone name='on'/></item>");
    };
    // The same kind of merge aimed at the inner document: no inner item has the name yet, so the
    // merge adds one.
    auto innerItem = [&](const std::string& root, const std::string& name) {
        return merge(
            root, "/innerpsd/item[@name='" + name + "']",
            "<item name='" + name + "' category='attribute' default='1' inneritem='yes'/>");
    };
    // Each plug-in or extension brings up to two documents, one merged into the model and one into
    // the inner data. The broken plug-in has another version and a merge without a path; the model
    // has to load in spite of it.
    SampleModelArchive sample;
    sample.set("plugin/watermark/watermark.psd", feature("pluginpsd", "watermark"))
        .set("plugin/watermark/plugininnerdata.psd", innerItem("pluginpsd", "wm_inner"))
        .set("extension/finisher/finisher.psd", feature("extensionpsd", "booklet"))
        .set("extension/finisher/extensioninnerdata.psd", innerItem("extensionpsd", "fin_inner"))
        .set("extension/stapler/stapler.psd", feature("extensionpsd", "saddle"))
        .set("plugin/broken/broken.psd", "<pluginpsd version='1.1'><merge/></pluginpsd>");
    writeArchive(sample);
    std::unique_ptr<CapsModel> model = load(k4536);
    ASSERT_TRUE(model);
    // One name for each of the four merged documents, so a failure tells which kind of document
    // was not taken in.
    for (const wchar_t* name : {L"watermark", L"wm_inner", L"booklet", L"fin_inner"})
        EXPECT_TRUE(hasItem(*model, name)) << narrow(name);
    // "stapler" is not an installed extension.
    EXPECT_FALSE(hasItem(*model, L"saddle"));

    // Without a driver name no extension is installed; plug-ins still merge.
    printer.texts.erase("driver");
    // The model cached above already contains the extension items. A new host forces a parse, so
    // the result reflects the printer without its driver name.
    host = HostDataFake();
    model = load(k4536);
    ASSERT_TRUE(model);
    EXPECT_TRUE(hasItem(*model, L"watermark"));
    EXPECT_FALSE(hasItem(*model, L"booklet"));
    EXPECT_FALSE(hasItem(*model, L"fin_inner"));
}

// Creating a store is refused as a whole when the model archive cannot name any model. The last
// two cases include a usable document, which shows that a bad or empty model list is not made up
// for by scanning the documents.
TEST_F(ModelStoreTest, ABadModelArchiveGivesNoStore) {
    struct Case {
        const char* what;
        std::string content;  // "-" for no file
    };
    // The damaged list goes through raw because its text has zero bytes inside; a string built
    // from a plain character pointer would end at the first of them.
    const Case cases[] = {
        {"missing", "-"},
        {"not a zip archive", "PK\x03\x04 but nothing after"},
        {"no model document",
         testsupport::ZipBuilder().file("innerdata.psd", "<innerpsd/>").bytes()},
        {"a model list of no models",
         testsupport::ZipBuilder()
             .file("qivs4536.psd", SampleModelArchive().entry("qivs4536.psd"))
             .file("modelssdlist.msl", text(ModelSsdList::toBlock({})))
             .bytes()},
        {"a model list that does not decompress",
         testsupport::ZipBuilder()
             .file("qivs4536.psd", SampleModelArchive().entry("qivs4536.psd"))
             .file("modelssdlist.msl", raw("\x10\0\0\0garbage"))
             .bytes()},
    };
    for (const Case& c : cases) {
        // Removes what the previous case wrote, so that the missing case finds no file. The result
        // is not checked, since there may be nothing to delete.
        DeleteFileW(kArchive.c_str());
        if (c.content != "-")
            write(kArchive, c.content);
        EXPECT_FALSE(open()) << c.what;
    }
    // From here the model archive is good, so the refusal below is due to the document archive
    // alone.
    writeArchive(SampleModelArchive());
    EXPECT_FALSE(open(kDriverFolder + L"missing.psz")) << "missing document archive";
    DataAccessAdapter none;
    // A null first argument gives an empty pointer, not a store that fails later.
    EXPECT_FALSE(PsdStore::create(nullptr, none, kArchive, kArchive, L""));
}

// The one-call load skips the model table when the cached model vouches for it; it must
// still answer as a store and its load do, above all where the store could not be made.
TEST_F(ModelStoreTest, ALoadInOneCallAnswersAsAStoreAndItsLoad) {
    SampleModelArchive sample;
    writeArchive(sample);
    ASSERT_TRUE(load(k4536));
    // Keeps the block as the sample's parse left it. It is put back before every load below,
    // because a load that parses again may replace it.
    const std::vector<BYTE> cached = host.values.at(kCacheValue);
    const std::string document = sample.entry("qivs4536.psd");
    // A list that agrees with the archive: the model's id, its document and that document's true
    // sum, so the cached block remains valid under it.
    const std::vector<ModelSsdRecord> listed = {{k4536, L"qivs4536.psd", L"", sumOf(document)}};
    struct Case {
        const char* what;
        std::string archive;
        bool loads;
    };
    // The cached block is good throughout, so the cases turn on the archive. A changed or absent
    // document still gives a model, by parsing or from the cache, but an archive that gives no
    // store must give no model either, even with a matching block at hand.
    const Case cases[] = {
        {"the sample", sample.builder().bytes(), true},
        {"the document changed",
         SampleModelArchive(sample)
             .set("qivs4536.psd", document + "<!-- revised -->")
             .builder()
             .bytes(),
         true},
        {"the document gone, another model left",
         SampleModelArchive(sample).remove("qivs4536.psd").builder().bytes(), true},
        {"no model document left",
         testsupport::ZipBuilder().file("innerdata.psd", "<innerpsd/>").bytes(), false},
        {"a model list of no models beside the current document",
         testsupport::ZipBuilder()
             .file("qivs4536.psd", document)
             .file("modelssdlist.msl", text(ModelSsdList::toBlock({})))
             .bytes(),
         false},
        {"a model list naming the model",
         testsupport::ZipBuilder()
             .file("qivs4536.psd", document)
             .file("modelssdlist.msl", text(ModelSsdList::toBlock(listed)))
             .bytes(),
         true},
        {"not a zip archive", "PK\x03\x04 but nothing after", false},
    };
    for (const Case& c : cases) {
        // Each case twice: the second finds what the first shared under the archive's mark.
        write(kArchive, c.archive);
        for (int pass = 0; pass < 2; ++pass) {
            // Both ways of loading start from the same block; otherwise the first could leave a
            // fresh one that makes the second one's work easier.
            host.values[kCacheValue] = cached;
            std::unique_ptr<CapsModel> atOnce = loadAtOnce(k4536);
            host.values[kCacheValue] = cached;
            std::unique_ptr<CapsModel> stored = load(k4536);
            // Each result is held against the expected answer and not just against the other, so
            // two loads that are wrong in the same way still fail.
            EXPECT_EQ(bool(atOnce), c.loads) << c.what << ", pass " << pass;
            EXPECT_EQ(bool(stored), c.loads) << c.what << ", pass " << pass;
            if (atOnce && stored) {
                EXPECT_EQ(atOnce->itemList().size(), stored->itemList().size()) << c.what;
            }
        }
    }
}

// The model archive is enough by itself: an extension archive that cannot be read costs neither
// the store nor its models.
TEST_F(ModelStoreTest, ABadExtensionArchiveIsIgnored) {
    writeArchive(SampleModelArchive());
    write(PsdStore::extBinPath(kDriverName), "not an archive");
    std::unique_ptr<PsdStore> store = open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->loadModel(k4536));
}

// Every unusable block must lead to a parse and be replaced by a good one, while a value stored
// beside it under another name stays byte for byte the same.
TEST_F(ModelStoreTest, ABadCachedValueFallsBackToTheDocumentsAndKeepsOtherData) {
    writeArchive(SampleModelArchive());
    const std::vector<BYTE> customisation = bytes("<rcf version='1.0'/>");
    struct Case {
        const char* what;
        std::vector<BYTE> cached;
    };
    SsdStream otherModel;
    // This block is well formed and compresses properly, so it can be turned down only for the
    // model it names.
    SsdModelHeader{L"Velmo Printer", {}, L"velmoprinter.psd", 0}.write(otherModel);
    // The cases fail at different depths: the data does not decompress, is shorter than four
    // bytes, decompresses to nothing, or holds a valid header for another model.
    const Case cases[] = {
        {"garbage", bytes(raw("\x40\0\0\0not a zlib stream"))},
        {"too short", bytes(raw("\1\0\0"))},
        {"a header without its fields", SsdStream().compressToVector()},
        {"another model", otherModel.compressToVector()},
    };
    for (const Case& c : cases) {
        host = HostDataFake();
        host.values[kCacheValue] = c.cached;
        host.values[L"UI_Customize"] = customisation;
        std::unique_ptr<CapsModel> model = load(k4536);
        ASSERT_TRUE(model) << c.what;
        EXPECT_TRUE(hasItem(*model, L"staple")) << c.what;
        EXPECT_EQ(cachedHeader().modelId, k4536) << c.what;
        EXPECT_EQ(host.values[L"UI_Customize"], customisation) << c.what;
        // Two values remain, the replaced block and the customisation, so the fallback leaves no
        // further value behind.
        EXPECT_EQ(host.values.size(), 2u) << c.what;
    }
}

// Loads of one cached block each get a model of their own, as each one's read would give it;
// a block of other content, of another size or the same, is read.
TEST_F(ModelStoreTest, EachLoadOfTheCachedModelIsItsOwnAndANewBlockIsRead) {
    writeArchive(SampleModelArchive());
    ASSERT_TRUE(load(k4536));
    std::unique_ptr<CapsModel> first = load(k4536);
    ASSERT_TRUE(first);
    // Changing the first model makes any sharing visible: if the second load returned the same
    // items, it would show saddle and not off.
    ASSERT_TRUE(first->findItem(L"staple")->setCurrentValue(L"saddle", kSetForced));
    std::unique_ptr<CapsModel> second = load(k4536);
    ASSERT_TRUE(second);
    EXPECT_NE(second->findItem(L"staple"), first->findItem(L"staple"));
    EXPECT_EQ(second->findItem(L"staple")->currentValue(), L"off");
    EXPECT_EQ(second->itemList().size(), first->itemList().size());

    SsdStream cached;
    ASSERT_TRUE(cached.uncompressFromVector(host.values[kCacheValue]));
    // The lengths are chosen on purpose. The value 1 makes the content longer than the original,
    // 22 makes it one character longer again, and 33 has the same length as 22, so that last block
    // can be told from the one before only by its content.
    for (const wchar_t* value : {L"1", L"22", L"33"}) {
        // Each round starts from the original content, so the block holds one added item and not
        // those of earlier rounds.
        std::vector<BYTE> content = cached.bytes();
        SsdStream record;
        StorageItem(L"addedlater", L"attribute", value).writeTo(record);
        // A block can be extended by appending an item's record at its end; the load below finds
        // the new item there.
        content.insert(content.end(), record.bytes().begin(), record.bytes().end());
        SsdStream changed;
        changed.assign(content);
        host.values[kCacheValue] = changed.compressToVector();
        std::unique_ptr<CapsModel> model = load(k4536);
        ASSERT_TRUE(model);
        ASSERT_TRUE(model->findItem(L"addedlater")) << value;
        EXPECT_EQ(model->findItem(L"addedlater")->currentValue(), value);
    }
}

// Failing to store the block is not a failure to load. The second load finds no value in the host
// either, so it shows that loading does not depend on an earlier write.
TEST_F(ModelStoreTest, AHostThatCannotWriteStillGetsItsModel) {
    writeArchive(SampleModelArchive());
    writable = false;
    EXPECT_TRUE(load(k4536));
    EXPECT_TRUE(host.values.empty());
    EXPECT_TRUE(load(k4536));
}

// Both archives declare QIVS 4536 and only the extension archive declares QIVS 9000. The first
// must resolve to the model archive's document, the second to other.psd.
TEST_F(ModelStoreTest, TheModelArchiveWinsOverTheExtensionArchive) {
    SampleModelArchive sample;
    writeArchive(sample);
    const std::string other =
        "<psd version='1.0'><model id='QIVS 4536'/><model id='QIVS "
        "9000'><item name='x' category='attribute' default='1'/></model></psd>";
    write(PsdStore::extBinPath(kDriverName),
          testsupport::ZipBuilder().file("other.psd", other).bytes());
    std::unique_ptr<PsdStore> store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->findEntry(k4536));
    EXPECT_EQ(store->findEntry(k4536)->documentEntry, L"qivs4536.psd");
    ASSERT_TRUE(store->findEntry(L"QIVS 9000"));
    EXPECT_EQ(store->findEntry(L"QIVS 9000")->documentEntry, L"other.psd");
    // A model of the extension archive parses with the model archive's inner document.
    std::unique_ptr<CapsModel> model = store->loadModel(L"QIVS 9000");
    ASSERT_TRUE(model);
    EXPECT_TRUE(hasItem(*model, L"x"));
    EXPECT_TRUE(hasItem(*model, L"pdl"));
}

// A store opened while there was no extension archive must not fix that finding for later ones.
// The new store has to look again and find QIVS 9000.
TEST_F(ModelStoreTest, AnExtensionArchiveThatAppearsIsTakenByTheNextStore) {
    writeArchive(SampleModelArchive());
    const std::string other = "<psd version='1.0'><model id='QIVS 9000'/></psd>";
    // Makes sure a store can be created before the next line dereferences one without a check.
    ASSERT_TRUE(open());
    EXPECT_FALSE(open()->findEntry(L"QIVS 9000"));
    write(PsdStore::extBinPath(kDriverName),
          testsupport::ZipBuilder().file("other.psd", other).bytes());
    std::unique_ptr<PsdStore> store = open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->findEntry(L"QIVS 9000"));
}

TEST_F(ModelStoreTest, PathsOfTheModuleAndTheDriversDataFolder) {
    EXPECT_EQ(PsdStore::modelArchivePath(), kArchive);
    const std::wstring data = L"C:\\ProgramData\\VELMO\\";
    struct Case {
        std::wstring driver, printer, folder;
    };
    // Without a driver name the printer name is ignored as well. Characters that cannot stand in a
    // folder name become an underscore and their hexadecimal code: the colon gives _3A, so
    // QIVS:C500 becomes QIVS_3AC500, and the slash gives _2F. Spaces are kept.
    const Case cases[] = {
        {L"", L"", data},
        {L"", L"Office", data},
        {kDriverName, L"", data + kDriverName + L"\\"},
        {L"QIVS:C500", L"Floor 2/East", data + L"QIVS_3AC500\\Floor 2_2FEast\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PsdStore::dataFolder(c.driver, c.printer), c.folder) << narrow(c.folder);
    // The common folder comes without a closing backslash, unlike the data folders above. With an
    // empty driver name it lies directly below the data folder.
    EXPECT_EQ(PsdStore::commonFolderPath(kDriverName), data + kDriverName + L"\\_common");
    EXPECT_EQ(PsdStore::extBinPath(L""), data + L"_common\\extbin.psz");
}

TEST_F(ModelStoreTest, AModuleWithoutDllInItsNameUsesItsOwnFile) {
    // A null name yields the handle of the running program, whose file then stands in for the
    // module's.
    setModuleHandle(GetModuleHandleW(nullptr));
    const std::wstring path = PsdStore::modelArchivePath();
    EXPECT_EQ(path, SystemUtil::getModuleFileName(GetModuleHandleW(nullptr)));
    // A good archive lies at the usual place, so the refusal below shows that the store reads the
    // path it was given and does not fall back.
    writeArchive(SampleModelArchive());
    EXPECT_FALSE(open(path, path));
}

TEST_F(ModelStoreTest, TheSampleModelLoadsWithItsInstalledExtensions) {
    writeArchive(SampleModelArchive());
    std::unique_ptr<CapsModel> model = load(k4536);
    ASSERT_TRUE(model);
    // The cast fails unless the item really is of the pick-one type, and the options can be read
    // only through that type.
    auto* staple = dynamic_cast<PickOneItem*>(model->findItem(L"staple"));
    ASSERT_TRUE(staple);
    std::vector<std::wstring> options;
    for (PoeItem* option : staple->copyOptions())
        options.push_back(option->name());
    // Comparing whole vectors checks the order of the options too, not just which ones are there.
    EXPECT_EQ(options, (std::vector<std::wstring>{L"off", L"topleft", L"topright", L"dualleft",
                                                  L"dualtop", L"dualright", L"saddle"}));
    CapsItem* booklet = model->findItem(L"booklet");
    ASSERT_TRUE(booklet);
    EXPECT_EQ(booklet->kindName(), L"pickone");
    ASSERT_EQ(booklet->dataInfos().size(), 1u);
    EXPECT_EQ(booklet->dataInfos()[0].offset, 92);
    // The generic model is not changed by the extensions.
    host = HostDataFake();
    model = load(L"Velmo Printer");
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->findItem(L"booklet"));
}

// The scan of an archive's documents is kept for the process; an archive written again is
// scanned again, so its models replace the ones remembered.
// The scan of an archive without a model list is shared; once the archive is written again
// with a list, the list is what names the models.
TEST_F(ModelStoreTest, AnArchiveRewrittenWithAModelListIsReadFromTheList) {
    SampleModelArchive sample;
    writeArchive(sample);
    // The first pass scans the archive and the second can use the shared scan. Both must give the
    // same entry, with no serialized entry since no list names one.
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<PsdStore> store = open();
        ASSERT_TRUE(store) << pass;
        ASSERT_TRUE(store->findEntry(k4536)) << pass;
        EXPECT_EQ(store->findEntry(k4536)->serializedEntry, L"") << pass;
    }
    // The document is unchanged and still declares QIVS 4536, while the list gives it the id QIVS
    // 9999. Finding the old id afterwards would mean that the documents or the remembered scan had
    // answered in place of the list.
    write(kArchive,
          testsupport::ZipBuilder()
              .file("qivs4536.psd", sample.entry("qivs4536.psd"))
              .file("modelssdlist.msl", text(ModelSsdList::toBlock(
                                            {{L"QIVS 9999", L"qivs4536.psd", L"qivs9999.ssd", 0}})))
              .bytes());
    std::unique_ptr<PsdStore> store = open();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->findEntry(k4536)) << "the list names only its own models";
    ASSERT_TRUE(store->findEntry(L"QIVS 9999"));
    EXPECT_EQ(store->findEntry(L"QIVS 9999")->serializedEntry, L"qivs9999.ssd");
}

TEST_F(ModelStoreTest, ARewrittenArchiveIsScannedAgain) {
    SampleModelArchive sample;
    writeArchive(sample);
    // Two stores are opened so that the scan is already remembered, and has been used, before the
    // archive changes.
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<PsdStore> store = open();
        ASSERT_TRUE(store) << pass;
        EXPECT_TRUE(store->findEntry(k4536)) << pass;
    }
    std::string renamed = sample.entry("qivs4536.psd");
    // Renames every occurrence of the id. The new text begins with the old one, so the search must
    // go on behind it: a match at 20 is replaced by ten characters and the next search starts at
    // 30. Starting again at 20 would find the same place forever.
    for (size_t at = renamed.find("QIVS 4536"); at != std::string::npos;
         at = renamed.find("QIVS 4536", at)) {
        renamed.replace(at, 9, "QIVS 45360");
        at += 10;
    }
    writeArchive(SampleModelArchive(sample).set("qivs4536.psd", renamed));
    std::unique_ptr<PsdStore> store = open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->findEntry(L"QIVS 45360"));
    EXPECT_FALSE(store->findEntry(k4536));
}

// A store whose model list and document sum are shared under the archive's mark reads nothing
// from the archive, so it loads the cached model even while another holds the file shut.
TEST_F(ModelStoreTest, ASharedListAndSumLoadTheCacheWithoutOpeningTheArchive) {
    writeArchive(SampleModelArchive());
    ASSERT_TRUE(load(k4536));  // parses and caches
    ASSERT_TRUE(load(k4536));  // shares the document's sum
    // A share mode of 0 makes every other open of the file fail until this handle is closed.
    HANDLE held = CreateFileW(kArchive.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Confirms that the lock works here; without this proof the load below could succeed simply by
    // reading the archive.
    std::unique_ptr<ZipArchive> other(ZipArchive::open(kArchive));
    EXPECT_FALSE(other) << "the file is held without sharing";
    const int writes = cacheWrites();
    std::unique_ptr<CapsModel> model = load(k4536);
    // The handle is closed before the assertions, because a failing ASSERT leaves the function at
    // once and would keep the file locked.
    CloseHandle(held);
    ASSERT_TRUE(model);
    EXPECT_TRUE(hasItem(*model, L"staple"));
    EXPECT_EQ(cacheWrites(), writes);
}

// The archive is opened when first read, which may be after another process wrote it again:
// a sum read then belongs to the new file and must not answer for the mark the store took.
TEST_F(ModelStoreTest, ASumReadAfterTheArchiveChangedIsNotSharedUnderTheOldMark) {
    namespace fs = std::filesystem;
    SampleModelArchive sample;
    writeArchive(sample);
    const fs::path hostArchive = platform::hostPath(kArchive);
    // The write time is noted so that the first file can later be brought back with the same mark.
    const fs::file_time_type firstTime = fs::last_write_time(hostArchive);
    ASSERT_TRUE(load(k4536));  // parses and caches; no sum is shared yet

    std::unique_ptr<PsdStore> store = open();  // marks the first file
    ASSERT_TRUE(store);
    std::string changed = sample.entry("qivs4536.psd");
    // Inserts the comment before the last tag, so the document stays well formed and parses, but
    // with a different sum.
    changed.insert(changed.rfind('<'), "<!-- written again -->");
    writeArchive(SampleModelArchive(sample).set("qivs4536.psd", changed));
    // The store took its mark from the first file but reads the second one here. This is the
    // moment at which a sum could be filed under the wrong mark.
    ASSERT_TRUE(store->loadModel(k4536));  // sums the new file, parses it, caches it
    store.reset();
    EXPECT_EQ(cachedHeader().checksum, sumOf(changed));

    // The first file comes back with its mark: its own sum must be read, so the model
    // cached from the changed document is not taken for it.
    writeArchive(sample);
    // Writing the sample gave the file a new time. Setting the old one back, with the same
    // content, makes the archive look like the one the store had marked.
    fs::last_write_time(hostArchive, firstTime);
    const int writes = cacheWrites();
    ASSERT_TRUE(load(k4536));
    // The cached block now holds the changed document's sum. Had that sum been shared under the
    // first mark, it would match the block and nothing would be written; one more write proves
    // that the first document was summed and parsed again.
    EXPECT_EQ(cacheWrites(), writes + 1) << "the cached model was taken for the first file";
    EXPECT_EQ(cachedHeader().checksum, sumOf(sample.entry("qivs4536.psd")));
}
