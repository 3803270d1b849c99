// The features command on a fresh stand-in machine (each test has its own root, which the
// commands inherit through QIVS_PLATFORM_ROOT): the listing a printer's user reads, and a
// machine set up by an earlier run, of either tool, used again as it is.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The status stays -1 when the command could not be started or did not end by a normal exit, so a
// comparison with 0 covers those cases as well as a failing exit code.
struct CommandRun {
    int status = -1;
    std::string output;

    // Blank lines are kept as empty strings, because section() needs them to find where a section
    // ends. The newline after the last line adds no extra entry: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }
};

// Runs a command with its standard output captured; its error output goes to the test's.
CommandRun run(const std::string& command) {
    CommandRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    // Reads until fread returns 0, appending just the bytes received: an output of 9000 bytes may
    // arrive as 4096, 4096 and 808. The pipe must be drained before pclose, or a command still
    // writing would lose its reader.
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, got);
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code itself. A command that exits with 3 gives 3
    // here; one ended by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CommandRun listFeatures() {
    return run(QIVS_CDBLIST);
}

// The lines from a section's heading up to the blank line that ends it.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& title) {
    auto begin = std::find(lines.begin(), lines.end(), title);
    if (begin == lines.end())
        return {};
    // The search starts at the heading itself, so the title must not be empty; otherwise begin + 1
    // would lie past end. A last section with no blank line after it runs to the end of the
    // output. The heading is left out of the result, and a heading that is not found gives an
    // empty vector.
    auto end = std::find(begin, lines.end(), "");
    return std::vector<std::string>(begin + 1, end);
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    // Compares whole lines, so the leading spaces count: a feature is indented by two and its
    // constraint or row lines by four.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The line and the one after it, as they follow each other in the listing.
bool followedBy(const std::vector<std::string>& lines, const std::string& line,
                const std::string& next) {
    auto at = std::find(lines.begin(), lines.end(), line);
    // Only the first occurrence of the line is looked at. If the same constraint stood under two
    // features, the successor of the second would not be tested. The middle check keeps at[1]
    // inside the vector when the line is the last one.
    return at != lines.end() && at + 1 != lines.end() && at[1] == next;
}

std::string text(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\n";
    return joined;
}

