// `zero vsi` in zr50-run: the instrument zeroes itself at rest through its menu, so a set vertical
// speed then reads as itself; while off it refuses with its line; a source started unzeroed says
// so on standard error. --memory keeps the zero from one run to the next; without it every run
// starts unzeroed, and a damaged memory file is a first run with a note.
#include <gtest/gtest.h>

#include <string>

#include "core/instrument/instrument_memory.h"
#include "core/sensors/sensor_model.h"
#include "script_run.h"

namespace {

const std::string POWERED = "on\nrun 80\n";

long dumped(const std::string& out, const std::string& name)
{
    return std::stol(dump_value(out, name));
}

TEST(ZeroVsi, ThenASetVerticalSpeedReadsAsItselfOnTheFlightPage)
{
    const ScriptRun r = run_script_text("serial off\n" + POWERED +
                                        "set altitude 0 ft\nzero vsi\n"
                                        "set vsi 500 fpm\nrun 30\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dumped(r.out, "vsi_zero_count"), SensorModelSettings{}.vsi_rest_count);
    EXPECT_EQ(dump_value(r.out, "screen"), "screen_flight");
    EXPECT_EQ(dumped(r.out, "flight_page"), 0);
    // One count is vsi_factor / 66 ft/min; the drift trim takes up to ten counts off a steady
    // reading while the altitude stands still, one tenth of a count a cycle.
    const double count_fpm = static_cast<double>(dumped(r.out, "vsi_factor")) / 66.0;
    const long fpm = dumped(r.out, "vsi_fpm");
    EXPECT_GE(fpm, 500 - 11 * count_fpm) << r.out;
    EXPECT_LE(fpm, 500 + count_fpm) << r.out;
    EXPECT_EQ(dumped(r.out, "vsi_shown"), fpm) << "the LCD's VSI line shows the same";
}

TEST(ZeroVsi, WhileOffItRefusesWithItsLine)
{
    const ScriptRun r = run_script_text("zero vsi\nrun 1\n");
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err, "zr50-run: line 1: cannot zero the VSI while the instrument is off; expected on first\n");
}

TEST(ZeroVsi, ABadLineNamesTheCommand)
{
    const ScriptRun r = run_script_text("on\nzero oat\n");
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(r.err, "zr50-run: line 2: nothing to zero called 'oat'; expected zero vsi\n");
}

TEST(ZeroVsi, ASourceStartedUnzeroedSaysSoOnceOnStandardError)
{
    const ScriptRun unzeroed = run_script_text(POWERED + "ramp altitude to 1000 ft at 500 fpm\nrun 2\n");
    ASSERT_EQ(unzeroed.status, 0) << unzeroed.err;
    EXPECT_EQ(unzeroed.err,
              "zr50-run: line 3: note: VSI not zeroed: it reads every VSI count as a descent until zero vsi\n");
    const ScriptRun zeroed = run_script_text(POWERED + "zero vsi\nramp altitude to 1000 ft at 500 fpm\nrun 2\n");
    ASSERT_EQ(zeroed.status, 0) << zeroed.err;
    EXPECT_EQ(zeroed.err, "");
}

TEST(Memory, KeepsTheZeroFromOneRunToTheNextAndOnlyWithTheOption)
{
    TempDir dir("memory");
    const std::string memory = dir.file("zr50.memory");
    const std::string zero = dir.file("zero.zr50", POWERED + "set vsi 0 fpm\nzero vsi\n");
    const std::string look = dir.file("look.zr50", "dump\n");

    const ScriptRun first = run_program({"--memory", memory, zero});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(read_instrument_memory(read_file(memory)).memory.vsi_zero_count,
              static_cast<uint32_t>(SensorModelSettings{}.vsi_rest_count));

    const ScriptRun kept = run_program({"--memory", memory, look});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.err, "");
    EXPECT_EQ(dumped(kept.out, "vsi_zero_count"), SensorModelSettings{}.vsi_rest_count);

    const ScriptRun without = run_program({look});
    EXPECT_EQ(dumped(without.out, "vsi_zero_count"), 0) << "deterministic without --memory";

    // Two scripts in one run: the second finds what the first left.
    std::filesystem::remove(memory);
    const ScriptRun both = run_program({"--memory", memory, zero, look});
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(dumped(both.out.substr(both.out.find("contrast=")), "vsi_zero_count"),
              SensorModelSettings{}.vsi_rest_count);
}

TEST(Memory, ADamagedFileIsAFirstRunWithANoteAndIsWrittenAfresh)
{
    TempDir dir("memory_bad");
    // Its own header, then garbage: a memory of this program's, damaged, so it is written afresh.
    // (A file whose first line is not the header is not replaced at all: saves_test.cpp.)
    const std::string memory = dir.file(
        "zr50.memory", std::string(INSTRUMENT_MEMORY_HEADER) + "\n" + std::string("\xff\xfe garbage\n\0\1", 13));
    const std::string look = dir.file("look.zr50", "dump\n");
    const ScriptRun r = run_program({"--memory", memory, look});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind(
                  "zr50-run: note: '" + memory + "': the instrument's memory was not taken (line 2: unknown entry", 0),
              0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(dumped(r.out, "vsi_zero_count"), 0);
    EXPECT_EQ(read_file(memory), instrument_memory_text(FIRST_RUN_MEMORY));
}

TEST(Memory, AFileThatCannotBeWrittenFailsTheRun)
{
    const ScriptRun r = run_program({"--memory", "/nonexistent-zr50-dir/zr50.memory", "-"}, "dump\n");
    EXPECT_EQ(r.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_NE(r.err.find("cannot write the instrument's memory '/nonexistent-zr50-dir/zr50.memory': "),
              std::string::npos)
        << r.err;
}

}  // namespace
