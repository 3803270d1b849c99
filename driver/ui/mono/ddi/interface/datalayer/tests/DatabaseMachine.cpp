/*
 * Builds the machine the database tests run on and the capability double they query. SetUp
 * installs the host module, writes the settings and the archive, then adds and opens the printer;
 * TearDown undoes this. The double hands out heap copies and counts them in outstanding, the
 * release operations count them back, and TearDown expects zero. archiveTime_ is shared too:
 * writeArchive moves it on, and writeCache stamps it on cache files, so an edited cache carries
 * the archive's time.
 */
#include "driver/ui/mono/ddi/interface/datalayer/tests/DatabaseMachine.h"

#include <cstring>

#include "common/foundation/Checksum.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/StorageFileAccess.h"
#include "driver/ui/mono/ddi/interface/services/tests/DriverFolder.h"
#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"
#include "platform/testing/Utf16Bytes.h"

namespace databases_test {

wchar_t* CapsDBDouble::copyText(const std::wstring& text) {
    // One element more than the text, for the terminator that wmemcpy copies along. The array form
    // of new pairs with delete[] in releaseStream.
    wchar_t* copy = new wchar_t[text.size() + 1];
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

wchar_t* CapsDBDouble::getItemCurrentValue(const wchar_t* item) {
    // Recorded before the lookup, so queries for items without a value are seen too.
    valueQueries.push_back(item);
    auto found = values.find(item);
    if (found == values.end())
        return nullptr;
    // Counted only once a copy is really handed out; the null answer above needs no release.
    ++outstanding;
    return copyText(found->second);
}

wchar_t* CapsDBDouble::getDisplayString(const wchar_t* item, const wchar_t* option) {
    // Item "duplex" with option "off" is looked up as "duplex_off", and with a null option as
    // "duplex". A missing entry still gives an allocated empty string, so the caller must release
    // it as well.
    auto found = displayStrings.find(option ? std::wstring(item) + L"_" + option : item);
    ++outstanding;
    return copyText(found == displayStrings.end() ? L"" : found->second);
}

void CapsDBDouble::releaseStream(wchar_t* stream) {
    // A null stream was never counted, so it must not lower the count; delete[] on null does
    // nothing.
    if (stream)
        --outstanding;
    delete[] stream;
}

CDB_Item_S* CapsDBDouble::getItem(const wchar_t* name) {
    auto found = items.find(name);
    if (found == items.end())
        return nullptr;
    // Value initialisation leaves kindRecord null for kinds other than range and string, and
    // releaseList depends on that.
    auto* item = new CDB_Item_S{};
    item->tag = kCdbTagItem;
    item->kind = copyText(found->second.kind);
    if (found->second.kind == L"range")
        item->kindRecord = new CDB_Range_S{kCdbTagRange, found->second.min, found->second.max, 1,
                                           found->second.digits};
    else if (found->second.kind == L"string")
        item->kindRecord =
            new CDB_String_S{kCdbTagString, found->second.min, found->second.max, nullptr, 0, 0};
    // The item, its kind text and its kind record count as one, because releaseList frees all
    // three together.
    ++outstanding;
    return item;
}

void CapsDBDouble::releaseList(void* list) {
    auto* item = static_cast<CDB_Item_S*>(list);
    if (!item)
        return;
    --outstanding;
    // kindRecord has no type of its own, so the kind text picks the type to delete and must be
    // read before it is freed. For other kinds the pointer is null and the delete does nothing.
    if (std::wstring(item->kind) == L"range")
        delete static_cast<CDB_Range_S*>(item->kindRecord);
    else
        delete static_cast<CDB_String_S*>(item->kindRecord);
    delete[] item->kind;
    delete item;
}

std::string withChecksum(std::string cache, size_t offset, char value) {
    cache[offset] = value;
    // The last four bytes hold the checksum, so the cache must have at least four bytes and offset
    // must lie before them. A sum of 0x11223344 is stored as 44 33 22 11, lowest byte first.
    const size_t payload = cache.size() - 4;
    const uint32_t sum = Checksum::compute(cache.data(), payload);
    for (int i = 0; i < 4; ++i)
        cache[payload + i] = static_cast<char>(sum >> (8 * i));
    return cache;
}

void DatabaseMachine::SetUp() {
    module_ = services_test::installHost(L"tonvexui.dll");
    services_test::writeText(services_test::kDriverFolder + L"tonvexcl.ini",
                             "[common_scope]\r\nArchive_FileName=QIVSDRV.cfz\r\n"
                             "[ui_scope]\r\nUICore_DllName=tonvexuc.dll\r\n");
    writeArchive();
    platform::PrinterSetup setup;
    setup.printerName = L"Office 4536";
    setup.driverName = L"VELMO QIVS 4536";
    // The printer must exist before createByName can open it below.
    ASSERT_TRUE(platform::addPrinter(setup));
    lock_.initialize();
    printer_.reset(PrinterHandle::createByName(L"Office 4536", 1, &context_));
    ASSERT_NE(printer_, nullptr);
    std::vector<BYTE> folder = platform::testing::utf16z(L"p7k2q1");
    // Written through the handle just opened. The size is in bytes, which is why the text is
    // prepared as a byte vector.
    ASSERT_EQ(SetPrinterDataW(printer_->getPrinterHandle(),
                              const_cast<LPWSTR>(L"common_scope::PrinterDirectoryName"), REG_SZ,
                              folder.data(), static_cast<DWORD>(folder.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
}

void DatabaseMachine::TearDown() {
    EXPECT_EQ(client_.outstanding, 0) << "streams or records not released";
    // The printer handle is let go while the host module is still loaded.
    printer_.reset();
    FreeLibrary(module_);
}

void DatabaseMachine::writeArchive() {
    // The seconds come from the count of writes: the first archive is stamped 9:26:00, the second
    // 9:26:01. After 60 writes the seconds start again at 0.
    archiveTime_ = DateTime{2026, 3, 14, 9, 26, static_cast<uint16_t>(archiveWrites_++ % 60)};
    writeArchiveKeepingTime();
}

void DatabaseMachine::writeArchiveKeepingTime() {
    ASSERT_TRUE(data_.write(kArchivePath));
    // Writing the file gives it a new time, so the remembered one is put back afterwards. Without
    // this step a rewrite could not pass for an unchanged archive.
    ASSERT_TRUE(StorageFileAccess::setFileTime(kArchivePath, archiveTime_));
}

std::wstring DatabaseMachine::cachePath(const std::wstring& relative) const {
    return LocalStorage::makeFolderPath(L"VELMO QIVS 4536", L"_common", true) + relative;
}

std::string DatabaseMachine::readCache(const std::wstring& relative) const {
    return platform::testing::readFile(platform::hostPath(cachePath(relative)));
}

void DatabaseMachine::writeCache(const std::wstring& relative, const std::string& bytes) const {
    const std::wstring path = cachePath(relative);
    platform::testing::writeFile(platform::hostPath(path), bytes);
    // Gives the edited cache file the archive's time, so that its content and not its age decides
    // what a test sees.
    ASSERT_TRUE(StorageFileAccess::setFileTime(path, archiveTime_));
}

}  // namespace databases_test
