/*
 * Turns driver data, model features, file versions and the licence document into lines of a list
 * box. onModelUpdate() sets the order: head lines, configuration, two module versions, then the
 * licence text. The add methods pass their text through addLine(), which gives every line a key
 * and silently drops it if the component is no list box. The helpers use driverInfo_, listBox_ and
 * storage_ without testing them, so they rely on the checks made in onModelUpdate().
 */
#include "driver/ui/mono/gui/dll/coordinators/LicenseCoordinator.h"

#include <windows.h>

#include <boost/xpressive/xpressive.hpp>

#include "common/foundation/DriverInfo.h"
#include "common/foundation/FileVersion.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StringUtil.h"
#include "common/include/CdbRecords.h"
#include "common/script/ResourceResolver.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/WordingResolver.h"

namespace {

const wchar_t kCommonScope[] = L"common_scope";
const wchar_t kDefaultLicenseFolder[] = L"gui/license";
const wchar_t kDefaultLicenseName[] = L"license.txt";
// Room for the list box's scroll bar and margins.
const LONG kLicenseMargin = 25;

// Bytes that are not UTF-8 become U+FFFD.
std::wstring decodeUtf8(const std::vector<unsigned char>& bytes) {
    // MultiByteToWideChar treats a length of zero as an error, so empty input is answered here.
    if (bytes.empty())
        return std::wstring();
    const char* source = reinterpret_cast<const char*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    // The first call has no buffer and only returns the number of wide characters needed. Because
    // the length is given explicitly, no terminating null is expected or counted, and the string
    // gets exactly the text's size.
    const int count = MultiByteToWideChar(CP_UTF8, 0, source, length, nullptr, 0);
    if (count <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, source, length, &text[0], count);
    return text;
}

}  // namespace

const wchar_t* const LicenseCoordinator::firstYear = L"2012";
const wchar_t* const LicenseCoordinator::defaultLastYear = L"2025";

std::shared_ptr<LicenseCoordinator> LicenseCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    std::shared_ptr<LocalStorage> storage, MetaDataIF* metaData,
    std::shared_ptr<DriverInfo> driverInfo, const std::wstring& licenseTxtUri) {
    return guardedCreate([&] {
        // The constructor is private, so instances come from here, and attach() runs on an object
        // that a shared pointer already owns.
        auto coordinator = makeSharedChecked(
            new LicenseCoordinator(name, model, window, std::move(storage), metaData,
                                   std::move(driverInfo), licenseTxtUri));
        coordinator->attach();
        return coordinator;
    });
}

LicenseCoordinator::LicenseCoordinator(const std::wstring& name,
                                       const std::shared_ptr<Application>& model, HWND window,
                                       std::shared_ptr<LocalStorage> storage, MetaDataIF* metaData,
                                       std::shared_ptr<DriverInfo> driverInfo,
                                       std::wstring licenseTxtUri)
    : Coordinator(name, model, window, metaData),
      storage_(std::move(storage)),
      driverInfo_(std::move(driverInfo)),
      licenseTxtUri_(std::move(licenseTxtUri)) {}

void LicenseCoordinator::setGui(const std::shared_ptr<GuiComponent>& component) {
    if (!listBox_)
        listBox_ = component;
}

std::wstring LicenseCoordinator::lastYearOf(const std::wstring& date) {
    using namespace boost::xpressive;
    // Compiled once, at the first call, and reused. regex_match must cover the whole text:
    // "3/14/2021" gives "2021", while "2021-03-14" or a date followed by a time gives
    // defaultLastYear. The year group accepts any number of digits, so "3/14/21" gives "21".
    static const wsregex pattern = wsregex::compile(L"[0-9]{1,2}/[0-9]{1,2}/([0-9]+)");
    wsmatch match;
    if (regex_match(date, match, pattern))
        return match[1].str();
    return defaultLastYear;
}

void LicenseCoordinator::onModelUpdate() {
    try {
        // These three are needed by every block below. Storage is tested separately further down,
        // because only the licence text depends on it; without storage the other lines still
        // appear.
        if (!listBox_ || !metaData() || !driverInfo_)
            return;
        addHeadLines();
        addConfigurationLines();
        addModuleVersion(L"uicore_version", L"about_uicore_version", L"UICore_DllName",
                         L"ui_scope");
        addModuleVersion(L"tulmex_version", L"about_tulmex_version", L"GraphicsCore_DllName",
                         L"gr_scope");
        addBlankLines(3);
        if (storage_)
            addLicenseLines();
    } catch (...) {
    }
}

void LicenseCoordinator::addLine(const std::wstring& key, const std::wstring& text) {
    if (auto list = std::dynamic_pointer_cast<ListBoxComponent>(listBox_))
        list->addItemText(key, text);
}

void LicenseCoordinator::addBlankLines(int count) {
    for (int i = 0; i < count; ++i)
        addLine(L"br", L"");
}

