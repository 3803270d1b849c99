// Prints a document on the sample printer of the stand-in machine as an application does,
// through the stand-in engine's GDI calls, the graphics module and the post-processor, and
// tells what left through the printer's port (the file a local port names, or what a raw
// TCP/IP port of the loopback address sent to a listener of the tool's own): the reference decoder
// reads the QIVS job back and draws its pages, which --png writes as pictures. The sample
// package is installed first when the printer is not there yet.
//
// The exit status is 0 when the job printed and was read whole, 1 when not, 2 for a wrong
// command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include "common/foundation/StringUtil.h"
#include "tools/qivsprint/JobSummary.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/qivsprint/PrinterPort.h"
#include "tools/qivsprint/StreamSummary.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace {

using namespace qivsprint;

const char kUsage[] =
    "usage: qivsprint [options] DOCUMENT\n"
    "DOCUMENT is one of\n"
    "  --testpage          the built-in test page\n"
    "  --text FILE         a plain-text file (UTF-8)\n"
    "  --image FILE        a BMP image, scaled to the page\n"
    "  --bench PAGE        a benchmark page: text, vector or image\n"
    "options:\n"
    "  --pages N           pages of a benchmark page in the job (1)\n"
    "  --copies N          copies (1)\n"
    "  --duplex MODE       none, long or short (none)\n"
    "  --paper SIZE        a4, a3 or letter (a4)\n"
    "  --landscape         landscape orientation\n"
    "  --nup N             N pages on each sheet: 1, 2, 4, 6, 9 or 16 (1)\n"
    "  --feature NAME=VALUE  sets the printer's pick-one feature NAME to its option VALUE\n"
    "                      (repeatable); one the printer's ticket lacks fails the job\n"
    "  --devmode FILE      prints with the DEVMODE kept in FILE (as the printer's sheet\n"
    "                      returned it) in place of --copies, --duplex, --paper and\n"
    "                      --landscape\n"
    "  --printer NAME      the printer (\"Office 4536\")\n"
    "  --out FILE          writes the printer job to FILE too; with --no-decode the port's\n"
    "                      file is moved there\n"
    "  --png FOLDER        writes each page of the job as FOLDER/page-N.png\n"
    "  --no-decode         tells the job's size only: the job is not read back (for timing\n"
    "                      and measuring the print path alone)\n";

struct Command {
    std::wstring printer = L"Office 4536";
    JobOptions options;
    Document document;
    std::string input;
    std::string out;
    std::string pictures;
    std::string devmode;  // a file holding a kept DEVMODE
    bool documentGiven = false;
    bool decode = true;
    int pagesPerSheet = 1;
};

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool number(const std::string& text, int low, int high, int& value) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < low || n > high)
        return false;
    value = static_cast<int>(n);
    return true;
}

bool setDocument(Command& command, Document::Kind kind, const std::string& input) {
    if (command.documentGiven)
        return false;
    command.documentGiven = true;
    command.document.kind = kind;
    command.input = input;
    return true;
}

bool option(Command& command, const std::string& name, const std::string& value) {
    int n = 0;
    JobOptions& o = command.options;
    if (name == "--text")
        return setDocument(command, Document::Kind::kText, value);
    if (name == "--image")
        return setDocument(command, Document::Kind::kImage, value);
    if (name == "--bench")
        return BenchPages::pageNamed(value, command.document.benchPage) &&
               setDocument(command, Document::Kind::kBenchPage, value);
    if (name == "--pages")
        return number(value, 1, 10000, command.document.repeats);
    if (name == "--copies" && number(value, 1, 9999, n))
        return o.copies = static_cast<short>(n), true;
    if (name == "--duplex" && (value == "none" || value == "long" || value == "short")) {
        o.duplex = value == "none"   ? DMDUP_SIMPLEX
                   : value == "long" ? DMDUP_VERTICAL
                                     : DMDUP_HORIZONTAL;
        return true;
    }
    if (name == "--paper" && (value == "a4" || value == "a3" || value == "letter")) {
        o.paperSize = value == "a4" ? kPaperA4 : value == "a3" ? kPaperA3 : kPaperLetter;
        return true;
    }
    if (name == "--nup" && number(value, 1, 16, n) && !pagesPerSheetOption(n).empty()) {
        o.deviceFeatures.push_back({"layout", pagesPerSheetOption(n)});
        command.pagesPerSheet = n;
        return true;
    }
    if (name == "--feature") {
        const size_t equals = value.find('=');
        if (equals == 0 || equals == std::string::npos || equals + 1 == value.size())
            return false;
        o.namedFeatures.push_back(
            {keywordPart(value.substr(0, equals)), keywordPart(value.substr(equals + 1))});
        return true;
    }
    if (name == "--printer")
        return command.printer = StringUtil::utf8ToWide(value), true;
    if (name == "--out")
        return command.out = value, true;
    if (name == "--png")
        return command.pictures = value, true;
    if (name == "--devmode")
        return command.devmode = value, true;
    return false;
}

