/*
 * Shows the help topic of a key in the HTML Help viewer. showHelp opens the driver storage, has
 * helpFile put the compiled help file into the common folder, looks the key up in the help
 * document and passes "file::topic" to the viewer. The file is prepared before the topic is looked
 * up, so a key without a topic can still cause an extraction. The object keeps the pointers given
 * to create and does not free them.
 */
#include "driver/ui/mono/ddi/interface/datalayer/HelpDB.h"

#include <htmlhelp.h>
#include <json/value.h>
#include <shlwapi.h>

#include <memory>
#include <new>
#include <vector>

#include "common/foundation/DateTime.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/ProcCast.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverStorage.h"
#include "common/include/LangDB.h"

namespace {

const wchar_t kFolder[] = L"metadata/help";

// Loaded on the first call and kept; without the library nothing is shown. Taken from the
// system folder by its full path, so that no file of that name elsewhere on the search path is
// loaded instead.
HtmlHelpWFunc viewer() {
    static HtmlHelpWFunc function = [] {
        const std::wstring path = SystemUtil::getSystemDirectory() + L"\\hhctrl.ocx";
        HMODULE library = LoadLibraryW(path.c_str());
        // The library stays loaded because the kept function pointer points into it. A failed load
        // is kept as null as well and not tried again.
        return library ? procCast<HtmlHelpWFunc>(GetProcAddress(library, "HtmlHelpW")) : nullptr;
    }();
    return function;
}

}  // namespace

HelpDB* HelpDB::create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                       const wchar_t* printerName, const wchar_t* driverName, LangDB* wording) {
    if (!module || !lock || !printer || !printerName || !driverName || !wording)
        return nullptr;
    return new (std::nothrow) HelpDB(module, lock, printer, printerName, driverName, wording);
}

HelpDB::HelpDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
               const wchar_t* printerName, const wchar_t* driverName, LangDB* wording)
    : module_(module),
      lock_(lock),
      printer_(printer),
      printerName_(printerName),
      driverName_(driverName),
      wording_(wording) {}

// Tries the chosen language, then the default one. The archive's time serves as the version mark:
// a file already carrying it is used as it is, otherwise the file is written anew and stamped.
std::wstring HelpDB::helpFile(LocalStorage& storage, const DateTime& archiveTime) {
    std::wstring base = ModuleIni::getString(module_, L"UICore_DllName", L"ui_scope");
    // Cuts the name at its first dot: "ui_scope.dll" and language "en" give "ui_scope_en.chm".
    // Without a dot, find gives npos and the whole name stays.
    base = base.substr(0, base.find(L'.'));
    const std::wstring folder = LocalStorage::makeFolderPath(driverName_, L"_common", true);
    std::wstring path;
    for (const wchar_t* language : {wording_->getLanguage(), wording_->getDefaultLanguage()}) {
        if (!language || !*language)
            continue;
        // The language comes from the archive: it names one file in the cache folder.
        path = folder + DriverStorage::safeComponent(base + L"_" + language + L".chm");
        if (StorageFileAccess::exists(path) &&
            StorageFileAccess::getFileTimeOf(path) == archiveTime)
            return path;
        std::vector<unsigned char> bytes;
        // The time is set last, so a file whose writing failed halfway does not pass the time test
        // above on a later call.
        if (storage.readFile(bytes, kFolder, std::wstring(language) + L".chm", 0) &&
            !bytes.empty() && StorageFileAccess::writeFile(path, bytes) &&
            StorageFileAccess::setFileTime(path, archiveTime))
            return path;
    }
    return path;
}

bool HelpDB::showHelp(const wchar_t* key, HWND owner, int patternFlag) {
    try {
        if (!key || !*key)
            return false;
        std::unique_ptr<LocalStorage> storage = DriverStorage::open(module_, lock_, printer_);
        std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
        const DateTime archiveTime = archive ? archive->getArchiveTime() : DateTime{};
        const std::wstring file = helpFile(*storage, archiveTime);
        std::wstring topic = storage->getString(kFolder, L"help", L".%", JsonPath::keyArgs(key));
        if (topic.empty() && patternFlag) {
            const Json::Value* document = storage->getDocument(kFolder, L"help");
            if (document && document->isObject())
                for (const std::string& member : document->getMemberNames()) {
                    const std::wstring name = StringUtil::utf8ToWide(member);
                    // Only members with a '*' are patterns. The first match ends the search, even
                    // if its value is no string. PathMatchSpecW ignores case, so "paper*" also
                    // matches "Paper_A4".
                    if (name.find(L'*') == std::wstring::npos || !PathMatchSpecW(key, name.c_str()))
                        continue;
                    const Json::Value& value = (*document)[member];
                    topic = value.isString() ? StringUtil::utf8ToWide(value.asString()) : L"";
                    break;
                }
        }
        if (topic.empty())
            return false;
        if (HtmlHelpWFunc show = viewer())
            show(owner, (file + L"::" + topic).c_str(), HH_DISPLAY_TOPIC, 0);
        return true;
    } catch (...) {
        return false;
    }
}
