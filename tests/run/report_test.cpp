// zr50-run's run report: the check-point profile at every format and resolution gives a sheet of
// one passing row per hold whose decoded altitude is the sent one; a hold the converter cannot
// reach fails with its reason; --decode reads a capture as a receiver would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "script_run.h"

namespace {

// Runs zr50-run on scripts written into a temporary folder, then reads back the files it leaves:
// the CSV sheet, the JUnit XML and the HTML page. The sheet tests pass their CSV through csv_rows
// and pick cells by position, so a change in column order breaks them together. The parameterised
// test builds its script with profile_script, which presses its way through the menus using keys.
// The other tests write short scripts inline, and the decode test needs no script at all. Each
// test that writes files has its own TempDir.
const std::string CHECKPOINTS = ZR50_SOURCE_DIR "/docs/profiles/checkpoints.profile";

// Splits on commas outside quotes. A quote only flips the state and is dropped, so "a,b" in quotes
// stays one cell, and a doubled quote inside a cell vanishes. Lines are cut before quotes are
// looked at, so a cell may not hold a line break. A sheet with only its header gives no rows.
std::vector<std::vector<std::string>> csv_rows(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        for (const char c : line) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += c;
            }
        }
        // The last cell has no comma after it, so it is added here; an empty last cell still
        // counts, which keeps the column count steady.
        cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// Each press is followed by a short run, so the instrument moves on before the next one. Zero
// times adds nothing, which leaves a list at its factory entry.
void keys(std::string& script, const char* key, int times)
{
    for (int i = 0; i < times; ++i) {
        script += std::string("key ") + key + "\nrun 2\n";
    }
}

// On, zeroed, the format and resolution chosen through ALTITUDE SETUP (format row 4, resolution
// row 5, each a list stepped clockwise from the factory setting), then the profile to its end.
std::string profile_script(const std::string& profile, int format, int resolution, int event_points)
{
    std::string script = "on\nwait power == running within 100\nzero vsi\n";
    keys(script, "select", 1);
    keys(script, "cw", 3);
    keys(script, "select", 1);
    keys(script, "cw", 4);
    keys(script, "select", 1);
    // The format number is also the count of clockwise steps: 0 keeps the factory entry, 5 steps
    // to the last of the six. The resolution below works the same way.
    keys(script, "cw", format);
    keys(script, "select", 1);
    keys(script, "cw", 1);
    keys(script, "select", 1);
    keys(script, "cw", resolution);
    keys(script, "select", 1);
    // Checks that the presses landed where intended before the profile starts; otherwise a menu
    // change would show up only as puzzling rows in the sheet.
    script += "expect serial_protocol == " + std::to_string(format) + "\n";
    script += "expect serial_resolution == " + std::to_string(resolution) + "\n";
    script += "profile " + profile + "\nrun " + std::to_string(event_points) + "\n";
    return script;
}

// Indexed by the format number, as STEPS_FT is by the resolution number. Both orders must match
// the instrument's numbering, and both lengths must match the ranges given to the instantiation
// below.
constexpr const char* FORMAT_NAMES[] = {"GarminAt", "Magellan", "Nstar", "Trimble", "Qnd", "Microair"};
constexpr int STEPS_FT[] = {1, 10, 25, 100};