// Works on a single listing: the table below checks the features section, then come the locked
// user code, whose value is not fixed, the installable options, and last the keywords that must
// not appear anywhere in the output.
TEST(CdbListTest, ListsTheSamplePrintersFeaturesAsItsUserReadsThem) {
    const CommandRun listing = listFeatures();
    // The later checks all read this output, so a failed command ends the test here and shows what
    // was printed.
    ASSERT_EQ(listing.status, 0) << listing.output;
    const std::vector<std::string> features = section(listing.lines(), "Features");
    const std::vector<std::string> installables = section(listing.lines(), "Installable options");
    ASSERT_FALSE(features.empty()) << listing.output;

    struct Case {
        const char* what;
        std::vector<std::string> lines;  // consecutive lines of the features section
    };
    // The first line of a case is looked up anywhere in the section, so a case that starts with an
    // indented "limited while" line proves that the line exists but not which feature it stands
    // under. To tie a constraint to its feature, put the feature's line first.
    const Case cases[] = {
        {"a feature by its display names, the current option marked",
         {"  Orientation [orientation]: *Portrait [portrait], Landscape [landscape]"}},
        {"an unavailable option with the constraint that disables it",
         {"  Input Tray [standardpages_inputtray]: *Auto Tray Select [autotray], Tray 1 [tray1], "
          "Tray 2 [tray2], Tray 3 [tray3] (x), Tray 4 [tray4] (x), Large Capacity Tray "
          "[largecapacitytray] (x), Bypass Tray (Multi-Purpose, 100 Sheets) [bypasstray]",
          "    Tray 3 [tray3]: not available while Paper Feed Unit (Trays 3 and 4) "
          "[option_papertray] is Not Installed [notinstalled]"}},
        {"a locked option with the customisation that locks it",
         {"  Toner Saving [tonersaving]: Off [off], *On [on]",
          "    locked to On [on] by the customisation of NORTHWIND-0042"}},
        {"a table's rows",
         {"  Tray Paper Settings [papersettings_list]: 3 rows (at most 6)",
          "    row 1: Input Tray: Tray 1 [tray1]; Paper Size: Not Specified [unspecified]; Feed "
          "Direction: Long Edge Feed [lef]; Paper Type: Not Specified [unspecified]; Excluded "
          "from Auto Tray Select: No [off]"}},
        {"a register table's numbers with their decimal digits",
         {"  Registered Custom Paper Sizes [custompapersize_setting]: 3 rows (at most 3)",
          "    row 1: Name: Custom Paper Size1; Unit: mm; Width (inch): 8.27; Length (inch): "
          "11.69; Width (mm): 210.0; Length (mm): 297.0"}},
        {"the installed booklet extension's feature",
         {"  Booklet [booklet]: *Off [off], Left Binding [leftbinding], Right Binding "
          "[rightbinding]",
          "    not available while Finisher [option_finisher] is Not Installed [notinstalled]"}},
        {"the installed finisher extension's option",
         {"  Staple [staple]: *Off [off], Top Left [topleft], Top Right [topright], 2 at Left "
          "[dualleft], 2 at Top [dualtop], 2 at Right [dualright], Saddle Stitch (Center) "
          "[saddle]"}},
        {"the hook plug-in's watermark switch with the host settings that force it off",
         {"  Watermark [pwmk_print]: *Off [off], On [on]",
          "    limited while Job Type [jobtype] is saveoverlaydata",
          "    limited while Copy Prevention Pattern [pdcc_print] is not Off [off]",
          "    limited while Poster [poster] is not Off [off]"}},
        {"the watermarks of the plug-in's factory list",
         {"  Watermark Name [pwmk_namelist]: *Confidential, Draft",
          "    not available while Watermark [pwmk_print] is Off [off]"}},
        {"the image watermark switch", {"  Image Watermark [piw_print]: *Off [off], On [on]"}},
        {"a text watermark switches the image watermark and the overlay off",
         {"    limited while Watermark [pwmk_print] is On [on]"}},
        {"the overlay switch", {"  Overlay [pow_print]: *Off [off], On [on]"}},
        {"an image watermark switches the overlay off",
         {"    limited while Image Watermark [piw_print] is On [on]"}},
        {"the copy-prevention densities of the pattern type",
         {"  Copy Prevention Pattern Density [pdcc_preventioncopypattern_density]: Very Light "
          "[verylight], Light [light], *Middle [middle], Dark [dark], Very Dark [verydark]"}},
        {"the copy-guard font",
         {"  Copy Guard Print Font [pdcc_copyguard_renderfont]: \"Arial\" (text of 0 to 256 "
          "characters [nocheck])"}},
        {"the colour profiles with the managed profile of the factory list",
         {"  Managed Colour Profile [pcp_managed_colorprofile]: *Office [mcp_Office]"}},
        {"the plug-in's header and footer layouts",
         {"  Page Number Layout [phf_pagenumber_format]: 1 [p_only], - 1 - [hyphen], P.1 "
          "[p_dot], *None [none]",
          "    not available while Print Page Number [phf_pagenumber_print] is Off [off]"}},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT lets the remaining cases run, so one changed text does not
        // hide the others.
        EXPECT_TRUE(has(features, c.lines[0])) << c.what << ":\n" << text(features);
        // Lines are checked in pairs, each against its predecessor. The watermark case with four
        // lines makes one lookup and three neighbour checks, which together fix the order with
        // nothing in between.
        for (size_t i = 1; i < c.lines.size(); ++i)
            EXPECT_TRUE(followedBy(features, c.lines[i - 1], c.lines[i]))
                << c.what << ": " << c.lines[i] << "\n"
                << text(features);
    }

    // A locked text: the customisation fixes the user code to the login name of the user.
    auto userCode = std::find_if(features.begin(), features.end(), [](const std::string& line) {
        // rfind limited to position 0 can match only at the start of the line, which makes it a
        // prefix test.
        return line.rfind("  User Code [usercode]: \"", 0) == 0;
    });
    ASSERT_NE(userCode, features.end()) << text(features);
    // The lock line is read as userCode[1] below, so the user code must not be the last line of
    // the section.
    ASSERT_NE(userCode + 1, features.end());
    // The value depends on who runs the test, so it is taken from the listing, quotes included.
    // From a line holding "anna", rest starts at the first quote, and the search from index 1
    // finds the closing one, giving "anna" with both quotes.
    const std::string rest = userCode->substr(userCode->find('"'));
    const std::string value = rest.substr(0, rest.find('"', 1) + 1);
    // An empty user code would still agree with its own lock line, so it is ruled out separately.
    EXPECT_NE(value, "\"\"") << *userCode;
    EXPECT_EQ(userCode[1], "    locked to " + value + " by the customisation of NORTHWIND-0042");

    // The installable options have a section of their own, with their installed state.
    EXPECT_TRUE(has(installables,
                    "  Finisher [option_finisher]: *Not Installed [notinstalled], Internal "
                    "Finisher (50-Sheet Staple) [internalfinisher], 1000-Sheet Finisher "
                    "(65-Sheet Staple) [finisher1000]"))
        << text(installables);
    // First and last position being equal means the feature is listed once, not in both sections.
    // The colon is part of the search because constraint lines also contain [option_finisher],
    // followed by "is" instead.
    EXPECT_EQ(listing.output.find("[option_finisher]:"),
              listing.output.rfind("[option_finisher]:"));

    // No buttons, no items without a kind, no hidden items.
    for (const char* left : {"btn_netpanelview", "npvportname",
                             "[papersettings_inputtray]:", "[custompapersize_unit]:", "[jobcode]:",
                             "[colorbw]:", "[pcp_type]:", "[pdcc_preventioncopypattern_color]:"})
        EXPECT_EQ(listing.output.find(left), std::string::npos) << left;
}

// Comparing the whole output catches more than a failed second installation: a setting changed by
// merely listing the features would show up as well.
TEST(CdbListTest, ASecondRunUsesThePrinterTheFirstInstalled) {
    const CommandRun first = listFeatures();
    ASSERT_EQ(first.status, 0) << first.output;
    const CommandRun second = listFeatures();
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output, first.output);
}

TEST(CdbListTest, TheToolsUseTheMachineEitherOfThemSetUp) {
    const CommandRun listed = listFeatures();
    ASSERT_EQ(listed.status, 0) << listed.output;
    // Building a std::string first makes the + a string concatenation.
    const CommandRun printed = run(std::string(QIVS_QIVSPRINT) + " --testpage");
    EXPECT_EQ(printed.status, 0) << printed.output;
    // The print tool must find the printer that the listing set up, so its standard output may not
    // announce an installation.
    EXPECT_EQ(printed.output.find("Installed the sample driver"), std::string::npos)
        << printed.output;
    // A third run shows that the test page left the listed values as they were.
    const CommandRun listedAgain = listFeatures();
    EXPECT_EQ(listedAgain.status, 0);
    EXPECT_EQ(listedAgain.output, listed.output);
}

}  // namespace
