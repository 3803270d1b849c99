/*
 * Chooses one working route to the printer in init and then answers the capability database's
 * questions through the objects of that route. Which pointers are set is the only record of the
 * route: bidiUpdater_ means route A, while deviceUpdater_ and snmpQuery_ without it mean route B.
 * Route A can later gain a DeviceUpdater or an SnmpQuery for questions the port does not answer,
 * so the methods test bidiUpdater_ first. Before a successful init the questions fail or return
 * empty results.
 */
#include "driver/capsdb/capsdb/DeviceInfoProvider.h"

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/DeviceUpdaterProxy.h"
#include "driver/capsdb/capsdb/ManagementQuery.h"

namespace {

// Codes above 0x7FFFFFFF turn negative, for example 0xFFFFFFFF becomes -1; the bit pattern is
// kept.
std::vector<int32_t> signedCodes(const std::vector<DWORD>& codes) {
    return std::vector<int32_t>(codes.begin(), codes.end());
}

// The update's answer for a name that could not be read.
int32_t unreadableName(int32_t code) {
    if (code == 0)
        return 4;
    return code == 1 ? 5 : 6;
}

}  // namespace

DeviceInfoProvider::~DeviceInfoProvider() {
    // Explicit resets fix the order. Left to the members' reverse declaration order, the
    // BidiUpdater would go first instead of last.
    deviceUpdater_.reset();
    snmpQuery_.reset();
    bidiUpdater_.reset();
}

int32_t DeviceInfoProvider::init(DeviceCommDll* deviceComm, const DataAccessAdapter* dataAccess,
                                 const std::wstring& printerName) {
    if (!deviceComm)
        return 6;
    if (dataAccess)
        dataAccess_ = *dataAccess;
    deviceComm_ = deviceComm;
    // Each step starts as a failure, so one that is never reached cannot be taken for a temporary
    // error below.
    int32_t bidiCode = 2;
    int32_t deviceCode = 2;
    int32_t queryCode = 2;
    int32_t managementCode = 2;
    DWORD portKind = 0;
    std::unique_ptr<BidiUpdater> bidi = BidiUpdater::create(deviceComm_, &portKind, &bidiCode);
    // Success alone is not enough: a port that opens with a kind above 1 is not used, and the next
    // route is tried.
    if (bidi && bidiCode == 0 && portKind <= 1) {
        bidiUpdater_ = std::move(bidi);
        return 0;
    }
    // The rejected updater is released before another route is opened.
    bidi.reset();
    if (openDeviceRoute(&deviceCode, &queryCode) ||
        openManagementRoute(printerName, &managementCode))
        return 0;
    // One temporary failure is enough to make a retry worthwhile: codes 2, 1, 2, 2 give 5, while
    // 2, 2, 2, 2 give 6.
    for (int32_t code : {bidiCode, deviceCode, queryCode, managementCode}) {
        if (code == 1)
            return 5;
    }
    return 6;
}

// Route B needs both objects. If the query cannot be made, the updater is dropped too, so a
// half-open route never looks usable to the later questions.
bool DeviceInfoProvider::openDeviceRoute(int32_t* deviceCode, int32_t* queryCode) {
    deviceUpdater_ = DeviceUpdater::create(deviceComm_, deviceCode);
    if (!deviceUpdater_ || *deviceCode != 0) {
        deviceUpdater_.reset();
        return false;
    }
    snmpQuery_ = SnmpQuery::create(deviceComm_, queryCode);
    if (snmpQuery_)
        return true;
    deviceUpdater_.reset();
    return false;
}

// The last resort, reached by printer name without the DeviceCommDll. Its objects go into the same
// two members, so later questions need not know which library answers. One code serves both steps,
// so the second can start from the first one's 0.
bool DeviceInfoProvider::openManagementRoute(const std::wstring& printerName,
                                             int32_t* managementCode) {
    deviceUpdater_ = DeviceUpdaterProxy::create(printerName, managementCode);
    if (!deviceUpdater_ || *managementCode != 0) {
        deviceUpdater_.reset();
        return false;
    }
    snmpQuery_ = ManagementQuery::create(printerName, managementCode);
    if (snmpQuery_)
        return true;
    deviceUpdater_.reset();
    // A query that failed without saying why is still a failure.
    if (*managementCode == 0)
        *managementCode = 2;
    return false;
}

BYTE DeviceInfoProvider::getCustomMediaTypes(std::vector<ValueEntry>* list,
                                             DataAccessAdapter* adapter) {
    if (!list)
        return 0;
    bool read = false;
    if (bidiUpdater_)
        read = bidiUpdater_->getCustomMediaTypes(list, adapter);
    else if (deviceUpdater_)
        read = deviceUpdater_->getCustomMediaTypes(list, adapter);
    else
        return 0;
    if (!read)
        return 0;
    // The update's answer stands whatever the host makes of the write.
    if (adapter)
        adapter->writeString(L"CDB_CUSTOM_MEDIA_TYPE", customMediaTypeText(*list));
    return 1;
}