bool parse(int argc, char** argv, Command& command) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--testpage") {
            if (!setDocument(command, Document::Kind::kTestPage, ""))
                return false;
        } else if (arg == "--landscape") {
            command.options.orientation = DMORIENT_LANDSCAPE;
        } else if (arg == "--no-decode") {
            command.decode = false;
        } else if (i + 1 >= argc || !option(command, arg, argv[++i])) {
            return false;
        }
    }
    if (!command.documentGiven)
        setDocument(command, Document::Kind::kTestPage, "");
    return true;
}

bool loadDocument(Command& command) {
    Document& d = command.document;
    switch (d.kind) {
        case Document::Kind::kTestPage:
            d.name = L"test page";
            return true;
        case Document::Kind::kBenchPage:
            d.name = L"benchmark page " + StringUtil::utf8ToWide(command.input);
            return true;
        default:
            d.name = StringUtil::utf8ToWide(command.input.substr(command.input.rfind('/') + 1));
            return readFile(command.input, d.content);
    }
}

bool copyStream(const std::vector<uint8_t>& stream, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stream.data()),
              static_cast<std::streamsize>(stream.size()));
    return static_cast<bool>(out);
}

std::string jobSettings(const Command& command) {
    if (!command.devmode.empty())
        return "the DEVMODE of " + command.devmode;
    const JobOptions& o = command.options;
    const int pagesPerSheet = command.pagesPerSheet;
    const char* paper = o.paperSize == kPaperA3 ? "A3" : o.paperSize == kPaperA4 ? "A4" : "Letter";
    const char* duplex = o.duplex == DMDUP_VERTICAL     ? "duplex on the long edge"
                         : o.duplex == DMDUP_HORIZONTAL ? "duplex on the short edge"
                                                        : "one-sided";
    return std::string(paper) +
           (o.orientation == DMORIENT_LANDSCAPE ? " landscape, " : " portrait, ") +
           std::to_string(o.copies) + (o.copies == 1 ? " copy, " : " copies, ") + duplex +
           (pagesPerSheet == 1 ? "" : ", " + std::to_string(pagesPerSheet) + " pages per sheet");
}

// The machine's name of a file of this computer; a relative path is taken from the current
// folder, as the decoding path's copy takes it, not from the root.
std::wstring machinePath(const std::string& path) {
    if (path.empty() || path[0] == '/')
        return sampleprinter::windowsPath(path);
    char here[4096];
    if (!::getcwd(here, sizeof here))
        return std::wstring();
    return sampleprinter::windowsPath(std::string(here) + "/" + path);
}

