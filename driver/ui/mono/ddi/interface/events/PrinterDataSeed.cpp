/*
 * Applies a JSON seed file to a printer's registry data. Control runs from the file to its
 * sections, then through scopes and value names down to single entries, which are turned into
 * texts and written as a number, bytes or a string. The common section goes first and the driver's
 * own section second, so the order decides which value remains. Errors within a section end that
 * section with false, except for memory shortage, which is passed on to the caller.
 */
#include "driver/ui/mono/ddi/interface/events/PrinterDataSeed.h"

#include <cwctype>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "common/foundation/Utf16.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

namespace {

const wchar_t kCommonSection[] = L"common";
const wchar_t kRootScope[] = L"root";
const wchar_t kDriverDataKey[] = L"PrinterDriverData";

// The entry's texts by position; an element that is not a text reads as empty.
std::vector<std::wstring> entryTexts(const Json::Value& entry) {
    // A value that is not an array gives an empty list, which seedSection skips. Unreadable
    // elements keep their place, because the later ones are recognised by position.
    std::vector<std::wstring> texts;
    if (!entry.isArray())
        return texts;
    for (Json::ArrayIndex i = 0; i < entry.size(); ++i)
        texts.push_back(entry[i].isString() ? StringUtil::utf8ToWide(entry[i].asString())
                                            : std::wstring());
    return texts;
}

}  // namespace

PrinterDataSeed::PrinterDataSeed(PrinterHandle* printer, CriticalSectionLock* lock,
                                 Encrypt* translator)
    : printer_(printer), lock_(lock), translator_(translator) {}

std::wstring PrinterDataSeed::filePath(HMODULE module) {
    const std::wstring folder = SystemUtil::getModuleDirectory(module);
    // Without the folder, the bare file name would be looked up relative to the current directory.
    if (folder.empty())
        return std::wstring();
    return folder + SystemUtil::getModuleBaseName(module) + L".irj";
}

bool PrinterDataSeed::seedFromFile(HMODULE module) {
    StorageFileAccess files;
    std::unique_ptr<JsonHelper> seed(JsonHelper::createFromFile(&files, filePath(module)));
    return seed && seedPrinterData(seed->root);
}

bool PrinterDataSeed::seedPrinterData(const Json::Value& root) {
    if (!root.isObject() || root.empty())
        return false;
    // Because "common" is written first, an entry of the driver's section replaces a common one
    // with the same scope and name. If the driver's entry has "disable_overwrite", the common
    // value just written counts as existing and stays.
    const bool result = seedSection(root, kCommonSection);
    const std::wstring driverName = printer_ ? printer_->getDriverName() : L"";
    if (!driverName.empty())
        seedSection(root, driverName);
    return result;
}

bool PrinterDataSeed::seedSection(const Json::Value& root, const std::wstring& section) {
    try {
        bool result = false;
        const JsonPath::Args sectionArgs = JsonPath::keyArgs(section);
        for (const std::wstring& scope : JsonPath::getMemberNames(root, L".%", sectionArgs)) {
            const JsonPath::Args scopeArgs = JsonPath::twoKeyArgs(section, scope);
            for (const std::wstring& name : JsonPath::getMemberNames(root, L".%.%", scopeArgs)) {
                const std::vector<std::wstring> entry =
                    entryTexts(JsonPath::find(root, L".%.%.%", {section, scope, name}));
                // Value and type are both required. A shorter entry is skipped and leaves the
                // result of the one before it standing.
                if (entry.size() < 2)
                    continue;
                result = seedValue(scope == kRootScope ? L"" : scope, name, entry);
            }
        }
        return result;
    } catch (const std::runtime_error& e) {
        // Matching at position 0 tests for a prefix, the one seedValue puts on its own allocation
        // error. Other runtime errors become false.
        if (std::string(e.what()).rfind("Bad Allocation : ", 0) == 0)
            throw;
        return false;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is no std::runtime_error, so without this handler the catch-all below
        // would turn it into false.
        throw;
    } catch (...) {
        return false;
    }
}

bool PrinterDataSeed::seedValue(const std::wstring& scope, const std::wstring& name,
                                const std::vector<std::wstring>& entry) {
    if (!printer_ || !printer_->getPrinterHandle())
        return false;
    // The non-throwing form gives null when the object's memory is refused, which is then reported
    // as the error seedSection recognises.
    std::unique_ptr<RegistryAccess> registry(new (std::nothrow)
                                                 RegistryAccess(printer_, lock_, kDriverDataKey));
    if (!registry)
        throw std::runtime_error("Bad Allocation : RegistryAccess.");
    const std::wstring& value = entry[0];
    const std::wstring& type = entry[1];
    // Options count at their own position: keeping an existing number takes a filler, as in ["5",
    // "REG_DWORD", "", "disable_overwrite"].
    const bool encrypt = entry.size() > 2 && entry[2] == L"encrypt";
    const bool keepExisting = entry.size() > 3 && entry[3] == L"disable_overwrite";
    // A value kept this way reports false, just as a failed write does.
    if (keepExisting && registry->hasValue(name, scope))
        return false;
    if (type == L"REG_DWORD")
        return registry->setDword(name, decimalValue(value), scope);
    if (type == L"REG_BINARY") {
        // Empty bytes, from an empty text or a missing translator, are not written and count as
        // failure.
        const std::vector<BYTE> bytes = encrypt ? encodedText(value) : digitBytes(value);
        return !bytes.empty() && registry->setBinary(name, bytes, scope);
    }
    return registry->setString(name, value, scope);
}

std::vector<BYTE> PrinterDataSeed::encodedText(const std::wstring& text) const {
    if (!translator_)
        return {};
    // The text is encoded as little-endian UTF-16 with a two-byte terminator: "ab" goes in as 61
    // 00 62 00 00 00.
    std::vector<BYTE> plain;
    Utf16::appendLe(plain, text);
    plain.push_back(0);
    plain.push_back(0);
    return translator_->encode(DataBuffer(plain)).toVector();
}

DWORD PrinterDataSeed::decimalValue(const std::wstring& text) {
    size_t at = 0;
    while (at < text.size() && std::iswspace(text[at]))
        ++at;
    // One sign is accepted. In "-+5" the second sign ends the number before its first digit, which
    // gives 0.
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
        negative = text[at++] == L'-';
    // Read as a 32-bit integer: digits past its range keep it at the limit.
    long long number = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        number = number * 10 + (text[at] - L'0');
        // The cap lies one above the largest positive value so that "-2147483648" can still be
        // reached. Applied after each digit, it also keeps the next multiplication far inside the
        // range of long long.
        if (number > 2147483648LL)
            number = 2147483648LL;
    }
    if (negative)
        number = -number;
    // "4294967295" therefore ends as 2147483647, while "-1" passes and is returned as 0xFFFFFFFF.
    if (number > std::numeric_limits<int32_t>::max())
        number = std::numeric_limits<int32_t>::max();
    return static_cast<DWORD>(static_cast<int32_t>(number));
}

std::vector<BYTE> PrinterDataSeed::digitBytes(const std::wstring& text) {
    std::vector<BYTE> bytes;
    // The loop runs over bytes, not characters, so a letter of two UTF-8 bytes after "1" gives 01
    // 00 00.
    for (char c : StringUtil::wideToUtf8(text))
        bytes.push_back(c >= '0' && c <= '9' ? static_cast<BYTE>(c - '0') : 0);
    return bytes;
}
