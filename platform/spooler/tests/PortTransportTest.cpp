// Print jobs on a standard TCP/IP port (raw over TCP to a listener on the loopback address) and
// ports that fail in the middle of a job.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <tcpxcv.h>
#include <unistd.h>
#include <windows.h>

#include "platform/core/root.h"
#include "platform/testing/Faults.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/RawListener.h"

namespace {

using platform::testing::RawListener;

// Adds the printer on the given port and opens it with full access. Failures are recorded without
// ending the test, so the handle may be null; the caller closes it.
HANDLE addPrinter(const std::wstring& port) {
    platform::PrinterSetup s;
    s.printerName = L"Office Printer";
    s.driverName = L"QIVS Universal";
    s.portName = port;
    EXPECT_TRUE(platform::addPrinter(s));
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(s.printerName.c_str()), &h, &d));
    return h;
}

// Creates a TCP/IP port to the loopback address, then a printer on it. With the host name left
// empty, the address alone says where to connect.
HANDLE addTcpPrinter(DWORD portNumber, DWORD protocol = PROTOCOL_RAWTCP_TYPE,
                     const std::wstring& hostName = L"") {
    platform::TcpIpPortSetup port;
    port.portName = L"IP_127.0.0.1";
    port.hostName = hostName;
    port.ipAddress = L"127.0.0.1";
    port.portNumber = portNumber;
    port.protocol = protocol;
    EXPECT_TRUE(platform::addTcpIpPort(port));
    return addPrinter(port.portName);
}

// Returns the job's id, or 0 if it did not start. No output file is named, so the bytes go to the
// printer's port.
DWORD startJob(HANDLE printer) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(L"report"), nullptr, const_cast<LPWSTR>(L"RAW")};
    return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
}

// The cast is there because WritePrinter takes a non-const pointer. The count comes back on
// failure too, and the tests check how much of a failed write was taken.
BOOL write(HANDLE printer, const std::string& bytes, DWORD& written) {
    return WritePrinter(printer, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                        &written);
}

struct JobRecord {
    DWORD status = 0;
    DWORD size = 0;
};

// Measures, then reads the job at level 2. The two numbers are copied out because info points into
// a local buffer. The tests call this after a job has ended, so a finished job must still be
// found.
JobRecord job(HANDLE printer, DWORD id) {
    DWORD needed = 0;
    GetJobW(printer, id, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    JobRecord r;
    EXPECT_TRUE(GetJobW(printer, id, 2, buf.data(), needed, &needed));
    // If the measuring call found no job, the buffer may be too small to read as a JOB_INFO_2W,
    // and the zeros of the default record are returned.
    if (needed >= sizeof(JOB_INFO_2W)) {
        auto* info = reinterpret_cast<JOB_INFO_2W*>(buf.data());
        r = JobRecord{info->Status, info->Size};
    }
    return r;
}

// The product and the remainder are taken before the seed is added: with seed 'a' (97), byte 1 is
// 97 + 31 = 128 and byte 9 is 97 + 279 % 251 = 125. The sequence repeats after 251 bytes, so lost,
// doubled or shifted data shows up unless the shift is a multiple of 251.
std::string pattern(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(seed + i * 31 % 251);
    return s;
}

// A port number that nothing listens on: a listener's, after it has gone.
DWORD closedPort() {
    // The number is read before the listener is destroyed on return, which is what leaves the port
    // closed.
    RawListener gone;
    return gone.port();
}

}  // namespace

// Follows two jobs through one printer handle. The first sends a short, a 1 MiB and another short
// chunk, and must arrive complete on connection 0; the second must open connection 1 and not reuse
// the first.
TEST(PortTransport, TcpPortCarriesEachJobWholeOnItsOwnConnection) {
    RawListener printer;
    HANDLE h = addTcpPrinter(printer.port());
    const std::vector<std::string> chunks = {"\x1b%-12345X@PJL\n", pattern(1 << 20, 'a'), "end"};
    const DWORD id = startJob(h);
    ASSERT_NE(id, 0u);
    std::string all;
    for (const std::string& chunk : chunks) {
        DWORD written = 0;
        ASSERT_TRUE(write(h, chunk, written)) << GetLastError();
        EXPECT_EQ(written, chunk.size());
        all += chunk;
        // Bytes leave as they are written, not at the job's end.
        EXPECT_TRUE(printer.waitBytes(0, all.size()));
    }
    ASSERT_TRUE(EndDocPrinter(h));
    RawListener::Connection first;
    // The connection closes when the job ends, so waiting for the close makes sure that all its
    // bytes are in.
    ASSERT_TRUE(printer.waitClosed(0, first));
    EXPECT_EQ(first.bytes.size(), all.size());
    EXPECT_TRUE(first.bytes == all);
    EXPECT_EQ(job(h, id).status, JOB_STATUS_PRINTED);
    EXPECT_EQ(job(h, id).size, all.size());

    ASSERT_NE(startJob(h), 0u);
    DWORD written = 0;
    EXPECT_TRUE(write(h, "second", written));
    ASSERT_TRUE(EndDocPrinter(h));
    RawListener::Connection second;
    ASSERT_TRUE(printer.waitClosed(1, second));
    EXPECT_EQ(second.bytes, "second");
    EXPECT_EQ(printer.connectionCount(), 2u);
    ClosePrinter(h);
}

