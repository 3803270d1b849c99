/*
 * Turns a job's raw bytes into counts of its commands and bands, its header lines and its page
 * sizes, prints these as text, and writes the pages as PNG files. JobSummary::of decodes the
 * stream, hands the commands to the renderer and gathers the results and faults of both;
 * printJobSummary only formats them. writePages decodes the job itself, so it needs no summary
 * first.
 */
#include "tools/qivsprint/JobSummary.h"

#include <filesystem>
#include <system_error>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPagePng.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"

namespace qivsprint {

JobSummary JobSummary::of(const std::vector<uint8_t>& job, bool drawPages) {
    JobSummary s;
    s.bytes = job.size();
    const QivsStream::DecodedStream stream = QivsStream::decodeStream(job);
    for (std::string line : stream.jobLanguage()) {
        // Takes off a whole run of line ends, so "X\r\n" becomes "X"; a line of nothing else stays
        // as an empty entry and still counts.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        s.header.push_back(line);
    }
    const std::vector<QivsStream::Command> commands = stream.commands();
    for (const QivsStream::Command& c : commands) {
        const char* name = QivsStream::commandName(c.opcode);
        // Opcodes without a name share the one entry "?".
        ++s.commands[name ? name : "?"];
        s.bands += c.opcode == QivsStream::Op::kBandStart ? 1 : 0;
    }
    QivsStream::RenderOptions options;
    // The renderer runs even when no pictures are wanted, because the page sizes and warnings come
    // from it.
    options.draw = drawPages;
    QivsStream::RenderedJob drawn = QivsStream::renderPages(commands, options);
    s.pageSizes = drawn.sizes;
    s.pages = std::move(drawn.pages);
    s.notDrawn = drawn.warnings;
    // A decoding fault goes before a drawing fault. Either prefix makes the string non-empty,
    // which is what readWhole tests.
    if (!stream.ok())
        s.error = "byte " + std::to_string(stream.errorOffset) + ": " + stream.error;
    else if (!drawn.ok())
        s.error = "drawing: " + drawn.error;
    return s;
}

void printJobSummary(std::ostream& out, const JobSummary& s) {
    out << "  " << s.bytes << " bytes, " << s.pageSizes.size()
        << (s.pageSizes.size() == 1 ? " page, " : " pages, ") << s.bands << " bands\n";
    out << "  job-language header (" << s.header.size() << " lines):\n";
    for (const std::string& line : s.header)
        out << "    " << line << "\n";
    out << "  QIVS commands:";
    for (const auto& [name, count] : s.commands)
        out << " " << name << " " << count << ";";
    out << "\n";
    for (size_t i = 0; i < s.pageSizes.size(); ++i)
        out << "  page " << i + 1 << ": " << s.pageSizes[i].width << " x " << s.pageSizes[i].height
            << " pixels\n";
    for (const std::string& w : s.notDrawn)
        out << "  not drawn in the pictures: " << w << "\n";
    out << (s.readWhole() ? "  the decoder read the whole job\n"
                          : "  the decoder stopped at " + s.error + "\n");
}

bool writePages(const std::vector<uint8_t>& job, const std::string& folder,
                std::vector<std::string>* written, std::string* error) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    // create_directories also returns false for a folder that already exists, so the error code is
    // what tells a failure.
    if (made) {
        *error = "cannot make the folder " + folder + ": " + made.message();
        return false;
    }
    bool ok = true;
    QivsStream::RenderOptions options;
    options.onPage = [&](size_t index, QivsStream::PagePicture&& page) {
        const std::string path = folder + "/page-" + std::to_string(index + 1) + ".png";
        // After the first failed write, ok stops later ones, so error keeps the first reason and
        // written lists just the files made before it.
        ok = ok && QivsStream::writePagePng(page, path, error);
        if (ok)
            written->push_back(path);
    };
    QivsStream::renderPages(QivsStream::decodeStream(job).commands(), options);
    return ok;
}

}  // namespace qivsprint
