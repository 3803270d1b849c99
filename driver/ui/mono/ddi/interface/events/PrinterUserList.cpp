/*
 * Loads a printer folder's JSON document into two public lists and writes them back into the same
 * document on request.
 */
#include "driver/ui/mono/ddi/interface/events/PrinterUserList.h"

#include <json/writer.h>

#include <memory>

#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/StorageFileAccess.h"

PrinterUserList::PrinterUserList(const std::wstring& printerFolder)
    : path_(documentPath(printerFolder)), document_(Json::objectValue) {
    StorageFileAccess files;
    std::unique_ptr<JsonHelper> read(JsonHelper::createFromFile(&files, path_));
    // A missing or unparsable file, or a root that is not an object, leaves the empty object from
    // the initialiser, so save() starts a new document.
    if (read && read->root.isObject())
        document_ = read->root;
    printers = JsonPath::getStringArray(document_, L".printericonname");
    users = JsonPath::getStringArray(document_, L".username");
}

std::wstring PrinterUserList::documentPath(const std::wstring& printerFolder) {
    return printerFolder + L"printer_user_list.json";
}

bool PrinterUserList::save() {
    // Changes to the public lists reach the document here, so without save() they are lost with
    // the object.
    JsonPath::setStringArray(document_, L".printericonname", {}, printers);
    JsonPath::setStringArray(document_, L".username", {}, users);
    const std::string text = document_.toStyledString();
    return StorageFileAccess::writeFile(path_,
                                        std::vector<unsigned char>(text.begin(), text.end()));
}