// The format and the resolution, as the instrument numbers them in ALTITUDE SETUP.
class CheckSheet : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(CheckSheet, HasAPassingRowPerHoldDecodedAsSent)
{
    const auto [format, resolution] = GetParam();
    const int step_ft = STEPS_FT[resolution];
    const TempDir dir("report_sheet");
    // The run must outlast the whole profile: a hold stopped early is reported as cut short and
    // fails.
    const std::string script = dir.file("run.zr50", profile_script(CHECKPOINTS, format, resolution, 34400));
    const std::string csv = dir.file("sheet.csv");
    const std::string html = dir.file("report.html");
    const ScriptRun run = run_program({"--report", html, "--sheet-csv", csv, script});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = csv_rows(read_file(csv));
    // Nine holds: 400, 1000, 2000, 5000, 10000, 20000, 30000, 35000 and 400 ft again.
    ASSERT_EQ(rows.size(), 9u) << read_file(csv);
    // The largest rounding error in whole feet. At 25 ft it is 12, not 12.5: 412 goes down to 400
    // and 413 up to 425, both 12 away. With the 0.5 added below, the differences allowed are 1, 5,
    // 12 and 50 ft for steps of 1, 10, 25 and 100.
    const double half = step_ft == 25 ? 12.0 : step_ft / 2.0;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 9u);
        // Column 2 is the altitude shown and column 4 the one decoded from the sentence. std::stoi
        // throws on an empty cell, so a hold without a reading fails the test.
        const int shown = std::stoi(row[2]);
        const int decoded = std::stoi(row[4]);
        EXPECT_LE(std::abs(decoded - shown), half + 0.5) << "step " << row[0] << ": " << row[3];
        EXPECT_EQ(decoded % step_ft, 0) << "step " << row[0] << ": " << row[3];
        // No --tolerance is given here, so this is the value in force without the option. It is
        // compared as text, so "125.0" would not do.
        EXPECT_EQ(row[6], "125");
        EXPECT_EQ(row[7], "pass") << "step " << row[0] << ": " << row[8];
    }
    const std::string page = read_file(html);
    EXPECT_NE(page.find("9 of 9</strong> holds pass"), std::string::npos);
    EXPECT_NE(page.find("Highest altitude tested: <strong>35,000 ft</strong>"), std::string::npos);
}

// The end of each Range is excluded, so this makes 6 x 4 = 24 runs.
INSTANTIATE_TEST_SUITE_P(EveryFormatAndResolution,
                         CheckSheet,
                         ::testing::Combine(::testing::Range(0, 6), ::testing::Range(0, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             // Format 0 with resolution 2 becomes GarminAt25ft. GoogleTest wants
                             // these names unique and made of letters and digits.
                             return std::string(FORMAT_NAMES[std::get<0>(info.param)]) +
                                    std::to_string(STEPS_FT[std::get<1>(info.param)]) + "ft";
                         });

TEST(CheckSheet, AHoldBeyondTheConverterFailsWithTheReason)
{
    const TempDir dir("report_beyond");
    // The unreachable hold stands between two reachable ones, so the last row shows that the check
    // recovers after a failure.
    const std::string profile = dir.file("high.profile", "hold 400 ft 5 s\nhold 60000 ft 5 s\nhold 400 ft 5 s\n");
    const std::string script = dir.file("run.zr50", "on\nrun 80\nzero vsi\nprofile " + profile + "\nrun 400\n");
    const std::string csv = dir.file("sheet.csv");
    const std::string junit = dir.file("sheet.xml");
    const ScriptRun run = run_program({"--sheet-csv", csv, "--sheet-junit", junit, script});
    // A failed hold is a result in the sheet, not a failure of the run, so the exit status stays
    // 0.
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = csv_rows(read_file(csv));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][7], "pass");
    EXPECT_EQ(rows[1][7], "fail");
    EXPECT_NE(rows[1][8].find("beyond the converter's range"), std::string::npos) << rows[1][8];
    EXPECT_EQ(rows[2][7], "pass");
    const std::string xml = read_file(junit);
    EXPECT_NE(xml.find("tests=\"3\" failures=\"1\""), std::string::npos) << xml;
    // The same reason as in the CSV, but with its apostrophe escaped for an XML attribute.
    EXPECT_NE(xml.find("<failure type=\"tolerance\" message=\"beyond the converter&apos;s range"), std::string::npos)
        << xml;
    const std::string check = std::string(ZR50_XMLLINT) + " --noout " + junit;
    EXPECT_EQ(std::system(check.c_str()), 0) << xml;
}