TEST(PortTransport, TcpPortReachesItsHostByName) {
    RawListener printer;
    HANDLE h = addTcpPrinter(printer.port(), PROTOCOL_RAWTCP_TYPE, L"localhost");
    ASSERT_NE(startJob(h), 0u);
    DWORD written = 0;
    EXPECT_TRUE(write(h, "by name", written)) << GetLastError();
    ASSERT_TRUE(EndDocPrinter(h));
    RawListener::Connection c;
    ASSERT_TRUE(printer.waitClosed(0, c));
    EXPECT_EQ(c.bytes, "by name");
    ClosePrinter(h);
}

// Starting a job does not connect; the connection waits for the first write. An aborted job
// without data therefore never reaches the printer.
TEST(PortTransport, AJobWithoutWritesMakesNoConnection) {
    RawListener printer;
    HANDLE h = addTcpPrinter(printer.port());
    ASSERT_NE(startJob(h), 0u);
    ASSERT_TRUE(AbortPrinter(h));
    EXPECT_EQ(printer.connectionCount(), 0u);
    ClosePrinter(h);
}

// The failure belongs to the writes: the job still starts, and EndDocPrinter still succeeds, but
// the job is left with size 0 and an error status.
TEST(PortTransport, UnreachablePortFailsEveryWriteAndTheJob) {
    HANDLE h = addTcpPrinter(closedPort());
    const DWORD id = startJob(h);
    ASSERT_NE(id, 0u);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The 5 shows that a failed write sets the count to 0. The second attempt must fail in the
        // same way as the first.
        DWORD written = 5;
        EXPECT_FALSE(write(h, "lost", written));
        EXPECT_EQ(GetLastError(), ERROR_CONNECTION_REFUSED);
        EXPECT_EQ(written, 0u);
    }
    EXPECT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(job(h, id).size, 0u);
    EXPECT_EQ(job(h, id).status, JOB_STATUS_ERROR);
    ClosePrinter(h);
}

