/*
 * Asks a printer fixed questions by reading standard Printer-MIB and system objects through one
 * SnmpSession, and turns the answers into the texts and flags the caller works with. create must
 * succeed first, because the questions use the session without testing it. Each question clears
 * the optional code before it reads, so the code describes the latest question only.
 */
#include "driver/capsdb/capsdb/SnmpQuery.h"

#include <new>
#include <vector>

#include "driver/capsdb/capsdb/StringUtil.h"

#ifndef QIVS_MAKER_ENTERPRISE_NUMBER
#error "QIVS_MAKER_ENTERPRISE_NUMBER: the maker's SNMP enterprise number is a build setting"
#endif

namespace {

// The maker's private enterprise number under 1.3.6.1.4.1.
constexpr unsigned makerEnterpriseNumber = QIVS_MAKER_ENTERPRISE_NUMBER;

const char* const kSysName = ".1.3.6.1.2.1.1.5.0";
const char* const kSysObjectId = ".1.3.6.1.2.1.1.2.0";
// A table column without its last index, so it is walked; the other identifiers name single values
// and are read directly.
const char* const kInterpreterDescriptions = ".1.3.6.1.2.1.43.15.1.1.5.1";
const char* const kProcessColorants = ".1.3.6.1.2.1.43.10.2.1.6.1.1";
const char* const kMediaSizeUnit = ".1.3.6.1.2.1.43.13.4.1.3.1.1";
const char* const kMaxFeedDirection = ".1.3.6.1.2.1.43.13.4.1.5.1.1";
const char* const kMaxCrossFeedDirection = ".1.3.6.1.2.1.43.13.4.1.6.1.1";

constexpr DWORD kMicrometres = 4;

std::string makerPrivateObject() {
    return ".1.3.6.1.4.1." + std::to_string(makerEnterpriseNumber) + ".3.2.1.1.1.7.0";
}

// Spelled with names rather than numbers because it is compared, character by character, with the
// text the library returns for sysObjectID.
std::string makerDeviceIdentifier() {
    return ".iso.org.dod.internet.private.enterprises." + std::to_string(makerEnterpriseNumber) +
           ".1.1";
}

void clear(int32_t* code) {
    if (code)
        *code = 0;
}

void fail(int32_t* code) {
    if (code)
        *code = 2;
}

}  // namespace

std::unique_ptr<SnmpQuery> SnmpQuery::create(DeviceCommDll* deviceComm, int32_t* code) {
    // The constructor is protected, which rules out make_unique; the non-throwing new turns lack
    // of memory into code 2.
    std::unique_ptr<SnmpQuery> query(new (std::nothrow) SnmpQuery);
    if (!query) {
        fail(code);
        return nullptr;
    }
    query->snmpSession_ = SnmpSession::create(deviceComm, code);
    if (!query->snmpSession_)
        return nullptr;
    return query;
}

std::wstring SnmpQuery::getSystemName(int32_t* code) {
    clear(code);
    std::string name;
    // A failed read leaves name untouched, so the result is then empty.
    if (!snmpSession_->getString(kSysName, &name))
        fail(code);
    return capsdb::StringUtil::toWide(name);
}

bool SnmpQuery::hasPclXlEmulation(int32_t* code) {
    clear(code);
    std::vector<std::string> descriptions;
    // walk also fails when it counts no values, so a device listing no interpreters gives code 2,
    // while one listing only others gives false with code 0.
    if (!snmpSession_->walk(kInterpreterDescriptions, &descriptions, 10, 5)) {
        fail(code);
        return false;
    }
    for (const std::string& d : descriptions) {
        if (d == "PCL XL Emulation")
            return true;
    }
    return false;
}

bool SnmpQuery::isMakerDevice(int32_t* code) {
    clear(code);
    std::string objectId;
    snmpSession_->getString(kSysObjectId, &objectId);
    std::string answer;
    // Only whether the private object answers matters; its text is not looked at.
    if (!snmpSession_->getString(makerPrivateObject(), &answer)) {
        fail(code);
        return false;
    }
    return objectId == makerDeviceIdentifier();
}

std::wstring SnmpQuery::getColorMode(int32_t* code) {
    clear(code);
    DWORD colorants = 0;
    if (!snmpSession_->getNumber(kProcessColorants, &colorants)) {
        fail(code);
        return L"monochrome";
    }
    return colorants == 4 ? L"color" : L"monochrome";
}

std::wstring SnmpQuery::getMaxPaperSize(int32_t* code) {
    clear(code);
    DWORD unit = 0;
    DWORD feed = 0;
    DWORD crossFeed = 0;
    if (!snmpSession_->getNumber(kMediaSizeUnit, &unit) ||
        !snmpSession_->getNumber(kMaxFeedDirection, &feed) ||
        !snmpSession_->getNumber(kMaxCrossFeedDirection, &crossFeed)) {
        fail(code);
        return L"a4";
    }
    if (unit != kMicrometres)
        fail(code);
    // Both sides must fit in one orientation. 297000 by 420000 qualifies either way round, but
    // 297000 by 297000 does not, as neither side reaches 420000.
    const bool takesA3 =
        (feed >= 297000 && crossFeed >= 420000) || (feed >= 420000 && crossFeed >= 297000);
    return takesA3 ? L"nota4" : L"a4";
}
