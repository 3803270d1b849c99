/*
 * Builds the machine the personal-data tests run on and gives them a view of what was stored that
 * bypasses the stores. SetUp installs the host module and the translator library, writes their
 * settings files and creates the translator; make() and context() then hand these shared objects
 * to the code under test. The free functions turn JSON into compressed documents and back, and
 * read or write raw registry bytes without any encoding. Objects obtained from the fixture point
 * at its lock, translator and driver context, so they must not be used after TearDown.
 */
#include "driver/ui/mono/ddi/interface/personal/tests/PersonalFixture.h"

#include <algorithm>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"
#include "driver/ui/mono/ddi/interface/services/tests/DriverFolder.h"

namespace personal_test {

namespace {

// Goes into both settings files, so that the translator library and the driver's settings name the
// same parameter.
const char kParameter[] = "5146A20C33D1E7094B8E61F0A2C455";

// Widens character by character, which is right for ASCII only.
std::u16string utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// An empty needle counts as not found; std::search alone would report a match at the start of any
// haystack that is not empty.
bool contains(const std::vector<BYTE>& haystack, const std::vector<BYTE>& needle) {
    return !needle.empty() && std::search(haystack.begin(), haystack.end(), needle.begin(),
                                          needle.end()) != haystack.end();
}

// Appends the key's own values first and then descends into its sub-keys. The buffers take names
// of up to 255 characters and data of up to 65536 bytes, and a sub-key that cannot be opened is
// skipped.
void collectValues(HKEY key, std::vector<std::vector<BYTE>>& out) {
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // The length and the size go in as capacities and come back as actual lengths, so both
        // must be set again on every pass.
        DWORD nameLength = 256;
        BYTE data[65536];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        out.emplace_back(data, data + size);
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            collectValues(sub, out);
            RegCloseKey(sub);
        }
    }
}

}  // namespace

Document document(const std::string& json) {
    Document out;
    EXPECT_TRUE(compressBlock(json.data(), static_cast<DWORD>(json.size()), &out));
    return out;
}

std::string jsonOf(const Document& document) {
    std::vector<BYTE> text;
    if (!uncompressBlock(document.data(), document.size(), &text))
        return "<none>";
    return std::string(text.begin(), text.end());
}

// Works on its own copy, so the caller's document stays as it was whatever the view does with its
// buffer.
Members membersOf(Document document) {
    std::unique_ptr<StreamAccess> view(StreamAccess::create(document));
    if (!view)
        return {{"<none>", ""}};
    Members out;
    std::vector<std::wstring> keys;
    view->getKeys(keys);
    for (const std::wstring& key : keys)
        out[StringUtil::wideToUtf8(key)] = StringUtil::wideToUtf8(view->getValue(key));
    return out;
}

// For "47" it looks for the bytes 34 37 and for 34 00 37 00.
bool holdsInClear(const std::vector<BYTE>& bytes, const std::string& ascii) {
    const std::u16string wide = utf16(ascii);
    std::vector<BYTE> le;
    for (char16_t c : wide) {
        le.push_back(static_cast<BYTE>(c));
        le.push_back(0);
    }
    return contains(bytes, std::vector<BYTE>(ascii.begin(), ascii.end())) || contains(bytes, le);
}

// Asks for the size first and then fetches the data; a value of zero length succeeds without the
// second query. When the key itself is missing, bytes and type are left as they were.
bool readStored(const std::wstring& valueName, std::vector<BYTE>& bytes, DWORD& type,
                const std::wstring& user, const std::wstring& key) {
    const std::wstring path = (user.empty() ? SystemUtil::getUserName() : user) + L"\\" + key;
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LSTATUS rc = RegQueryValueExW(k, valueName.c_str(), nullptr, &type, nullptr, &size);
    bytes.assign(size, 0);
    if (rc == ERROR_SUCCESS && size)
        rc = RegQueryValueExW(k, valueName.c_str(), nullptr, &type, bytes.data(), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

// Creates the key when it is missing and stores the bytes exactly as given. A failed ASSERT leaves
// only this helper, and the calling test runs on.
void writeStored(const std::wstring& valueName, const std::vector<BYTE>& bytes, DWORD type,
                 const std::wstring& user, const std::wstring& key) {
    const std::wstring path = (user.empty() ? SystemUtil::getUserName() : user) + L"\\" + key;
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_USERS, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, valueName.c_str(), 0, type, bytes.data(),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

std::vector<std::vector<BYTE>> everyStoredValue() {
    std::vector<std::vector<BYTE>> out;
    collectValues(HKEY_USERS, out);
    return out;
}

// The name is appended directly, so the folder path has to end in a separator already.
std::wstring commonFile(const std::wstring& name) {
    return LocalStorage::makeFolderPath(kDriverName, L"_common", true) + name;
}

void PersonalDataTest::SetUp() {
    module_ = services_test::installHost(L"tonvexui.dll");
    services_test::installMakerLibrary(L"qjcode64.dll");
    services_test::writeText(services_test::kDriverFolder + L"qjcode64.ini",
                             std::string("[translator]\r\nParameter=") + kParameter + "\r\n");
    services_test::writeText(services_test::kDriverFolder + L"tonvexcl.ini",
                             std::string("[common_scope]\r\nJobCode_DllName=qjcode64.dll\r\n"
                                         "JobCode_TranslationParameter=") +
                                 kParameter + "\r\n");
    // Created after the library and both settings files are in place, because it is given nothing
    // but the module.
    translator_.reset(Encrypt::create(module_));
    lock_.initialize();
}

void PersonalDataTest::TearDown() {
    // The translator was created from the module, so it is released before the module is freed.
    translator_.reset();
    FreeLibrary(module_);
}

// Sets the flags on the one shared driverContext_, so a later call also changes what contexts
// handed out earlier see.
PersonalDataContext PersonalDataTest::context(DWORD flags, const std::wstring& printerName) {
    driverContext_.setFlags(flags);
    PersonalDataContext c;
    c.module = module_;
    c.lock = &lock_;
    c.translator = translator_.get();
    c.context = &driverContext_;
    c.driverName = kDriverName;
    c.printerDirectoryName = kDirectoryName;
    c.printerName = printerName;
    return c;
}

// Takes ownership of the raw pointer; a refused creation becomes an empty unique_ptr. The flags
// are not reset here, so those set last apply.
std::unique_ptr<PersonalData> PersonalDataTest::make(const std::wstring& printerName) {
    return std::unique_ptr<PersonalData>(PersonalData::create(module_, &lock_, translator_.get(),
                                                              &driverContext_, kDriverName,
                                                              kDirectoryName, printerName));
}

// Applies the translator alone, without the further sealing the stores add, which is why tests can
// use it to play an earlier driver.
std::vector<BYTE> PersonalDataTest::bareEncoding(const Document& document) {
    return translator_->encode(DataBuffer(document)).toVector();
}

}  // namespace personal_test
