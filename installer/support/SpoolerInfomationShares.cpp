// The shared resources of the computer and whether file and printer sharing is available.
#include <lmshare.h>

#include <wincrt.h>

#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/RegOperation.h"
#include "installer/support/SpoolerInfomation.h"

namespace {

// Collects the names of this computer's shares in m_lstShareNames and notes in m_bShareEnable
// whether sharing is available. The network functions are looked up at run time, and the shares
// are read in portions until no more data is reported. The flag and the return value are separate
// answers: without netapi32.dll the flag is FALSE but the function returns TRUE.
constexpr NET_API_STATUS kMoreData = 234;
constexpr int kShareNameBytes = 256;

using NetShareEnumFn = NET_API_STATUS (*)(LMSTR, DWORD, LPBYTE*, DWORD, LPDWORD, LPDWORD, LPDWORD);
using NetApiBufferFreeFn = NET_API_STATUS (*)(LPVOID);

template <typename Fn>
Fn bind(HMODULE library, const char* name) {
    // A name the library does not export gives null, which the caller has to test before use.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

void writeExit(int exit, BOOL result) {
    kWriteDetailLog("CSpoolerInfomation::kEnumShareFolder() return %s (%d) LastError=%u\n",
                    result ? "TRUE" : "FALSE", exit, GetLastError());
}

}  // namespace

BOOL CSpoolerInfomation::kEnumShareFolder() {
    m_bShareEnable = TRUE;
    if (CEnvironment::kIsWin9x()) {
        // The 9x family shares through svrapi.dll, which this system does not carry.
        m_bShareEnable = FALSE;
        HMODULE library = LoadLibraryA("svrapi.dll");
        if (!library) {
            writeExit(3, TRUE);
            return TRUE;
        }
        FreeLibrary(library);
        writeExit(4, FALSE);
        return FALSE;
    }
    HMODULE library = LoadLibraryA("netapi32.dll");
    if (!library) {
        m_bShareEnable = FALSE;
        writeExit(1, TRUE);
        return TRUE;
    }
    auto shareEnum = bind<NetShareEnumFn>(library, "NetShareEnum");
    auto bufferFree = bind<NetApiBufferFreeFn>(library, "NetApiBufferFree");
    if (!shareEnum || !bufferFree) {
        m_bShareEnable = FALSE;
        FreeLibrary(library);
        writeExit(2, FALSE);
        return FALSE;
    }
    DWORD resume = 0;
    NET_API_STATUS status;
    do {
        // NetShareEnum allocates a new buffer on each pass, which must go back through
        // NetApiBufferFree; resume carries the position from one pass to the next.
        LPBYTE buffer = nullptr;
        DWORD read = 0, total = 0;
        status = shareEnum(nullptr, 502, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume);
        if (status != NERR_Success && status != kMoreData)
            break;
        const auto* shares = reinterpret_cast<const SHARE_INFO_502*>(buffer);
        for (DWORD i = 0; i < read; ++i) {
            // The array starts zeroed and the conversion gets one byte less than its size, so the
            // last byte stays zero.
            char name[kShareNameBytes] = {};
            WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, shares[i].shi502_netname, -1, name,
                                kShareNameBytes - 1, nullptr, nullptr);
            m_lstShareNames.AddTail(name);
        }
        bufferFree(buffer);
    } while (status == kMoreData);
    if (status == NERR_ServerNotStarted)
        m_bShareEnable = FALSE;
    FreeLibrary(library);
    return TRUE;
}
