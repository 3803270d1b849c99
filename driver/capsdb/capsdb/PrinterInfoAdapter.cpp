/*
 * Puts the host's callbacks behind methods with defaults for the ones left out. The text queries
 * go through takeText(), which copies the host's string and hands it back. Only the block itself
 * is copied: the context and the functions stay the host's and must remain valid while the adapter
 * is in use.
 */
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"

#include <cstring>

#include "driver/capsdb/capsdb/CapsDatabase.h"
#include "driver/capsdb/capsdb/CdbRecordList.h"

PrinterInfoAdapter::PrinterInfoAdapter(const CDB_PrinterInfoAccess_S* block,
                                       const std::wstring& userName)
    : userName_(userName) {
    // Without a block the zeroed callbacks stay null, which the methods below take as left out.
    std::memset(&block_, 0, sizeof(block_));
    if (block) {
        std::memcpy(&block_, block, sizeof(block_));
    }
}

std::wstring PrinterInfoAdapter::takeText(CDB_GetTextFunc function) const {
    if (!function) {
        return std::wstring();
    }
    LPWSTR text = function(block_.context);
    if (!text) {
        return std::wstring();
    }
    std::wstring copy;
    // Copying the text can run out of memory. Both ways out therefore release the host's string,
    // once each, if the host gave a release function.
    try {
        copy = text;
    } catch (...) {
        // The host's text goes back whatever happens here.
        if (block_.releaseString) {
            block_.releaseString(text);
        }
        throw;
    }
    if (block_.releaseString) {
        block_.releaseString(text);
    }
    return copy;
}

std::wstring PrinterInfoAdapter::driverName() const {
    return takeText(block_.getDriverName);
}

std::wstring PrinterInfoAdapter::printerName() const {
    return takeText(block_.getPrinterName);
}

std::wstring PrinterInfoAdapter::snmpCommunity() const {
    return takeText(block_.getSnmpCommunity);
}

std::wstring PrinterInfoAdapter::userName() const {
    return userName_;
}

LangDB* PrinterInfoAdapter::getLangDB(const std::wstring& modelName) const {
    if (!block_.getLangDB) {
        return nullptr;
    }
    return block_.getLangDB(block_.context, modelName.c_str());
}

PaperDB* PrinterInfoAdapter::getPaperDB(const std::wstring& modelName,
                                        CapsDatabase* database) const {
    if (!block_.getPaperDB || !database) {
        return nullptr;
    }
    // This block lives on the stack, so its address is valid only until the host's function
    // returns.
    const HostCallbacks callbacks{database, &CapsDatabase::hostGetValue, &CdbRecordList::freeText};
    return block_.getPaperDB(block_.context, modelName.c_str(), &callbacks);
}

std::wstring PrinterInfoAdapter::spoolFormat() const {
    if (!block_.isEmfSpoolingAllowed) {
        return L"raw";
    }
    return block_.isEmfSpoolingAllowed(block_.context) != 0 ? L"emf" : L"raw";
}

bool PrinterInfoAdapter::isQueued() const {
    if (!block_.isSpooling) {
        return true;
    }
    // Only the answer 1 counts as queued, so 2 gives false, whereas spoolFormat() takes any answer
    // but 0 as a yes.
    return block_.isSpooling(block_.context) == 1;
}

std::wstring PrinterInfoAdapter::portName() const {
    return takeText(block_.getPortName);
}
