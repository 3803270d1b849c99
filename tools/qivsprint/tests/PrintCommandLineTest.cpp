// The print tool as a command, run as a child process on the test's stand-in machine (it
// inherits QIVS_PLATFORM_ROOT): its pages-per-sheet option, and the print path's memory, which
// must not grow with the job: pages leave band by band through the printer's port, so nothing
// holds the whole job.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/testing/PrinterSetup.h"
#include "tools/sampleprinter/BuiltPackage.h"

namespace {

struct CommandRun {
    int status = -1;
    std::string output;
    long peakKb = 0;  // the child's peak resident size
};

// Under AddressSanitizer freed memory is held back in a quarantine, which would count as the
// print path's; the child keeps none.
void keepNoFreedMemory() {
    const char* given = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(given ? given : "") + (given && *given ? ":" : "") +
                                "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}

// The print tool with the arguments, run in the folder when one is given; its standard output
// captured, its errors the test's.
CommandRun qivsprint(const std::vector<std::string>& arguments, const std::string& folder = "") {
    CommandRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    const pid_t child = fork();
    if (child == 0) {
        keepNoFreedMemory();
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(126);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv{const_cast<char*>(QIVS_QIVSPRINT)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QIVS_QIVSPRINT, argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKb = usage.ru_maxrss;
    return run;
}

bool says(const CommandRun& run, const std::string& text) {
    return run.output.find(text) != std::string::npos;
}

TEST(PrintCommandLineTest, PagesPerSheetPutsTheDocumentsPagesOnFewerSheets) {
    const CommandRun fourUp = qivsprint({"--bench", "text", "--pages", "5", "--nup", "4"});
    ASSERT_EQ(fourUp.status, 0) << fourUp.output;
    EXPECT_TRUE(says(fourUp, "Job settings: A4 portrait, 1 copy, one-sided, 4 pages per sheet."))
        << fourUp.output;
    EXPECT_TRUE(says(fourUp, "\"Office 4536\": 5 pages.")) << fourUp.output;
    EXPECT_TRUE(says(fourUp, " bytes, 2 pages, ")) << "two sheets\n" << fourUp.output;
    for (const char* refused : {"3", "0", "32", "two"})
        EXPECT_EQ(qivsprint({"--testpage", "--nup", refused}).status, 2) << "--nup " << refused;
}

TEST(PrintCommandLineTest, FeaturesAreSetByNameAndOneThePrinterLacksFailsTheJob) {
    const CommandRun guarded = qivsprint(
        {"--testpage", "--feature", "pdcc_print=on", "--feature", "pdcc_copyguard_font=Arial"});
    ASSERT_EQ(guarded.status, 0) << guarded.output;
    EXPECT_TRUE(says(guarded, "@PJL COMMENT COPYGUARD")) << guarded.output;
    const CommandRun unknown = qivsprint({"--testpage", "--feature", "no such=on"});
    EXPECT_EQ(unknown.status, 1) << unknown.output;
    EXPECT_TRUE(says(unknown, "has no feature no_such")) << unknown.output;
    for (const char* refused : {"pwmk_print", "=on", "pwmk_print="})
        EXPECT_EQ(qivsprint({"--testpage", "--feature", refused}).status, 2)
            << "--feature " << refused;
}

// A text page's job is about 2 MB: a path that held the job, or its pages, would need hundreds
// of megabytes more for 100 pages. What may grow besides is bookkeeping.
constexpr long kAllowedGrowthKb = 16 * 1024;

TEST(PrintCommandLineTest, AHundredPageJobNeedsNoMoreMemoryThanAOnePageJob) {
    const std::vector<std::string> onePage = {"--bench", "text", "--pages", "1", "--no-decode"};
    ASSERT_EQ(qivsprint(onePage).status, 0) << "the first run installs the sample printer";
    const CommandRun one = qivsprint(onePage);
    const CommandRun hundred = qivsprint({"--bench", "text", "--pages", "100", "--no-decode"});
    ASSERT_EQ(one.status, 0) << one.output;
    ASSERT_EQ(hundred.status, 0) << hundred.output;
    EXPECT_TRUE(says(hundred, "\"Office 4536\": 100 pages.")) << hundred.output;
    EXPECT_LE(hundred.peakKb, one.peakKb + kAllowedGrowthKb)
        << "peak resident size of a 100-page job " << hundred.peakKb << " KB, of a 1-page job "
        << one.peakKb << " KB";
}

}  // namespace

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Without decoding, --out takes the port's file itself; a relative name is taken from the
// current folder, and a file already there is replaced.
TEST(PrintCommandLineTest, OutPutsTheUndecodedJobInTheFileNamedFromTheCurrentFolder) {
    char folder[] = "/tmp/qivsprint-out.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/job.qivs";
    std::ofstream(file) << "an older job";
    const std::vector<std::string> args = {"--bench",     "text",  "--pages", "1",
                                           "--no-decode", "--out", "job.qivs"};
    const CommandRun run = qivsprint(args, folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(says(run, ", moved to job.qivs.")) << run.output;
    const std::string job = readAll(file);
    EXPECT_TRUE(says(run, " " + std::to_string(job.size()) + " bytes")) << run.output;
    EXPECT_EQ(job.compare(0, 9, "\x1b%-12345X"), 0) << "the job begins with its exit code";

    const CommandRun decoded =
        qivsprint({"--bench", "text", "--pages", "1", "--out", "copy"}, folder);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_TRUE(readAll(std::string(folder) + "/copy") == job) << "the same job, decoded";
    unlink(file.c_str());
    unlink((std::string(folder) + "/copy").c_str());
    rmdir(folder);
}

namespace {

// A port number of the loopback address that nothing listens on.
uint16_t freeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    const bool ok = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0;
    if (s >= 0)
        ::close(s);
    return ok ? ntohs(a.sin_port) : 0;
}

bool installOn(const std::wstring& printer, const std::wstring& port) {
    sampleprinter::PackageFiles files = sampleprinter::builtPackageFiles();
    files.port = port;
    return sampleprinter::installSamplePackage(files, printer);
}

}  // namespace

// The job is read where the printer's port puts it: the file a local port names, or what a raw
// TCP/IP port sends to the loopback address; a port whose bytes cannot be seen is no job.
TEST(PrintCommandLineTest, TheJobIsReadFromThePortThePrinterHas) {
    char folder[] = "/tmp/qivsprint-port.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    CreateDirectoryW(L"C:\\out", nullptr);
    ASSERT_TRUE(installOn(L"Office Elsewhere", L"C:\\out\\elsewhere.prn")) << GetLastError();
    const uint16_t tcp = freeLoopbackPort();
    ASSERT_NE(tcp, 0);
    platform::TcpIpPortSetup port;
    port.portName = L"IP_127.0.0.1_" + std::to_wstring(tcp);
    port.ipAddress = L"127.0.0.1";
    port.portNumber = tcp;
    ASSERT_TRUE(platform::addTcpIpPort(port));
    ASSERT_TRUE(installOn(L"Office Network", port.portName)) << GetLastError();
    ASSERT_TRUE(installOn(L"Office Parallel", L"LPT1:")) << GetLastError();

    struct Case {
        const char* printer;
        bool decode;
        const char* says;
    } cases[] = {
        {"Office Elsewhere", true, "The printer job is C:\\out\\elsewhere.prn"},
        {"Office Elsewhere", false, "The printer job is C:\\out\\elsewhere.prn"},
        {"Office Network", true, "received on the stand-in machine"},
        {"Office Network", false, "received on the stand-in machine"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--printer", c.printer, "--bench", "text", "--out", "job"};
        if (!c.decode)
            args.push_back("--no-decode");
        const CommandRun run = qivsprint(args, folder);
        ASSERT_EQ(run.status, 0) << c.printer << "\n" << run.output;
        EXPECT_TRUE(says(run, c.says)) << run.output;
        if (c.decode) {
            EXPECT_TRUE(says(run, "the decoder read the whole job")) << run.output;
        }
        const std::string job = readAll(std::string(folder) + "/job");
        EXPECT_EQ(job.compare(0, 9, "\x1b%-12345X"), 0) << c.printer << ": the job begins there";
        EXPECT_TRUE(says(run, " " + std::to_string(job.size()) + " bytes")) << run.output;
    }
    const CommandRun parallel =
        qivsprint({"--printer", "Office Parallel", "--bench", "text", "--out", "job"}, folder);
    EXPECT_EQ(parallel.status, 1) << parallel.output;
    unlink((std::string(folder) + "/job").c_str());
    rmdir(folder);
}

namespace {

// The printer's default DEVMODE with one-sided printing, as its driver hands it back.
std::string oneSidedDevmode(const std::wstring& printerName) {
    std::wstring name = printerName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(&name[0], &printer, nullptr))
        return "";
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> in(size > 0 ? size_t(size) : 0), out(in.size());
    auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
    bool made = !in.empty() &&
                DocumentPropertiesW(nullptr, printer, nullptr, dm, nullptr, DM_OUT_BUFFER) == IDOK;
    if (made) {
        dm->dmFields |= DM_DUPLEX;
        dm->dmDuplex = DMDUP_SIMPLEX;
        made =
            DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                dm, DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK;
    }
    ClosePrinter(printer);
    return made ? std::string(out.begin(), out.end()) : "";
}

}  // namespace

// A DEVMODE kept in a file, as the sheet tool writes one, is the job's; a file shorter than the
// DEVMODE it holds says, an empty one or none prints nothing.
TEST(PrintCommandLineTest, DevmodePrintsWithTheDevmodeKeptInTheFile) {
    char folder[] = "/tmp/qivsprint-devmode.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_TRUE(
        sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), L"Office 4536"))
        << GetLastError();
    const std::string kept = oneSidedDevmode(L"Office 4536");
    ASSERT_FALSE(kept.empty());
    const auto* dm = reinterpret_cast<const DEVMODEW*>(kept.data());
    ASSERT_EQ(kept.size(), size_t{dm->dmSize} + dm->dmDriverExtra);
    const std::string base = std::string(folder) + "/";
    std::ofstream(base + "kept.bin", std::ios::binary) << kept;
    std::ofstream(base + "short.bin", std::ios::binary) << kept.substr(0, kept.size() - 1);
    std::ofstream(base + "empty.bin", std::ios::binary).flush();

    const CommandRun printed = qivsprint({"--testpage", "--devmode", "kept.bin"}, folder);
    ASSERT_EQ(printed.status, 0) << printed.output;
    EXPECT_TRUE(says(printed, "Job settings: the DEVMODE of kept.bin.")) << printed.output;
    EXPECT_TRUE(says(printed, "@PJL SET DUPLEX = OFF\n")) << printed.output;
    const CommandRun defaults = qivsprint({"--testpage", "--duplex", "long"}, folder);
    EXPECT_TRUE(says(defaults, "@PJL SET DUPLEX = ON\n")) << "the file made the difference";

    const CommandRun cut = qivsprint({"--testpage", "--devmode", "short.bin"}, folder);
    EXPECT_EQ(cut.status, 1) << cut.output;
    EXPECT_TRUE(says(cut, "the kept DEVMODE is shorter than it says")) << cut.output;
    for (const char* refused : {"empty.bin", "missing.bin"})
        EXPECT_EQ(qivsprint({"--testpage", "--devmode", refused}, folder).status, 1) << refused;
    for (const char* file : {"kept.bin", "short.bin", "empty.bin"})
        unlink((base + file).c_str());
    rmdir(folder);
}