TEST(PortTransport, ConnectionLostInTheMiddleFailsTheRestOfTheJob) {
    // This listener reads 1000 bytes and then drops the connection.
    RawListener printer(1000);
    HANDLE h = addTcpPrinter(printer.port());
    const DWORD id = startJob(h);
    ASSERT_NE(id, 0u);
    const std::string chunk = pattern(65536, 'k');
    DWORD total = 0, written = 0;
    int writes = 0;
    // How many writes succeed is not fixed, since the system can buffer data after the other end
    // has gone. The limit of 4096 writes, 256 MiB in all, keeps the test from running forever if
    // the loss never shows.
    while (writes < 4096 && write(h, chunk, written)) {
        EXPECT_EQ(written, chunk.size());
        total += written;
        ++writes;
    }
    ASSERT_LT(writes, 4096) << "the lost connection was never noticed";
    EXPECT_EQ(GetLastError(), ERROR_NETNAME_DELETED);
    EXPECT_LE(written, chunk.size());
    // The failing write may have been taken in part. Its count belongs in the total, which must
    // equal the size the job reports below.
    total += written;
    // The job is not sent again in part on a new connection.
    EXPECT_FALSE(write(h, "more", written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(EndDocPrinter(h));
    RawListener::Connection c;
    ASSERT_TRUE(printer.waitClosed(0, c));
    // What arrived is the start of the first chunk, far less than the job's size, which counts
    // bytes taken by the port and not bytes received.
    EXPECT_EQ(c.bytes, chunk.substr(0, 1000));
    EXPECT_EQ(printer.connectionCount(), 1u);
    EXPECT_EQ(job(h, id).size, total);
    EXPECT_EQ(job(h, id).status, JOB_STATUS_ERROR);
    ClosePrinter(h);
}

TEST(PortTransport, FilePortFailingInTheMiddleKeepsWhatWasSent) {
    CreateDirectoryW(L"C:\\out", nullptr);
    HANDLE h = addPrinter(L"C:\\out\\job.prn");
    const DWORD id = startJob(h);
    ASSERT_NE(id, 0u);
    DWORD written = 0;
    ASSERT_TRUE(write(h, "page one|", written));
    platform::faults::Fault full;
    full.error = ERROR_DISK_FULL;
    // The failing write still passes on 4 of its 9 bytes, "page". With the 9 bytes of "page one|"
    // the job's size is 13, and the file must hold just those bytes.
    full.partialBytes = 4;
    platform::faults::arm("WritePort", full);
    EXPECT_FALSE(write(h, "page two|", written));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 4u);
    // Aborting marks the job deleted but does not take back the output: the file is read
    // afterwards and still has both parts.
    EXPECT_TRUE(AbortPrinter(h));
    std::ifstream in(platform::hostPath(L"C:\\out\\job.prn"), std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(file, "page one|page");
    EXPECT_EQ(job(h, id).size, 13u);
    EXPECT_EQ(job(h, id).status, JOB_STATUS_DELETED);
    ClosePrinter(h);
}

TEST(PortTransport, PortFailingBeforeAnyByteReportsNoneWritten) {
    RawListener printer;
    HANDLE h = addTcpPrinter(printer.port());
    ASSERT_NE(startJob(h), 0u);
    // A default fault takes no bytes, fails with ERROR_GEN_FAILURE and applies to one write. The
    // next write succeeds, so a failure before any byte does not end the job, and the listener
    // sees "def" alone.
    platform::faults::arm("WritePort", platform::faults::Fault{});
    DWORD written = 9;
    EXPECT_FALSE(write(h, "abc", written));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(write(h, "def", written));
    EXPECT_TRUE(EndDocPrinter(h));
    RawListener::Connection c;
    ASSERT_TRUE(printer.waitClosed(0, c));
    EXPECT_EQ(c.bytes, "def");
    ClosePrinter(h);
}

// An LPR port can be set up and a job started on it. The refusal comes at the write, so the caller
// learns that nothing was sent.
TEST(PortTransport, ProtocolsOtherThanRawFailRatherThanDropTheJob) {
    HANDLE h = addTcpPrinter(515, PROTOCOL_LPR_TYPE);
    ASSERT_NE(startJob(h), 0u);
    DWORD written = 0;
    EXPECT_FALSE(write(h, "job", written));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
}

namespace {

// Reads the whole file through its host path. A file that cannot be opened gives an empty string.
std::string fileBytes(const std::wstring& path) {
    std::ifstream in(platform::hostPath(path), std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file port whose file is the full device: every write the file system is asked for fails.
HANDLE addFullFilePrinter() {
    CreateDirectoryW(L"C:\\out", nullptr);
    // Any file left under this name is removed first, because symlink fails if the name exists.
    const std::string host = platform::hostPath(L"C:\\out\\full.prn");
    ::unlink(host.c_str());
    EXPECT_EQ(::symlink("/dev/full", host.c_str()), 0);
    return addPrinter(L"C:\\out\\full.prn");
}

}  // namespace

// The port gathers small writes into larger pieces: whatever the sizes, the file holds every
// byte once, in order, when the job ends.
TEST(PortTransport, FilePortHoldsEveryWriteInOrderWhateverItsSize) {
    // The same 256 KiB that the port holds back, as the refusal test below counts it; the cases
    // are built around this limit.
    const size_t piece = 256 * 1024;
    // The cases stay below the limit, cross it with small writes (70 * 4096 = 286720 against
    // 262144), fill it exactly and go one byte over, and send writes as large as the limit or
    // larger between small ones. The last also has a write of 0 bytes, which must succeed.
    const std::vector<std::vector<size_t>> cases = {
        {4096, 4096, 4096}, std::vector<size_t>(70, 4096), {piece - 1, 1, 1}, {piece, 3},
        {5, piece + 7, 5},  {100, 3 * piece, 0, 1},
    };
    // The folder need not exist yet, because the port's file is opened when a job starts.
    HANDLE h = addPrinter(L"C:\\out\\job.prn");
    CreateDirectoryW(L"C:\\out", nullptr);
    // All cases print to the same file, so each job must replace what the last one left. The
    // third, 262145 bytes, is shorter than the second and would show a leftover tail.
    for (size_t c = 0; c < cases.size(); ++c) {
        const DWORD id = startJob(h);
        ASSERT_NE(id, 0u);
        std::string all;
        for (size_t size : cases[c]) {
            // The seed moves with the offset, so chunks of equal size differ: at 0, 4096 and 8192
            // bytes the seeds are 'a', 'b' and 'c'. Swapped chunks would be noticed.
            const std::string chunk = pattern(size, static_cast<char>('a' + all.size() % 13));
            DWORD written = 0;
            ASSERT_TRUE(write(h, chunk, written)) << "case " << c << ": " << GetLastError();
            EXPECT_EQ(written, chunk.size()) << "case " << c;
            all += chunk;
        }
        ASSERT_TRUE(EndDocPrinter(h)) << "case " << c;
        EXPECT_TRUE(fileBytes(L"C:\\out\\job.prn") == all) << "case " << c;
        EXPECT_EQ(job(h, id).size, all.size()) << "case " << c;
        EXPECT_EQ(job(h, id).status, JOB_STATUS_PRINTED) << "case " << c;
    }
    ClosePrinter(h);
}

// Bytes the port held back that the file then refuses fail the job's end: the job is not
// reported printed, and the port takes nothing more of it (the file would have a hole).
TEST(PortTransport, FilePortRefusingHeldBytesFailsTheJobsEnd) {
    HANDLE h = addFullFilePrinter();
    const DWORD id = startJob(h);
    ASSERT_NE(id, 0u);
    DWORD written = 0;
    EXPECT_TRUE(write(h, "held back", written));
    EXPECT_EQ(written, 9u);
    // The write was accepted in full, so the end of the job is the first chance to report that the
    // file refused the bytes.
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(job(h, id).status, JOB_STATUS_ERROR);

    // A write too large to hold back fails at its call, none of it taken.
    ASSERT_NE(startJob(h), 0u);
    EXPECT_FALSE(write(h, pattern(256 * 1024, 'x'), written));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(AbortPrinter(h));

    // Held bytes that cannot go out fail the write that needed the room, and every later one.
    const DWORD third = startJob(h);
    ASSERT_NE(third, 0u);
    const std::string block = pattern(4096, 'b');
    int taken = 0;
    // 64 blocks of 4096 bytes fill the 262144 held back. The 65th needs room, forces the first
    // real write and fails. The limit of 100 ends the loop if no write fails.
    while (taken < 100 && write(h, block, written))
        ++taken;
    EXPECT_EQ(taken, 64) << "256 KB held back before the first write to the file";
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(write(h, "more", written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(EndDocPrinter(h)) << "the failure was answered at the writes";
    EXPECT_EQ(job(h, third).status, JOB_STATUS_ERROR);
    ClosePrinter(h);
}

// A port whose file cannot be made fails the job's start with the error the file system met.
TEST(PortTransport, AFilePortThatCannotBeOpenedAnswersWhyAtTheJobsStart) {
    CreateDirectoryW(L"C:\\out", nullptr);
    CreateDirectoryW(L"C:\\out\\folder.prn", nullptr);
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // cases run. The cases are a missing folder, a file used as a folder, and a folder where the
    // file should be.
    std::ofstream(platform::hostPath(L"C:\\out\\plain.txt")) << "a file";
    struct Case {
        const wchar_t* port;
        DWORD error;
    } cases[] = {
        {L"C:\\missing\\job.prn", ERROR_PATH_NOT_FOUND},
        {L"C:\\out\\plain.txt\\job.prn", ERROR_PATH_NOT_FOUND},
        {L"C:\\out\\folder.prn", ERROR_ACCESS_DENIED},
    };
    int n = 0;
    for (const Case& c : cases) {
        platform::PrinterSetup s;
        // A new name for each case gives each port its own printer.
        s.printerName = L"Unopened " + std::to_wstring(++n);
        s.driverName = L"QIVS Universal";
        s.portName = c.port;
        // Adding a printer on an unusable port succeeds, since the port is not opened until a job
        // starts.
        ASSERT_TRUE(platform::addPrinter(s));
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(s.printerName.c_str()), &h, &d));
        // Cleared so that the code read below comes from the failed start and not from the setup
        // calls.
        SetLastError(0);
        EXPECT_EQ(startJob(h), 0u);
        EXPECT_EQ(GetLastError(), c.error) << platform::hostPath(c.port);
        ClosePrinter(h);
    }
}