std::wstring LicenseCoordinator::wordingOf(const std::wstring& key) const {
    return WordingResolver(metaData()).textFor(key);
}

std::wstring LicenseCoordinator::printerData(const std::wstring& name) const {
    std::wstring value;
    // A failed read counts as empty text, and clearing drops anything the call may have left in
    // the string. The caller's line is still added, with its wording alone.
    if (!driverInfo_->getPrinterDataString(name, value, kCommonScope))
        value.clear();
    return value;
}

bool LicenseCoordinator::currentValue(const std::wstring& feature, std::wstring& value) const {
    // Separates a missing feature (false, value untouched) from one whose value is null (true,
    // empty text). addConfigurationLines() depends on this difference.
    const CDB_Item_S* item = model() ? model()->getItemInfo(feature) : nullptr;
    if (!item)
        return false;
    value = item->currentValue ? item->currentValue : L"";
    return true;
}

void LicenseCoordinator::addHeadLines() {
    addLine(L"modelname", driverInfo_->getDriverName());
    addLine(L"version", wordingOf(L"about_version") + L"\t" + printerData(L"DriverProductVersion"));
    // Unlike the version line there is no tab: the range follows the wording directly. A printer
    // date of "3/14/2021" ends the line with "2012-2021"; an empty or differently formed date ends
    // it with defaultLastYear.
    addLine(L"copyright",
            wordingOf(L"about_copyright") + firstYear + L"-" + lastYearOf(printerData(L"Date")));
    addBlankLines(1);
}

void LicenseCoordinator::addConfigurationLines() {
    std::wstring configured;
    // A model without the feature is shown as "off". The value becomes part of a wording key, here
    // "about_configured_off", so each value the feature can take needs a wording of its own.
    if (!currentValue(L"customize_enable", configured))
        configured = L"off";
    addLine(L"configured",
            wordingOf(L"about_configured") + wordingOf(L"about_configured_" + configured));
    std::wstring customerId;
    // The line depends on the feature being present, not on its content: an empty customer id
    // still gets a line.
    if (currentValue(L"customerid", customerId))
        addLine(L"customerid", wordingOf(L"about_customerid") + customerId);
    addBlankLines(2);
}

void LicenseCoordinator::addModuleVersion(const std::wstring& key, const std::wstring& wordingKey,
                                          const std::wstring& iniKey, const std::wstring& section) {
    const std::wstring path = driverInfo_->getModuleIniPath(iniKey, section);
    // Without a path the module gets no line at all. With a path but no readable version, the line
    // is still added and ends after the tab.
    if (path.empty())
        return;
    std::wstring version;
    if (const std::unique_ptr<FileVersion> file = FileVersion::create(path))
        version = file->getFileVersion();
    addLine(key, wordingOf(wordingKey) + L"\t" + version);
}

std::vector<std::vector<unsigned char>> LicenseCoordinator::licenseVariants() const {
    std::vector<std::vector<unsigned char>> variants;
    const std::shared_ptr<LocalStorage::ReadOnly> archive = storage_->getReadOnly();
    if (!archive)
        return variants;
    const ResourceResolver resolver(storage_);
    if (resolver.isAddress(licenseTxtUri_)) {
        const ResourceResolver::Document named = resolver.resolve(licenseTxtUri_);
        // The named document wins only if it has a name and its variants could be read. Otherwise
        // whatever was collected is cleared, so that the default document's variants are not mixed
        // with leftovers of the named one.
        if (!named.name.empty() && archive->readAllVariants(variants, named.folder, named.name))
            return variants;
        variants.clear();
    }
    archive->readAllVariants(variants, kDefaultLicenseFolder, kDefaultLicenseName);
    return variants;
}

void LicenseCoordinator::addLicenseLines() {
    const RECT rect = listBox_->getRect();
    // A box 300 wide leaves 275 for text. One narrower than the margin would give a negative
    // number, which would become a huge width once converted to unsigned, so it is set to 0
    // instead.
    const LONG room = rect.right - rect.left - kLicenseMargin;
    const uint32_t width = room > 0 ? uint32_t(room) : 0;
    HWND window = listBox_->getHandle();
    for (const std::vector<unsigned char>& variant : licenseVariants()) {
        // Runs on across all pieces of one variant: if the first line wraps into two pieces they
        // are "oss0" and "oss1", and the next line starts at "oss2". It restarts with each
        // variant, so keys are unique only within a variant.
        int counter = 0;
        for (const std::wstring& line : StringUtil::split(decodeUtf8(variant), L"\n", true)) {
            // The wrapped text marks its breaks with line feeds, and the second split turns each
            // visual line into an item of its own.
            const std::wstring wrapped = StringUtil::wrapText(line, width, window);
            for (const std::wstring& piece : StringUtil::split(wrapped, L"\n", false))
                addLine(L"oss" + std::to_wstring(counter++), piece);
        }
    }
}
