// Print jobs of the stand-in spooler: one open job per printer handle, and the record of every
// job the process started, for GetJobW. A job's bytes go to its printer's port as they are
// written (ports.cpp); a write the port fails marks the job failed.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/faults.h"
#include "platform/core/root.h"
#include "platform/spooler/PrinterRecords.h"
#include "platform/spooler/ports.h"

namespace {

// A job is made by StartDocPrinterW, grows through WritePrinter and EndPagePrinter, and gets its
// final status in endJob. The record stays in jobs() afterwards, without its transport, so GetJobW
// can still report it.
struct Job {
    DWORD id = 0;
    // The printer's name is copied at the start because GetJobW compares it with the name behind
    // the handle it is given.
    std::wstring printer, document, datatype, driver, user, machine;
    DWORD status = JOB_STATUS_SPOOLING;
    DWORD pages = 0;
    DWORD size = 0;  // bytes written
    std::wstring port;
    // Open from StartDocPrinterW to the job's end.
    std::shared_ptr<platform::spooler::PortTransport> transport;
    bool failed = false;  // a write the port refused
    SYSTEMTIME submitted{};
};

// Guards jobs(), openJobs() and g_next. Hold it for as long as a Job pointer or reference from the
// map is in use.
std::mutex g_lock;
std::map<DWORD, Job>& jobs() {
    static std::map<DWORD, Job> j;
    return j;
}
// Maps a printer handle to the id of its open job. An entry exists only between StartDocPrinterW
// and the job's end.
std::map<HANDLE, DWORD>& openJobs() {
    static std::map<HANDLE, DWORD> o;
    return o;
}
// Ids start at 1 because StartDocPrinterW returns 0 for failure.
DWORD g_next = 1;

bool printerInfo(HANDLE printer, std::wstring& name, std::wstring& driver,
                 std::wstring* port = nullptr) {
    // The strings of the record are reached through pointers that depend on this buffer, so they
    // are copied out before it goes away.
    const std::vector<BYTE> buf = platform::spooler::printerLevel2(printer);
    if (buf.empty())
        return false;
    auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    name = p2->pPrinterName ? p2->pPrinterName : L"";
    driver = p2->pDriverName ? p2->pDriverName : L"";
    if (port)
        *port = p2->pPortName ? p2->pPortName : L"";
    return true;
}

// The caller must hold g_lock. With no open job the last error is already set, so callers only
// have to return their own failure value.
Job* openJob(HANDLE printer) {
    auto it = openJobs().find(printer);
    if (it == openJobs().end()) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return nullptr;
    }
    return &jobs()[it->second];
}

// Packs the record's strings behind it, as the spooler's information levels are laid out.
template <typename Rec, typename Fill>
BOOL pack(LPBYTE dest, DWORD size, LPDWORD needed, Fill fill) {
    Rec rec{};
    std::vector<std::pair<LPWSTR*, std::wstring>> strs;
    // The callback only notes which field wants which string. The pointers can be filled in later,
    // once the size is known to fit.
    fill(rec, [&](LPWSTR& field, const std::wstring& s) { strs.push_back({&field, s}); });
    size_t total = sizeof(Rec);
    for (auto& s : strs)
        total += (s.second.size() + 1) * sizeof(WCHAR);
    // The size is reported before the buffer is judged, so a first call with a null buffer learns
    // how much to allocate. A string "ab" adds 3 characters to the total, its terminator included.
    if (needed)
        *needed = static_cast<DWORD>(total);
    if (!dest || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    size_t at = sizeof(Rec);
    for (auto& s : strs) {
        auto* p = reinterpret_cast<LPWSTR>(dest + at);
        std::memcpy(p, s.second.c_str(), (s.second.size() + 1) * sizeof(WCHAR));
        *s.first = p;
        at += (s.second.size() + 1) * sizeof(WCHAR);
    }
    // The record is copied last because the loop above writes the string addresses into the local
    // rec; an earlier copy would carry null pointers.
    std::memcpy(dest, &rec, sizeof(Rec));
    return TRUE;
}

}  // namespace

extern "C" {

DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) {
    if (level != 1 || !docInfo) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    std::wstring name, driver, port;
    if (!printerInfo(printer, name, driver, &port))
        return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    // This has to come before openPort: opening a file port truncates the file, so a second start
    // on the same handle would wipe what the running job has written.
    if (openJobs().count(printer)) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<platform::spooler::PortTransport> transport =
        platform::spooler::openPort(port, &error);
    if (!transport) {
        SetLastError(error);
        return 0;
    }
    auto* di = reinterpret_cast<DOC_INFO_1W*>(docInfo);
    Job j;
    // The id is taken only once the port is open, so a failed start uses up no number.
    j.id = g_next++;
    j.printer = name;
    j.driver = driver;
    j.document = di->pDocName ? di->pDocName : L"";
    j.datatype = di->pDatatype ? di->pDatatype : L"RAW";
    j.port = port;
    j.transport = transport;
    GetLocalTime(&j.submitted);
    jobs()[j.id] = j;
    openJobs()[printer] = j.id;
    return j.id;
}

// Only checks that a job is open. The page is counted when EndPagePrinter ends it.
BOOL StartPagePrinter(HANDLE printer) {
    std::lock_guard<std::mutex> lock(g_lock);
    return openJob(printer) ? TRUE : FALSE;
}

