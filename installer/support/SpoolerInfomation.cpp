// The snapshot's present lists: drivers of every served environment, local printers and ports,
// each record a copy that owns its texts.
#include "installer/support/SpoolerInfomation.h"

#include <cstring>
#include <memory>
#include <new>

#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"

namespace {

// Null stands for the first environment asked for, and a null pointer must not reach a %s in the
// log lines, so it is printed as [].
const char* shown(LPCSTR text) {
    return text ? text : "";
}

// Null stays null, so a missing text and an empty one remain distinct. The result comes from new
// char[] and has to go back through freeText.
char* copyText(LPCSTR text) {
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text) + 1;
    char* copy = new char[length];
    std::memcpy(copy, text, length);
    return copy;
}

void freeText(LPSTR& text) {
    delete[] text;
    text = nullptr;
}

// This table drives both copyTexts and freeList. A text member left out of it would keep pointing
// into the spooler's block, which is released when the enumerating method returns. pDependentFiles
// is listed for the release; its copy needs the separate steps in kSetDriverData.
LPSTR DRIVER_INFO_3A::*const kDriverTexts[] = {
    &DRIVER_INFO_3A::pName,          &DRIVER_INFO_3A::pEnvironment,
    &DRIVER_INFO_3A::pDriverPath,    &DRIVER_INFO_3A::pDataFile,
    &DRIVER_INFO_3A::pConfigFile,    &DRIVER_INFO_3A::pHelpFile,
    &DRIVER_INFO_3A::pMonitorName,   &DRIVER_INFO_3A::pDefaultDataType,
    &DRIVER_INFO_3A::pDependentFiles};

LPSTR PRINTER_INFO_2A::*const kPrinterTexts[] = {
    &PRINTER_INFO_2A::pServerName,     &PRINTER_INFO_2A::pPrinterName,
    &PRINTER_INFO_2A::pShareName,      &PRINTER_INFO_2A::pPortName,
    &PRINTER_INFO_2A::pDriverName,     &PRINTER_INFO_2A::pComment,
    &PRINTER_INFO_2A::pLocation,       &PRINTER_INFO_2A::pSepFile,
    &PRINTER_INFO_2A::pPrintProcessor, &PRINTER_INFO_2A::pDatatype,
    &PRINTER_INFO_2A::pParameters};

LPSTR PORT_INFO_2A::*const kPortTexts[] = {&PORT_INFO_2A::pPortName, &PORT_INFO_2A::pMonitorName,
                                           &PORT_INFO_2A::pDescription};

// A narrow DEVMODE: its public size and driver-extra size follow the 32-byte device name and
// the two version words.
constexpr size_t kDevModeSizeOffset = 36;

// The DEVMODE's length is not fixed: the driver's private bytes follow the public part, so both
// sizes are read from the structure itself. With a public size of 156 and an extra size of 1000,
// 1156 bytes are copied. The block is a BYTE array and must be deleted as one.
void* copyDevMode(const void* devMode) {
    if (!devMode)
        return nullptr;
    const auto* bytes = static_cast<const BYTE*>(devMode);
    WORD publicSize = 0, extraSize = 0;
    std::memcpy(&publicSize, bytes + kDevModeSizeOffset, sizeof(WORD));
    std::memcpy(&extraSize, bytes + kDevModeSizeOffset + sizeof(WORD), sizeof(WORD));
    const size_t total = static_cast<size_t>(publicSize) + extraSize;
    BYTE* copy = new BYTE[total];
    std::memcpy(copy, bytes, total);
    return copy;
}

// Copies every text of a record into owned storage; on failure the copies made so far go.
template <typename Rec, size_t N>
void copyTexts(Rec& record, LPSTR Rec::*const (&texts)[N]) {
    Rec copy = record;
    // Clearing every pointer first lets the handler below free the whole table: entries not yet
    // copied are null, and the source's own texts are never deleted.
    for (auto text : texts)
        copy.*text = nullptr;
    try {
        for (auto text : texts)
            copy.*text = copyText(record.*text);
    } catch (const std::bad_alloc&) {
        for (auto text : texts)
            freeText(copy.*text);
        throw;
    }
    // The record is replaced only after the last copy succeeds. When this function throws, the
    // caller's record still points at the source texts, which the caller does not own.
    record = copy;
}

// Usable only on lists whose records own their texts. GetNext returns a reference to the stored
// record and moves pos on, so the pointers are cleared in the list itself before the records go.
template <typename Rec, size_t N>
void freeList(CList<Rec>& list, LPSTR Rec::*const (&texts)[N]) {
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        Rec& record = list.GetNext(pos);
        for (auto text : texts)
            freeText(record.*text);
    }
    list.RemoveAll();
}

