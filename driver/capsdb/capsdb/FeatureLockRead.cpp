#include "driver/capsdb/capsdb/FeatureLock.h"

bool FeatureLock::read(CapsModel*, const std::vector<BYTE>&, const std::wstring&) {
    return false;
}