// Every line, the last included, ends in a newline: base "plain", type "thick", name "Thick 1" and
// number 3 give "plain\nthick\nThick 1\n3\n". An empty list gives an empty text.
std::wstring DeviceInfoProvider::customMediaTypeText(const std::vector<ValueEntry>& list) {
    std::wstring text;
    for (const ValueEntry& entry : list) {
        text += entry.baseMediaType + L'\n';
        text += entry.mediaType + L'\n';
        text += entry.displayName + L'\n';
        text += std::to_wstring(entry.charsetIndex) + L'\n';
    }
    return text;
}

// True means that a route was asked, not that options were found; the code list may be empty.
bool DeviceInfoProvider::getInstalledOptions(std::wstring* kind, std::vector<int32_t>* codes) {
    if (!kind || !codes)
        return false;
    if (bidiUpdater_) {
        *kind = L"localoption";
        *codes = signedCodes(bidiUpdater_->getLocalOptions());
        return true;
    }
    if (deviceUpdater_) {
        *kind = L"option";
        *codes = signedCodes(deviceUpdater_->getOptions());
        return true;
    }
    return false;
}

bool DeviceInfoProvider::getGenericOptions(std::wstring* kind, std::vector<int32_t>* codes) {
    if (!kind || !codes)
        return false;
    // The updater made here is kept for later calls. It does not move other questions off route A,
    // because they look at bidiUpdater_ first.
    if (!deviceUpdater_ && bidiUpdater_) {
        int32_t code = 2;
        deviceUpdater_ = DeviceUpdater::create(deviceComm_, &code);
    }
    if (!deviceUpdater_) {
        kind->clear();
        return false;
    }
    *kind = L"option";
    *codes = signedCodes(deviceUpdater_->getGenericOptions());
    return true;
}

bool DeviceInfoProvider::getInstalledPlugins(std::vector<std::wstring>* names) {
    if (!names)
        return false;
    if (bidiUpdater_)
        *names = bidiUpdater_->getInstalledPlugins();
    else if (deviceUpdater_)
        *names = deviceUpdater_->getInstalledPlugins();
    else
        return false;
    return true;
}

bool DeviceInfoProvider::getSecurityPrint(BYTE* supported) {
    if (!supported)
        return false;
    if (bidiUpdater_)
        *supported = bidiUpdater_->getSecurityPrint();
    else if (deviceUpdater_)
        *supported = deviceUpdater_->getSecurityPrint();
    else
        return false;
    return true;
}

std::wstring DeviceInfoProvider::getDeviceModelName() {
    return deviceModelName_;
}

// Without a BidiUpdater the query is used unchecked, so checkModel makes sure beforehand that one
// of the two exists.
std::wstring DeviceInfoProvider::readModelName(int32_t* code) {
    if (bidiUpdater_)
        return bidiUpdater_->getModelName(code);
    return snmpQuery_->getSystemName(code);
}

int32_t DeviceInfoProvider::checkModel(const std::wstring& modelName) {
    if (!bidiUpdater_ && !snmpQuery_)
        return 6;
    int32_t code = 0;
    try {
        // The name is stored before it is judged, so getDeviceModelName returns the latest reading
        // even when it is another model's or empty. If the read throws, the earlier name stays.
        deviceModelName_ = readModelName(&code);
    } catch (const CapsDBError&) {
        return unreadableName(code);
    }
    // An empty name (nothing read, or nothing that converts) names no model: it must not
    // replace the loaded one with the generic model.
    if (code != 0 || deviceModelName_.empty())
        return unreadableName(code);
    return modelName == deviceModelName_ ? 0 : 1;
}

bool DeviceInfoProvider::getTrayPapers(std::vector<SettingsEntry>* list) {
    if (!list)
        return false;
    if (bidiUpdater_)
        return bidiUpdater_->getTrayPapers(list);
    if (deviceUpdater_)
        return deviceUpdater_->getTrayPapers(list);
    return false;
}

bool DeviceInfoProvider::getColorAndMaxPaper(std::pair<std::wstring, std::wstring>* answer) {
    if (!answer)
        return false;
    // On route A the first call makes the query and later calls reuse it; if that fails, the next
    // call tries again.
    if (bidiUpdater_ && !snmpQuery_) {
        int32_t code = 2;
        snmpQuery_ = SnmpQuery::create(deviceComm_, &code);
    }
    if (!snmpQuery_)
        return false;
    // Starts at 0 so that a query which leaves the code alone counts as answered. If only the
    // second question fails, answer->first has already been changed.
    int32_t code = 0;
    answer->first = snmpQuery_->getColorMode(&code);
    if (code != 0)
        return false;
    answer->second = snmpQuery_->getMaxPaperSize(&code);
    return code == 0;
}

bool DeviceInfoProvider::getMemorySize(std::wstring* size) {
    if (!size)
        return false;
    // The two updaters report differently: the port's gives a code where 0 is success, the
    // device's a bool.
    if (bidiUpdater_)
        return bidiUpdater_->getMemorySize(size) == 0;
    if (deviceUpdater_)
        return deviceUpdater_->getMemorySize(size);
    return false;
}