// Moves the job to --out. An earlier output there is deleted first, once the job is there to
// take its place: renaming over a file makes the file system write the new one out at once (it
// guards replacing renames against a crash), which for a job of megabytes costs more than the
// rest of a short print.
bool moveJobTo(const std::wstring& port, const std::wstring& out) {
    if (GetFileAttributesW(port.c_str()) != INVALID_FILE_ATTRIBUTES)
        DeleteFileW(out.c_str());
    return MoveFileExW(port.c_str(), out.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

// The job left in the port's file, moved to --out when asked: the job is written once, and
// moving it costs nothing on one file system (across two it is copied). A job a TCP/IP port
// received is written there. It is not read back.
int tellSize(const Command& command, const PrintResult& result, const PrinterPort& port,
             bool inFile) {
    std::cout << "The printer job is " << (inFile ? "" : "what ") << port.describe()
              << (inFile ? "" : " received") << " on the stand-in machine (the printer's port), "
              << result.streamBytes << " bytes";
    bool kept = true;
    if (!command.out.empty())
        kept = inFile ? moveJobTo(port.name, machinePath(command.out))
                      : copyStream(result.stream, command.out);
    if (!command.out.empty() && kept)
        std::cout << ", " << (inFile ? "moved" : "written") << " to " << command.out;
    std::cout << ".\n";
    return result.printed && kept ? 0 : 1;
}

// The printer's port, ready to take the job.
std::unique_ptr<PortCapture> portOf(const std::wstring& printer, PrinterPort* port,
                                    std::string* error) {
    if (!printerPort(printer, port, error))
        return nullptr;
    return capturePort(*port, error);
}

int fail(const std::string& what) {
    std::fprintf(stderr, "qivsprint: %s\n", what.c_str());
    return 1;
}

// Ends the process once its output is flushed. The caches the modules and the platform keep
// for the process (wordings, archives, handle tables) hold nothing to write out: taking them
// apart one allocation at a time was a whole percent of a one-page job. Sanitized builds exit
// the usual way, so that their leak checks still run.
int finish(int status) {
#if QIVS_QUICK_EXIT
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
#endif
    return status;
}

// The job the command line asks for; its exit status.
int run(int argc, char** argv) {
    Command command;
    if (!parse(argc, argv, command)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!command.decode && !command.pictures.empty()) {
        std::fputs("qivsprint: --png needs the job decoded\n", stderr);
        return 2;
    }
    if (!loadDocument(command))
        return fail("cannot read " + command.input);
    if (!command.devmode.empty() && !readFile(command.devmode, command.options.keptDevmode))
        return fail("cannot read " + command.devmode);
    if (!command.devmode.empty() && command.options.keptDevmode.empty())
        return fail(command.devmode + " holds no DEVMODE");
    if (!sampleprinter::installIfMissing(command.printer, std::cout))
        return fail("cannot install the sample printer (error " + std::to_string(GetLastError()) +
                    ")");
    PrinterPort port;
    std::string portError;
    std::unique_ptr<PortCapture> capture = portOf(command.printer, &port, &portError);
    if (!capture)
        return fail(portError);
    // An undecoded job in a file stays there, unread.
    const bool inFile = capture->isFile() && !command.decode;
    const PrintResult result =
        inFile ? printDocument(command.printer, command.options, command.document, false, port.name)
               : printDocument(command.printer, command.options, command.document, *capture);
    std::cout << "Job settings: " << jobSettings(command) << ".\n";
    std::cout << "Printed \"" << StringUtil::wideToUtf8(command.document.name) << "\" on \""
              << StringUtil::wideToUtf8(command.printer) << "\": " << result.pages
              << (result.pages == 1 ? " page" : " pages") << (result.printed ? "" : ", not whole")
              << ".\n";
    if (!result.printed)
        std::cout << "  the job failed: " << result.error << "\n";
    printFailedCalls(std::cout, result.failedCalls);
    if (result.streamBytes == 0)
        return fail("no job reached the printer's port " + port.describe());
    if (!command.decode)
        return tellSize(command, result, port, inFile);
    // The structure is read; the pages are drawn only for their pictures, one at a time.
    const JobSummary summary = JobSummary::of(result.stream, false);
    std::cout << "The printer job is " << (capture->isFile() ? "" : "what ") << port.describe()
              << (capture->isFile() ? "" : " received")
              << " on the stand-in machine (the printer's port)";
    if (!command.out.empty() && copyStream(result.stream, command.out))
        std::cout << ", copied to " << command.out;
    std::cout << ":\n";
    printJobSummary(std::cout, summary);
    std::vector<std::string> pictures;
    std::string error;
    if (!command.pictures.empty() &&
        !writePages(result.stream, command.pictures, &pictures, &error))
        return fail(error);
    for (const std::string& picture : pictures)
        std::cout << "Page picture: " << picture << "\n";
    return result.printed && summary.readWhole() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return finish(run(argc, argv));
}
