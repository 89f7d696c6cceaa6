// zr50-run as a program: scripts it cannot open, standard input, several scripts with their
// summary, the JUnit report (read back by xmllint), and its options, --help and --version.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/script.h"
#include "script_run.h"
#include "support/frame_check.h"

namespace {

namespace fs = std::filesystem;

using Result = ScriptRun;

// ---- scripts ------------------------------------------------------------------------------------

TEST(RunnerProgram, ScriptThatCannotBeOpened)
{
    const Result missing = run_program({"/nonexistent-zr50-dir/script.zr50"});
    EXPECT_EQ(missing.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(missing.err.rfind("zr50-run: cannot open script '/nonexistent-zr50-dir/script.zr50': ", 0), 0u)
        << missing.err;

    const Result directory = run_program({"/"});
    EXPECT_EQ(directory.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(directory.err.rfind("zr50-run: cannot open script '/': ", 0), 0u) << directory.err;
}

// Several scripts are no longer too many arguments: each missing one is an error of its own.
TEST(RunnerProgram, SeveralScriptsThatCannotBeOpenedAreEachReported)
{
    const Result r = run_program({"/nonexistent-zr50-dir/a", "/nonexistent-zr50-dir/b"});
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err,
              "FAIL /nonexistent-zr50-dir/a: cannot open script '/nonexistent-zr50-dir/a': No such file or directory; "
              "expected a readable script file\n"
              "FAIL /nonexistent-zr50-dir/b: cannot open script '/nonexistent-zr50-dir/b': No such file or directory; "
              "expected a readable script file\n"
              "0 passed, 2 failed\n");
}

TEST(RunnerProgram, ReadsStandardInputWithoutScriptOrWithDash)
{
    for (const auto& args : {std::vector<const char*>{"zr50-run"}, std::vector<const char*>{"zr50-run", "-"}}) {
        std::istringstream in("on\nrun 81\n");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(zr50run::run_main(static_cast<int>(args.size()), args.data(), in, out, err), zr50run::EXIT_OK);
        EXPECT_EQ(count_lines_starting(out.str(), "serial: "), 2);
        EXPECT_TRUE(err.str().empty());
        firmware_test_reset();
    }
}

TEST(RunnerProgram, ReadsAScriptFile)
{
    const std::string path = ::testing::TempDir() + "zr50_runner_script.zr50";
    std::ofstream(path) << "# two cycles\r\non\r\nrun 82\r\n";  // CRLF line ends work too
    const Result r = run_program({path.c_str()});
    EXPECT_EQ(r.status, zr50run::EXIT_OK) << r.err;
    EXPECT_EQ(count_lines_starting(r.out, "serial: "), 3);
    std::remove(path.c_str());
}

// ---- several scripts ------------------------------------------------------------------------

class SeveralScripts : public ::testing::Test {
protected:
    TempDir dir{"zr50_several"};
    std::string pass = dir.file("pass.zr50", "on\nrun 80\nexpect power == running\n");
    std::string fail = dir.file("fail.zr50", "expect qnh == 1\nexpect qnh == 2\n");
    std::string malformed = dir.file("malformed.zr50", "on\nbogus\n");
};

TEST_F(SeveralScripts, EachGetsAPassOrFailLineAndTheLastLineCountsThem)
{
    const Result r = run_program({pass, fail, pass});
    EXPECT_EQ(r.status, zr50run::EXIT_FAILED);
    EXPECT_EQ(r.err, "PASS " + pass + "\nFAIL " + fail + ": line 1: expected qnh == 1, found 0\nPASS " + pass +
                         "\n2 passed, 1 failed\n");
    EXPECT_EQ(r.out, "serial: #AL +50860T+25E4\\r\nserial: #AL +50860T+25E4\\r\n");
}

TEST_F(SeveralScripts, ExitStatusIsZeroOnlyWhenAllPassAndTwoWhenAnyIsMalformed)
{
    const Result all = run_program({pass, pass});
    EXPECT_EQ(all.status, zr50run::EXIT_OK);
    EXPECT_EQ(all.err, "PASS " + pass + "\nPASS " + pass + "\n2 passed, 0 failed\n");

    const Result bad = run_program({malformed, fail, pass});
    EXPECT_EQ(bad.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(bad.err.rfind("FAIL " + malformed + ": line 2: unknown command 'bogus'; expected ", 0), 0u) << bad.err;
    EXPECT_NE(bad.err.find("\n1 passed, 2 failed\n"), std::string::npos) << bad.err;
}

TEST_F(SeveralScripts, KeepGoingListsTheFurtherFailuresUnderTheFailLine)
{
    const Result r = run_program({"--keep-going", fail, pass});
    EXPECT_EQ(r.err, "FAIL " + fail + ": line 1: expected qnh == 1, found 0\n  line 2: expected qnh == 2, found 0\nPASS " +
                         pass + "\n1 passed, 1 failed\n");
}

TEST_F(SeveralScripts, EveryScriptStartsFromProgramStart)
{
    // The first leaves boxes checked, the lines off, the lamp maroon and settings changed.
    const std::string messy =
        dir.file("messy.zr50", "serial off\nkeyfast on\ncalibrate on\non\nrun 80\nkey cw\nrun 5\nkey f2\nrun 3\n");
    const std::string clean = dir.file("clean.zr50",
                                       "dump\nexpect lamp == red\non\nrun 80\nkey cw\nrun 4\nexpect qnh == 1014250\n"
                                       "expect serial #AL +50860T+25E4\\r\n");
    const Result alone = run_program({clean});
    const Result after = run_program({messy, clean});
    EXPECT_EQ(after.status, zr50run::EXIT_OK) << after.err;
    EXPECT_EQ(after.out, alone.out) << "the same dump and serial lines as when it runs alone";
}

TEST(OneScript, KeepsItsOwnMessagesAndHasNoSummary)
{
    const Result r = run_program({"-"}, "expect qnh == 1\n");
    EXPECT_EQ(r.status, zr50run::EXIT_FAILED);
    EXPECT_EQ(r.err, "zr50-run: line 1: expected qnh == 1, found 0\n");
}

// ---- the JUnit report -------------------------------------------------------------------------

// xmllint reads the report: a real parser, so an unescaped character or a broken element fails.
std::string xpath(const std::string& file, const std::string& expression)
{
    const std::string command = std::string(ZR50_XMLLINT) + " --xpath '" + expression + "' '" + file + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "(popen failed)";
    }
    std::array<char, 512> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        output.append(buffer.data(), n);
    }
    pclose(pipe);
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

TEST_F(SeveralScripts, JUnitReportCountsTestsFailuresAndErrors)
{
    const std::string odd = dir.file("odd.zr50", "on\nrun 80\nexpect serial <&\"'>\n");
    const std::string report = dir.file("report.xml");
    const Result r = run_program({"--junit", report, pass, fail, malformed, odd});
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    ASSERT_TRUE(fs::exists(report));
    EXPECT_EQ(xpath(report, "string(/testsuites/@tests)"), "4");
    EXPECT_EQ(xpath(report, "string(/testsuites/testsuite/@tests)"), "4");
    EXPECT_EQ(xpath(report, "string(/testsuites/testsuite/@failures)"), "2");
    EXPECT_EQ(xpath(report, "string(/testsuites/testsuite/@errors)"), "1");
    EXPECT_EQ(xpath(report, "count(//testcase)"), "4");
    EXPECT_EQ(xpath(report, "count(//testcase[@time])"), "4");
    EXPECT_EQ(xpath(report, "string(//testcase[failure][1]/@name)"), fail);
    EXPECT_EQ(xpath(report, "string(//testcase[error]/@name)"), malformed);
    EXPECT_EQ(xpath(report, "string(//testcase[@name=\"" + fail + "\"]/failure/@message)"),
              "line 1: expected qnh == 1, found 0");
    EXPECT_EQ(xpath(report, "string(//testcase[@name=\"" + odd + "\"]/failure/@message)"),
              "line 3: expected serial <&\"'>, found #AL +50860T+25E4\\r");
}

TEST(OneScript, WritesAJUnitReportToo)
{
    const TempDir dir("zr50_junit_one");
    const std::string report = dir.file("one.xml");
    const Result r = run_program({"--junit=" + report, "-"}, "on\n");
    EXPECT_EQ(r.status, zr50run::EXIT_OK);
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(xpath(report, "string(/testsuites/@tests)"), "1");
    EXPECT_EQ(xpath(report, "string(//testcase/@name)"), "-");
    EXPECT_EQ(xpath(report, "count(//failure|//error)"), "0");
}

// ---- the program's options ----------------------------------------------------------------------

TEST(Program, HelpListsEveryOptionInQtsLayout)
{
    const Result r = run_program({"--help"});
    EXPECT_EQ(r.status, zr50run::EXIT_OK);
    EXPECT_TRUE(r.err.empty());
    std::istringstream lines(r.out);
    std::vector<std::string> l;
    for (std::string line; std::getline(lines, line);) {
        l.push_back(line);
    }
    ASSERT_GE(l.size(), 10u);
    EXPECT_EQ(l[0], "Usage: zr50-run [options] [SCRIPT...]");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[3], "Options:");
    EXPECT_EQ(l[4].rfind("  -h, --help ", 0), 0u);
    EXPECT_EQ(l[5].rfind("  -v, --version ", 0), 0u);
    const std::size_t column = l[4].find("Displays help on commandline options.");
    EXPECT_EQ(l[5].find("Displays version information."), column);
    for (const char* option : {"--keep-going", "--artifacts <DIR>", "--junit <FILE>"}) {
        const auto line = std::find_if(l.begin(), l.end(), [&](const std::string& s) { return s.find(option) == 2; });
        ASSERT_NE(line, l.end()) << option;
        EXPECT_NE(line->find_first_not_of(' ', column), std::string::npos);
        EXPECT_EQ(line->find_first_not_of(' ', 2 + std::string(option).size()), column) << *line;
    }
    const auto arguments = std::find(l.begin(), l.end(), "Arguments:");
    ASSERT_NE(arguments, l.end());
    EXPECT_EQ(*(arguments - 1), "");
    EXPECT_EQ((arguments + 1)->rfind("  SCRIPT ", 0), 0u);
    EXPECT_EQ((arguments + 1)->find_first_not_of(' ', 8), column);
    for (const std::string& line : l) {
        EXPECT_LE(line.size(), 79u) << line;
    }
    EXPECT_EQ(run_program({"-h"}).out, r.out);
}

TEST(Program, VersionIsTheProjectsVersion)
{
    const Result r = run_program({"--version"});
    EXPECT_EQ(r.status, zr50run::EXIT_OK);
    EXPECT_EQ(r.out, "zr50-run " ZR50_VERSION "\n");
    EXPECT_EQ(run_program({"-v"}).out, r.out);
}

TEST(Program, UnknownOptionGivesOneLineAndTheUsage)
{
    const Result r = run_program({"--frob", "x.zr50"});
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err.rfind("zr50-run: unknown option '--frob'\nUsage: zr50-run [options] [SCRIPT...]\n", 0), 0u) << r.err;
}

TEST(Program, OptionWithoutItsValueIsRefused)
{
    const Result r = run_program({"--junit"});
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err.rfind("zr50-run: option '--junit' is missing its value FILE\n", 0), 0u) << r.err;
}

TEST(Program, DoubleDashMakesTheRestScripts)
{
    const Result r = run_program({"--", "--help"});
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err.rfind("zr50-run: cannot open script '--help'", 0), 0u) << r.err;
}

}  // namespace