void writeException(const char* function, int exit) {
    kWriteDetailLog("CSpoolerInfomation::%s() return FALSE (%d) LastError=%u exception occurred.\n",
                    function, exit, GetLastError());
}

}  // namespace

CSpoolerInfomation::CSpoolerInfomation()
    : m_pSpoolerFunction(new CSpoolerFunction),
      m_pSpoolerUtility(new CSpoolerUtility),
      m_pfnProgress(nullptr),
      m_bShareEnable(FALSE),
      m_dwLastError(0) {}

CSpoolerInfomation::~CSpoolerInfomation() {
    // The derived lists are emptied without freeing any text, since their records borrow from the
    // present lists. Releasing texts here as well would delete them twice.
    m_lstLDL.RemoveAll();
    m_lstUPL.RemoveAll();
    m_lstSameKindDriver.RemoveAll();
    kFreePresentDrivers();
    kFreePresentPrinters();
    kFreePresentPorts();
    delete m_pSpoolerUtility;
    delete m_pSpoolerFunction;
}

void CSpoolerInfomation::kFreePresentDrivers() {
    freeList(m_lstPresentDrivers, kDriverTexts);
}

void CSpoolerInfomation::kFreePresentPrinters() {
    // The DEVMODE is no text, so the table does not cover it. It has to go before freeList, which
    // removes the records and with them the last pointer to it. The cast matters because deleting
    // through a void pointer is undefined.
    for (POSITION pos = m_lstPresentPrinters.GetHeadPosition(); pos;) {
        PRINTER_INFO_2A& printer = m_lstPresentPrinters.GetNext(pos);
        delete[] static_cast<BYTE*>(printer.pDevMode);
        printer.pDevMode = nullptr;
    }
    freeList(m_lstPresentPrinters, kPrinterTexts);
}

void CSpoolerInfomation::kFreePresentPorts() {
    freeList(m_lstPresentPorts, kPortTexts);
}

BOOL CSpoolerInfomation::kMakePresentAllList(BOOL bConnections) {
    // These three are cleared here because the monitor enumeration appends to its list; without
    // this a second snapshot would repeat the names. The driver, printer and port lists are
    // cleared by their own builders.
    m_lstMonitors.RemoveAll();
    m_lstShareNames.RemoveAll();
    m_lstShareNamePaths.RemoveAll();
    int failed = 0;
    // The chain stops at the first step that fails, and its number goes to the log. Lists built
    // before that step stay filled, so after FALSE the snapshot may be partial.
    if (!kMakePresentDriverList())
        failed = 1;
    else if (!kMakePresentPrinterList(bConnections))
        failed = 2;
    else if (!kMakePortList())  // after the printers: their network ports join the list
        failed = 3;
    else if (!kEnumShareFolder())
        failed = 4;
    else if (!m_pSpoolerFunction->kEnumMonitors(m_lstMonitors))
        failed = 5;
    if (failed) {
        kWriteDetailLog(
            "CSpoolerInfomation::kMakePresentAllList() return FALSE (%d) LastError=%u\n", failed,
            GetLastError());
        return FALSE;
    }
    kMakeLDL();
    return TRUE;
}

// Adds every driver of one environment; the exits tell which step failed.
BOOL CSpoolerInfomation::kAddEnvironmentDrivers(LPCSTR pEnvironment, int nEnumExit, int nAddExit) {
    DWORD count = 0;
    // The block holds the records and the texts they point to, so it must live until the loop
    // ends. A null block is a failure, while a count of 0 adds nothing and returns TRUE.
    std::unique_ptr<BYTE[]> block(m_pSpoolerFunction->kEnumPrinterDrivers(pEnvironment, &count));
    if (!block) {
        // The log names the calling method because the exit numbers are that method's: 1 and 2 for
        // the first environment, 4 and 5 for the later ones.
        kWriteDetailLog(
            "CSpoolerInfomation::kMakePresentDriverList() return FALSE (%d) LastError=%u\n",
            nEnumExit, GetLastError());
        kWriteDetailLog("  pEnvironment=[%s]\n", shown(pEnvironment));
        return FALSE;
    }
    const auto* drivers = reinterpret_cast<const DRIVER_INFO_3A*>(block.get());
    for (DWORD i = 0; i < count; ++i) {
        if (kSetDriverData(drivers[i]))
            continue;
        kWriteDetailLog(
            "CSpoolerInfomation::kMakePresentDriverList() return FALSE (%d) LastError=%u\n",
            nAddExit, GetLastError());
        kWriteDetailLog("  pEnvironment=[%s]\n", shown(pEnvironment));
        return FALSE;
    }
    return TRUE;
}