TEST(CheckSheet, TheToleranceComesFromTheOptionOverTheProfile)
{
    const TempDir dir("report_tolerance");
    // 2 ft off at 400 ft: passes at 5 ft, fails at 1 ft.
    const std::string profile = dir.file("tight.profile", "tolerance 1 ft\nhold 400 ft 5 s\n");
    const std::string script = dir.file("run.zr50", "on\nrun 80\nzero vsi\nprofile " + profile + "\nrun 200\n");
    const std::string csv = dir.file("sheet.csv");
    ASSERT_EQ(run_program({"--sheet-csv", csv, script}).status, 0);
    auto rows = csv_rows(read_file(csv));
    ASSERT_EQ(rows.size(), 1u);
    // A reading of exactly 400 would pass at 1 ft too, and the two runs could not be told apart.
    ASSERT_NE(std::stoi(rows[0][2]), 400) << "the hold must read a little off for this test";
    EXPECT_EQ(rows[0][6], "1");
    EXPECT_EQ(rows[0][7], "fail");
    // Same script and same sheet path: only the option differs. The single row expected afterwards
    // also shows that the sheet is replaced, not added to.
    ASSERT_EQ(run_program({"--tolerance", "5", "--sheet-csv", csv, script}).status, 0);
    rows = csv_rows(read_file(csv));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][6], "5");
    EXPECT_EQ(rows[0][7], "pass");
}

TEST(CheckSheet, IsTheLastProfilesAndAHoldStoppedEarlyIsCutShort)
{
    const TempDir dir("report_again");
    const std::string first = dir.file("first.profile", "hold 400 ft 5 s\nhold 900 ft 5 s\nhold 1500 ft 5 s\n");
    // The 300 points run after this profile starts cover its 5 s hold and 10 s of the 30 s one, so
    // 20 points make a second. The 150 points given to the first profile are then 7.5 s, enough to
    // finish its 400 ft hold.
    const std::string second = dir.file("second.profile", "hold 2000 ft 5 s\nhold 2500 ft 30 s\n");
    // The second profile replaces the first half-way, and is stopped 10 s into its last hold.
    const std::string script = dir.file(
        "run.zr50",
        "on\nrun 80\nzero vsi\nprofile " + first + "\nrun 150\nprofile " + second + "\nrun 300\nprofile off\nrun 20\n");
    const std::string csv = dir.file("sheet.csv");
    ASSERT_EQ(run_program({"--sheet-csv", csv, script}).status, 0);
    const auto rows = csv_rows(read_file(csv));
    // Even the first profile's finished 400 ft hold is gone: the sheet starts again with each
    // profile.
    ASSERT_EQ(rows.size(), 2u) << read_file(csv);
    EXPECT_EQ(rows[0][1], "2000");
    EXPECT_EQ(rows[0][7], "pass");
    EXPECT_EQ(rows[1][1], "2500");
    EXPECT_EQ(rows[1][7], "fail");
    EXPECT_NE(rows[1][8].find("cut short: stood 10 of 30 s"), std::string::npos) << rows[1][8];
}

TEST(RunReportOptions, AreRefusedWhereTheyCannotHold)
{
    EXPECT_EQ(run_program({"--tolerance", "0", "-"}, "").status, 2);
    EXPECT_EQ(run_program({"--tolerance", "ten", "-"}, "").status, 2);
    // Neither script is created, so the refusal must come from their number, before either is
    // opened.
    const ScriptRun two = run_program({"--report", "r.html", "a.zr50", "b.zr50"});
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("take one script"), std::string::npos) << two.err;
    // The script itself is good, so status 2 can come only from the report's path.
    const ScriptRun unwritable = run_program({"--report", "/nonexistent/folder/r.html", "-"}, "on\nrun 100\n");
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("cannot write the report"), std::string::npos) << unwritable.err;
}

