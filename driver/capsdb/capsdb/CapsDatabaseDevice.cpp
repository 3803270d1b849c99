// The update from the device. Not built yet: every step answers its failure and changes
// nothing; the update answers 6, as it does when no device connection can be made.
#include "driver/capsdb/capsdb/CapsDatabase.h"

int32_t CapsDatabase::doUpdateNow() {
    return 6;
}

bool CapsDatabase::applySecurityPrint(DeviceInfoProvider*) {
    return false;
}

uint8_t CapsDatabase::applyDeviceData(DeviceInfoProvider*) {
    return 0;
}

bool CapsDatabase::applyPaperSettings(DeviceInfoProvider*) {
    return false;
}

bool CapsDatabase::notifyPlugins(DeviceCommDll*) {
    return false;
}

bool CapsDatabase::applyDeviceDefaults(DeviceInfoProvider*, CapsModel*, const std::wstring&) {
    return false;
}

bool CapsDatabase::applyPluginOptions(DeviceInfoProvider*, CapsModel*) {
    return false;
}

bool CapsDatabase::applyColorAndMaxPaper(DeviceInfoProvider*, CapsModel*) {
    return false;
}

bool CapsDatabase::applyInputTrays(DeviceInfoProvider*, CapsModel*) {
    return false;
}

bool CapsDatabase::applyMemory(DeviceInfoProvider*, CapsModel*) {
    return false;
}