BOOL CSpoolerInfomation::kMakePresentDriverList() {
    kFreePresentDrivers();
    // The null environment goes first and is the only one asked for on Win9x. Each later call
    // appends to the same list, so the list must be freed once, before this line, and not inside
    // the helper.
    if (!kAddEnvironmentDrivers(nullptr, 1, 2))
        return FALSE;
    if (CEnvironment::kIsWin9x())
        return TRUE;
    // The 32-bit drivers that the system also serves: a 64-bit one keeps both kinds.
    CStringList environments;
    // On NTamd64 two environments follow, the NTx86 names for version 3 and then version 0; on any
    // other platform only the version 0 name does. A failure in either one fails the whole list.
    if (CEnvironment::kGetPerentDriverPlatform().CompareNoCase("NTamd64") == 0)
        environments.AddTail(CEnvironment::kConvPlatformToEnv("NTx86", 3));
    environments.AddTail(CEnvironment::kConvPlatformToEnv("NTx86", 0));
    for (POSITION pos = environments.GetHeadPosition(); pos;) {
        const CString& environment = environments.GetNext(pos);
        if (!kAddEnvironmentDrivers(environment, 4, 5))
            return FALSE;
    }
    return TRUE;
}

BOOL CSpoolerInfomation::kSetDriverData(const DRIVER_INFO_3A& driver) {
    DRIVER_INFO_3A copy = driver;
    // Version 1024 is stored as 0, so readers of the list meet a single value for both; other
    // versions are kept as reported.
    if (copy.cVersion == 1024)
        copy.cVersion = 0;
    // The dependent files are many strings in one block, and copyText would stop at the first NUL,
    // keeping only "a" of "a\0b\0\0". The pointer is nulled so that copyTexts passes over it.
    copy.pDependentFiles = nullptr;
    try {
        copyTexts(copy, kDriverTexts);
        // Counts up to the two NULs that end the list. For "a\0b\0\0" length becomes 3 and size 5,
        // exactly enough for "a,b," and its NUL, because each separating NUL turns into one comma.
        size_t length = 0;
        if (driver.pDependentFiles)
            while (driver.pDependentFiles[length] || driver.pDependentFiles[length + 1])
                ++length;
        const size_t size = length + 2;
        // The parentheses zero the buffer, which the conversion relies on: it appends after
        // whatever text is already there. A null or empty list makes it return FALSE, and the
        // record then keeps an empty string, not a null.
        copy.pDependentFiles = new char[size]();
        kGetDrvInfoDependentFiles(driver.pDependentFiles, copy.pDependentFiles, size);
        m_lstPresentDrivers.AddTail(copy);
    } catch (const std::bad_alloc&) {
        for (auto text : kDriverTexts)
            freeText(copy.*text);
        writeException("kSetDriverData", 1);
        return FALSE;
    }
    return TRUE;
}

// "a\0b\0\0" becomes "a,b,"; the buffer is never overrun.
BOOL CSpoolerInfomation::kGetDrvInfoDependentFiles(LPCSTR pDependentFiles, char* pszBuffer,
                                                   size_t size) {
    if (!pDependentFiles) {
        kWriteDetailLogLevel("CSpoolerInfomation::kGetDrvInfoDependentFiles() return FALSE (1)\n");
        return FALSE;
    }
    if (!*pDependentFiles) {
        kWriteDetailLogLevel("CSpoolerInfomation::kGetDrvInfoDependentFiles() return FALSE (2)\n");
        return FALSE;
    }
    if (!pszBuffer || size == 0)
        return FALSE;
    // Text already in the buffer is kept and appended to, so the caller must pass an initialised
    // buffer. The search stops at size - 1, which leaves a place for the final NUL.
    size_t used = strnlen(pszBuffer, size - 1);
    auto append = [&](const char* text, size_t length) {
        // The comparison comes before the subtraction because size_t would wrap round. With size 5
        // and used 4 the room is 0, so nothing more is copied and the NUL is written at index 4.
        // Text that does not fit is cut, and the method still returns TRUE.
        const size_t room = size > used + 1 ? size - used - 1 : 0;
        const size_t taken = length < room ? length : room;
        std::memcpy(pszBuffer + used, text, taken);
        used += taken;
        pszBuffer[used] = '\0';
    };
    // Each step jumps over one string and its NUL; the empty string at the end of the list stops
    // the loop.
    for (const char* entry = pDependentFiles; *entry; entry += std::strlen(entry) + 1) {
        append(entry, std::strlen(entry));
        append(",", 1);
    }
    return TRUE;
}

