/*
 * Builds a query around a ManagementUpdater opened for one printer and forwards the name,
 * emulation and colour questions to it; the other two have fixed answers. create hands out a query
 * only once the updater is in place, which is why the answering methods use managementUpdater_
 * without a null test.
 */
#include "driver/capsdb/capsdb/ManagementQuery.h"

#include <new>

#include "driver/capsdb/capsdb/StringUtil.h"

std::unique_ptr<ManagementQuery> ManagementQuery::create(const std::wstring& printerName,
                                                         int32_t* code) {
    std::unique_ptr<ManagementQuery> query(new (std::nothrow) ManagementQuery);
    if (!query) {
        if (code)
            *code = 2;
        return nullptr;
    }
    // The updater takes a narrow name, so the wide one is converted first. On success code is left
    // at 0, the result of opening the device.
    query->managementUpdater_ =
        ManagementUpdater::create(capsdb::StringUtil::toMultiByte(printerName), code);
    if (!query->managementUpdater_)
        return nullptr;
    return query;
}

namespace {

// As every SnmpQuery answer, the code starts at 0; the updater writes it only on failure.
void clear(int32_t* code) {
    if (code)
        *code = 0;
}

}  // namespace

std::wstring ManagementQuery::getSystemName(int32_t* code) {
    clear(code);
    return managementUpdater_->getModelName(code);
}

bool ManagementQuery::hasPclXlEmulation(int32_t* code) {
    clear(code);
    return managementUpdater_->hasPclXlEmulation(code);
}

bool ManagementQuery::isMakerDevice(int32_t* code) {
    clear(code);
    return true;
}

std::wstring ManagementQuery::getColorMode(int32_t* code) {
    clear(code);
    return managementUpdater_->getColorMode(code);
}

std::wstring ManagementQuery::getMaxPaperSize(int32_t* code) {
    clear(code);
    return L"nota4";
}