BOOL WritePrinter(HANDLE printer, LPVOID data, DWORD length, LPDWORD written) {
    if (written)
        *written = 0;
    if (!written || (!data && length)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::unique_lock<std::mutex> lock(g_lock);
    Job* j = openJob(printer);
    if (!j)
        return FALSE;
    DWORD taken = length;
    platform::faults::Fault fault;
    // An armed fault with a negative partialBytes fails the call before anything is sent.
    // Otherwise it only shortens the write: with 4096 bytes asked and partialBytes 1000, 1000 are
    // passed on and the call succeeds with that count.
    if (platform::faults::hit("WritePrinter", j->port, &fault)) {
        if (fault.partialBytes < 0) {
            SetLastError(fault.error);
            return FALSE;
        }
        if (static_cast<unsigned long long>(fault.partialBytes) < length)
            taken = static_cast<DWORD>(fault.partialBytes);
    }
    const DWORD id = j->id;
    // The copied pointer keeps the transport alive while the lock is released, even if the job is
    // ended on another thread meanwhile.
    const std::shared_ptr<platform::spooler::PortTransport> transport = j->transport;
    // A slow port holds up only this job's writer, not the spooler's other calls.
    lock.unlock();
    DWORD sent = 0, error = ERROR_SUCCESS;
    // With nothing to send the port is not called at all, and the write succeeds with a count of
    // 0.
    const bool ok = !taken || transport->send(static_cast<const BYTE*>(data), taken, &sent, &error);
    lock.lock();
    // The job is looked up again by its id, not by the handle, which may have lost its open job
    // while the lock was released.
    Job& job = jobs()[id];
    // Bytes that went out before a failure count as well, both here and in the caller's *written.
    job.size += sent;
    *written = sent;
    if (!ok) {
        job.failed = true;
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL EndPagePrinter(HANDLE printer) {
    std::lock_guard<std::mutex> lock(g_lock);
    Job* j = openJob(printer);
    if (!j)
        return FALSE;
    ++j->pages;
    return TRUE;
}

static BOOL endJob(HANDLE printer, DWORD status) {
    std::lock_guard<std::mutex> lock(g_lock);
    Job* j = openJob(printer);
    if (!j)
        return FALSE;
    // The port writes out what it held back; a refusal then fails the job's end, since the
    // bytes were answered as written.
    DWORD error = ERROR_SUCCESS;
    const bool finished = j->transport->finish(&error);
    // A write that failed earlier still counts: EndDocPrinter then returns TRUE if the port
    // finishes well, yet the job's status is JOB_STATUS_ERROR. An aborted job keeps
    // JOB_STATUS_DELETED either way.
    j->failed = j->failed || !finished;
    // A job whose port refused bytes did not print whole.
    j->status = status == JOB_STATUS_PRINTED && j->failed ? JOB_STATUS_ERROR : status;
    // Gives up the job's hold on the transport. A write still under way has its own, so the port
    // is closed when the last one goes.
    j->transport.reset();
    // The handle is freed even when the port refused its last bytes, so a new job can be started
    // on it.
    openJobs().erase(printer);
    // Only EndDocPrinter reports this refusal; AbortPrinter succeeds, since its job was being
    // thrown away.
    if (!finished && status == JOB_STATUS_PRINTED) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL EndDocPrinter(HANDLE printer) {
    return endJob(printer, JOB_STATUS_PRINTED);
}

BOOL AbortPrinter(HANDLE printer) {
    return endJob(printer, JOB_STATUS_DELETED);
}

BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE dest, DWORD size, LPDWORD needed) {
    std::wstring name, driver;
    if (!printerInfo(printer, name, driver))
        return FALSE;
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = jobs().find(jobId);
    // Any handle to a printer of the same name will do, not just the one that started the job. A
    // job of another printer is answered as if it did not exist.
    if (it == jobs().end() || it->second.printer != name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Job& j = it->second;
    std::wstring user = L"TestUser";
    // The record is packed while g_lock is held, because j refers to the live entry that a writer
    // could be changing.
    if (level == 1)
        return pack<JOB_INFO_1W>(dest, size, needed, [&](JOB_INFO_1W& r, auto str) {
            r.JobId = j.id;
            str(r.pPrinterName, j.printer);
            str(r.pUserName, user);
            str(r.pDocument, j.document);
            str(r.pDatatype, j.datatype);
            r.Status = j.status;
            r.TotalPages = j.pages;
            r.Submitted = j.submitted;
        });
    // Level 2 adds the driver name and the bytes written so far to what level 1 gives. Fields not
    // set here stay zero or null.
    if (level == 2)
        return pack<JOB_INFO_2W>(dest, size, needed, [&](JOB_INFO_2W& r, auto str) {
            r.JobId = j.id;
            str(r.pPrinterName, j.printer);
            str(r.pUserName, user);
            str(r.pDocument, j.document);
            str(r.pDatatype, j.datatype);
            str(r.pDriverName, j.driver);
            r.Status = j.status;
            r.TotalPages = j.pages;
            r.Size = j.size;
            r.Submitted = j.submitted;
        });
    // The level is judged last, so an unknown job id with a bad level gives
    // ERROR_INVALID_PARAMETER.
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
}

}  // extern "C"