TEST(RunReport, ReplayShowsItsPlotAndNoSheet)
{
    const TempDir dir("report_replay");
    const std::string script =
        dir.file("run.zr50", "on\nrun 80\nzero vsi\nreplay " ZR50_EXAMPLE_FLIGHT "\nrun 20000\n");
    const std::string html = dir.file("report.html");
    ASSERT_EQ(run_program({"--report", html, script}).status, 0);
    const std::string page = read_file(html);
    EXPECT_NE(page.find("replay climb-and-descent.csv"), std::string::npos);
    // A replay has no holds, so the page must leave the sheet's heading out.
    EXPECT_EQ(page.find("Altitude-reporting check"), std::string::npos);
    // The flight's altitudes set the scale (its top is 5,300 ft), not the 50,860 ft the untouched
    // pressure input reads before the replay starts; that stretch runs along the top edge.
    EXPECT_NE(page.find(">6,000</text>"), std::string::npos);
    EXPECT_EQ(page.find(">50,000</text>"), std::string::npos);
    EXPECT_NE(page.find("before the source drove"), std::string::npos);
    // Four lines: the replay's, the LCD's, the sentence's, the vertical speed.
    EXPECT_GE(count_lines_starting(page, "<polyline"), 4);
    // Self-contained: no script, nothing fetched from outside.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
    EXPECT_EQ(page.find("url("), std::string::npos);
    // The plot is well-formed SVG, as the real validator reads it.
    const auto from = page.find("<svg");
    // The first closing tag is taken as the plot's end, so the page's first svg may not hold
    // another inside it.
    const auto to = page.find("</svg>");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The 6 is the length of the closing svg tag, which the cut must include. Both positions are
    // asserted first, since substr throws when it starts at npos.
    const std::string svg = dir.file("plot.svg", page.substr(from, to + 6 - from));
    const std::string check = std::string(ZR50_XMLLINT) + " --noout " + svg;
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// SOURCE_DATE_EPOCH stands for now only when it is a whole number of seconds.
TEST(RunReport, IsDatedAtSourceDateEpochWhenThatIsAWholeNumber)
{
    const TempDir dir("report_date");
    const std::string html = dir.file("report.html");
    const struct {
        const char* epoch;
        const char* date;  // the date it would stand for
        bool shown;
    } cases[] = {{"1767225600", "2026-01-01 00:00 UTC", true},
                 {"1767225600x", "2026-01-01 00:00 UTC", false},
                 {" 1767225600", "2026-01-01 00:00 UTC", false},
                 {"-60", "1969-12-31 23:59 UTC", false}};
    for (const auto& c : cases) {
        ::setenv("SOURCE_DATE_EPOCH", c.epoch, 1);
        // Every case writes the same page, so each run has to replace it or a later case would
        // find the first one's date. A value that is refused does not fail the run.
        const int status = run_program({"--report", html, "-"}, "on\nrun 100\n").status;
        ::unsetenv("SOURCE_DATE_EPOCH");
        // Asserted only after the variable is unset, because a failed ASSERT returns at once and
        // would leave it set for later tests.
        ASSERT_EQ(status, 0) << c.epoch;
        EXPECT_EQ(read_file(html).find(c.date) != std::string::npos, c.shown) << "'" << c.epoch << "'";
    }
}

TEST(Decode, ReadsACaptureAndRefusesTheBrokenSentence)
{
    const TempDir dir("report_decode");
    // The literal is broken after \x02 and \x03 because a hex escape takes every hex digit that
    // follows: the "a" and the "A" of ALT would become part of it. The first two sentences differ
    // only in their check: the characters before it sum to 728, or 0x2D8, whose low byte is D8.
    const std::string capture = dir.file("capture.bin",
                                         std::string("#AL +00403T+25D8\r#AL +00403T+25D9\r\n\x02"
                                                     "a=-0050\x03"
                                                     "ALT+01238C+01426L1020+0500XCC\r"));
    const ScriptRun run = run_program({"--decode", capture});
    // One refused sentence makes the status 1, yet the rest are still read and listed. The line
    // feed after the second carriage return is not taken as part of the next sentence.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out,
              "1: #AL +00403T+25D8<CR>: 403 ft, GARMIN AT\n"
              "2: #AL +00403T+25D9<CR>: refused: bad check: D9 sent, D8 summed\n"
              "3: <STX>a=-0050<ETX>: -50 ft, MICROAIR\n"
              "4: ALT+01238C+01426L1020+0500XCC<CR>: 1238 ft, QND, QNH altitude 1426 ft, QNH 1020 hPa, +500 ft/min\n"
              "4 sentences: 3 read, 1 refused\n");
    const ScriptRun good = run_program({"--decode", "-"}, "ALT 01238\rALT -0050\r");
    EXPECT_EQ(good.status, 0) << good.out;
    // A capture that cannot be opened gives 2, which keeps it apart from the 1 for a refused
    // sentence.
    EXPECT_EQ(run_program({"--decode", dir.file("missing.bin")}).status, 2);
}

}  // namespace