BOOL CSpoolerInfomation::kMakePresentPrinterList(BOOL bConnections) {
    kFreePresentPrinters();
    const DWORD flags =
        bConnections ? PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS : PRINTER_ENUM_LOCAL;
    DWORD count = 0;
    std::unique_ptr<BYTE[]> block(m_pSpoolerFunction->kEnumPrinters(flags, &count));
    if (!block) {
        kWriteDetailLog(
            "CSpoolerInfomation::kMakePresentPrinterList() return FALSE (1) LastError=%u\n",
            GetLastError());
        return FALSE;
    }
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(block.get());
    for (DWORD i = 0; i < count; ++i) {
        PRINTER_INFO_2A copy = printers[i];
        // Both pointers lead into the spooler's block, which is gone after this method. The
        // security descriptor is not kept at all, and the DEVMODE stays null until its own copy
        // exists, so the inner handler can delete it at any point.
        copy.pSecurityDescriptor = nullptr;
        copy.pDevMode = nullptr;
        try {
            copyTexts(copy, kPrinterTexts);
            // The inner handler runs only once copyTexts has succeeded and the record owns its
            // texts. If copyTexts itself throws, the record still points into the block and
            // nothing of it may be freed, so that case goes straight to the outer handler.
            try {
                copy.pDevMode = copyDevMode(printers[i].pDevMode);
                m_lstPresentPrinters.AddTail(copy);
            } catch (const std::bad_alloc&) {
                delete[] static_cast<BYTE*>(copy.pDevMode);
                for (auto text : kPrinterTexts)
                    freeText(copy.*text);
                throw;
            }
        } catch (const std::bad_alloc&) {
            writeException("kMakePresentPrinterList", 2);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CSpoolerInfomation::kMakePortList() {
    kFreePresentPorts();
    DWORD count = 0;
    std::unique_ptr<BYTE[]> block(m_pSpoolerFunction->kEnumPorts(&count));
    if (!block) {
        kWriteDetailLog("CSpoolerInfomation::kMakePortList() return FALSE (1) LastError=%u\n",
                        GetLastError());
        return FALSE;
    }
    // Port names are compared without regard to case. A null name never counts as listed.
    auto listed = [this](LPCSTR name) {
        for (POSITION pos = m_lstPresentPorts.GetHeadPosition(); pos;) {
            const PORT_INFO_2A& port = m_lstPresentPorts.GetNext(pos);
            if (port.pPortName && name && _stricmp(port.pPortName, name) == 0)
                return true;
        }
        return false;
    };
    // The record is taken by value, so the owned texts replace the pointers of the local copy
    // only; the caller's record goes on borrowing.
    auto add = [this](PORT_INFO_2A port) {
        try {
            copyTexts(port, kPortTexts);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_lstPresentPorts.AddTail(port);
        return true;
    };
    // A network printer's port stands in the list as "LPT1:" would.
    PORT_INFO_2A lpt1{};
    const auto* ports = reinterpret_cast<const PORT_INFO_2A*>(block.get());
    for (DWORD i = 0; i < count; ++i) {
        // This is a shallow copy whose texts live as long as the block. Without an "LPT1:" among
        // the ports it stays zeroed, and the network ports added below get null texts and type 0.
        if (ports[i].pPortName && _stricmp(ports[i].pPortName, "LPT1:") == 0)
            lpt1 = ports[i];
        if (listed(ports[i].pPortName))
            continue;
        if (!add(ports[i])) {
            writeException("kMakePortList", 2);
            return FALSE;
        }
    }
    for (POSITION pos = m_lstPresentPrinters.GetHeadPosition(); pos;) {
        const PRINTER_INFO_2A& printer = m_lstPresentPrinters.GetNext(pos);
        // Only names that begin with two backslashes, such as \\server\queue, are taken. Since
        // listed() searches the growing list, two printers on one share add a single port.
        if (!printer.pPortName || std::strncmp(printer.pPortName, "\\\\", 2) != 0 ||
            listed(printer.pPortName))
            continue;
        PORT_INFO_2A port{};
        // The name is borrowed from the printer's record and duplicated by add, so the two lists
        // can be freed independently.
        port.pPortName = printer.pPortName;
        port.pMonitorName = lpt1.pMonitorName;
        port.pDescription = lpt1.pDescription;
        port.fPortType = lpt1.fPortType;
        if (!add(port)) {
            writeException("kMakePortList", 3);
            return FALSE;
        }
    }
    return TRUE;
}
