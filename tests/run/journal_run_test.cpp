// A session saved as a script with --journal: a scripted session (keys, knob runs with KeyFast,
// sliders, set points, a ramp, replays, a setting changed through the menu, Zero VSI, OFF and ON)
// written and run again passes and ends on the same frame byte for byte, and the same script short
// of one key fails; a session following the stand-in FlightGear is saved as a flight log that
// gives the same converter counts at the same event points, and passes; the option's refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "core/inputs/flightgear_web_input.h"
#include "core/inputs/source_opening.h"
#include "core/sensors/sensor_model.h"
#include "core/session/journal.h"
#include "core/session/session.h"
#include "script_run.h"
#include "support/flightgear_stand_in.h"

namespace {

using namespace std::chrono_literals;

// The current folder is `dir` while it lives: a written script names its files from its folder.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& dir) : was_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~InFolder() { std::filesystem::current_path(was_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path was_;
};

ScriptRun run_in(const std::filesystem::path& dir, const std::vector<std::string>& args)
{
    const InFolder here(dir);
    return run_program(args);
}

std::size_t count_of(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++n;
    }
    return n;
}

// A session as a bench user goes through it: every kind of input the journal keeps.
std::string bench_session(const std::string& example_flight, const std::string& beside_flight, const std::string& frame)
{
    return "slider oat 2300\n"
           "on\n"
           "slider pressure 3000\n"
           "run 85\n"
           "key f2\n"
           "run 6\n"
           // DISP SETUP's temperature unit to F through the menu.
           "key select\nrun 3\nkey cw\nrun 2\nkey cw\nrun 2\nkey select\nrun 3\n"
           "key cw\nrun 2\nkey cw\nrun 2\nkey cw\nrun 2\nkey select\nrun 2\nkey cw\nrun 2\nkey select\nrun 4\n"
           "key ccw\nrun 2\nkey ccw\nrun 2\nkey ccw\nrun 2\nkey select\nrun 3\n"
           "key ccw\nrun 2\nkey ccw\nrun 2\nkey select\nrun 5\n"
           "expect temp_unit_f == 1\n"
           // A knob run of ten steps a click, two clicks at one event point.
           "keyfast on\nkey cw\nkey cw\nrun 30\nkeyfast off\nkey ccw\nrun 3\n"
           "tick 25\nrun 7\ntick 4\n"
           "set altitude 1000 ft\nrun 20\nset oat -5 C\nrun 3\nset pressure 29.92 inHg\nrun 4\nset altitude 1000 "
           "ft\nrun 2\nslider vsi 2100\nrun 2\n"
           "zero vsi\nrun 5\n"
           "ramp altitude to 1500 ft at 3000 fpm\nrun 300\nramp off\nrun 4\n"
           "replay " +
           example_flight +
           "\nrun 400\nreplay off\nslider pressure 3200\nrun 10\n"
           "replay " +
           beside_flight +
           "\nrun 50\n"
           "calibrate on\nrun 3\n"
           "off\nrun 5\non\nrun 85\n"
           // The deviation alarm on, its FLY DOWN and lamp blinking with the blink timer's ticks.
           "key f2\nrun 3\nkey f2\nrun 3\nkey f1\nrun 3\nkey f1\nrun 3\nkey f1\nrun 3\nkey f1\nrun 5\n"
           "tick 11\nrun 3\ntick 5\nrun 2\ntick 6\nrun 1\ntick 13\nrun 4\n"
           "expect dev_alarm_active == 1\nexpect blink_phase == 1\nexpect lamp == red\n"
           "frame " +
           frame + "\n";
}

class JournalRun : public ::testing::Test {
protected:
    TempDir dir{"journal_run"};
};

TEST_F(JournalRun, AScriptedSessionSavedAsAScriptPassesAndEndsOnTheSameFrame)
{
    const std::string beside = dir.file("flight.csv", read_file(ZR50_EXAMPLE_FLIGHT));
    const std::string session =
        dir.file("bench.zr50", bench_session(ZR50_EXAMPLE_FLIGHT, beside, dir.file("last.txt")));
    const std::string saved = dir.file("saved.zr50");
    const ScriptRun original = run_program({"--journal", saved, session});
    ASSERT_EQ(original.status, zr50run::EXIT_OK) << original.err;

    const std::string script = read_file(saved);
    ASSERT_FALSE(script.empty());
    // Sources and set points by name; the replay beside the script by its name, the other by its
    // absolute path; the screens by their first lines.
    EXPECT_NE(script.find("\nreplay flight.csv\n"), std::string::npos) << script;
    EXPECT_NE(
        script.find("\nreplay " + std::filesystem::absolute(ZR50_EXAMPLE_FLIGHT).lexically_normal().string() + "\n"),
        std::string::npos)
        << script;
    for (const char* line : {"\nset altitude 1000 ft\n",
                             "\nset oat -5 C\n",
                             "\nset pressure 29.92 inHg\n",
                             "\nzero vsi\n",
                             "\nramp altitude to 1500 ft at 3000 fpm\n",
                             "\nramp off\n",
                             "\nreplay off\n",
                             "\nkeyfast on\nkey cw\nkey cw\n",
                             "\ncalibrate on\n",
                             "\nexpect text ^(> )?DISP SETUP( / |$)\n",
                             "\nexpect text ^(> )?MAIN MENU( / |$)\n",
                             "\noff\nrun 1\non\n",
                             "\nexpect frame saved.frame\n"}) {
        EXPECT_NE(script.find(line), std::string::npos) << "no '" << line << "' in\n" << script;
    }
    EXPECT_EQ(script.rfind("# A session of the instrument, written as a script by zr50-run --journal on 20", 0), 0u);
    EXPECT_EQ(read_file(dir.file("saved.frame")), read_file(dir.file("last.txt")));

    const ScriptRun again = run_in(dir.path(), {"saved.zr50"});
    EXPECT_EQ(again.status, zr50run::EXIT_OK) << again.err << script;
    EXPECT_EQ(again.out, original.out) << "the same sentences, cycle for cycle";

    // Its checks hold it to the session: one key less and it fails.
    std::string short_of_a_key = script;
    const std::size_t key = short_of_a_key.find("\nkey select\n");
    ASSERT_NE(key, std::string::npos);
    short_of_a_key.erase(key, std::string("\nkey select").size());
    dir.file("short.zr50", short_of_a_key);
    EXPECT_EQ(run_in(dir.path(), {"short.zr50"}).status, zr50run::EXIT_FAILED);
}

TEST_F(JournalRun, ASessionSavedInTheCurrentFolderNamesTheFilesBesideItByTheirNames)
{
    dir.file("flight.csv", read_file(ZR50_EXAMPLE_FLIGHT));
    dir.file("here.zr50", "replay flight.csv\non\nrun 200\n");
    ASSERT_EQ(run_in(dir.path(), {"--journal", "saved-here.zr50", "here.zr50"}).status, zr50run::EXIT_OK);
    const std::string script = read_file(dir.file("saved-here.zr50"));
    EXPECT_NE(script.find("\nreplay flight.csv\non\n"), std::string::npos) << script;
    EXPECT_NE(script.find("\nexpect frame saved-here.frame\n"), std::string::npos) << script;
    EXPECT_EQ(run_in(dir.path(), {"saved-here.zr50"}).status, zr50run::EXIT_OK);
}

TEST_F(JournalRun, TheFramesLeftOfTheSessionAreTheSameAtEveryScreenItExpects)
{
    // Every screen change of a menu walk is an expectation of its own, in the order they came.
    const std::string session = dir.file("walk.zr50",
                                         "on\nrun 85\nkey select\nrun 3\nkey cw\nrun 2\nkey cw\nrun 2\nkey select\n"
                                         "run 3\nkey select\nrun 3\nkey select\nrun 3\n");
    const std::string saved = dir.file("walk-saved.zr50");
    ASSERT_EQ(run_program({"--journal", saved, session}).status, zr50run::EXIT_OK);
    const std::string script = read_file(saved);
    const std::size_t menu = script.find("expect text ^(> )?MAIN MENU( / |$)");
    const std::size_t setup = script.find("expect text ^(> )?DISP SETUP( / |$)");
    ASSERT_NE(menu, std::string::npos) << script;
    ASSERT_NE(setup, std::string::npos) << script;
    EXPECT_LT(menu, setup);
    EXPECT_EQ(count_of(script, "expect text ^(> )?MAIN MENU( / |$)"), 2u) << script;
    EXPECT_EQ(count_of(script, "expect text ^(> )?Altimeter MSL( / |$)"), 1u) << script;
    EXPECT_EQ(run_in(dir.path(), {"walk-saved.zr50"}).status, zr50run::EXIT_OK);
}

// The converter inputs of one event point: those its cycle read, and those it left for the next.
struct PointInputs {
    uint64_t point = 0;
    int32_t pressure = 0, vsi = 0, oat = 0;
    int32_t pressure_after = 0, vsi_after = 0, oat_after = 0;
    bool operator==(const PointInputs&) const = default;
};

std::vector<PointInputs> point_inputs(const Journal& journal)
{
    std::vector<PointInputs> points;
    for (uint64_t p = journal.first_point(); !journal.empty() && p <= journal.last_point(); ++p) {
        const JournalRecord& r = *journal.record(p);
        points.push_back({p, r.pressure, r.vsi, r.oat, r.pressure_after, r.vsi_after, r.oat_after});
    }
    return points;
}

// FlightGear climbing by `step` feet every `period` from 1000 ft once the instrument follows it, on a thread of its
// own, and its VSI and temperature moving with it, until stopped.
class ClimbingFlightgear {
public:
    ClimbingFlightgear(FlightgearStandIn& flightgear, double step, std::chrono::milliseconds period)
        : thread_([this, &flightgear, step, period] {
              // At 1000 ft until the instrument has subscribed, and a little longer.
              set(flightgear, 1000.0, 0);
              flightgear.wait_for_messages(FLIGHTGEAR_OPENING_MESSAGES, FlightgearStandIn::Clock::now() + 10s);
              std::this_thread::sleep_for(200ms);
              for (int i = 0; !stop_; ++i) {
                  set(flightgear, 1000.0 + step * i, i);
                  std::this_thread::sleep_for(period);
              }
          })
    {
    }
    ~ClimbingFlightgear()
    {
        stop_ = true;
        thread_.join();
    }
    ClimbingFlightgear(const ClimbingFlightgear&) = delete;
    ClimbingFlightgear& operator=(const ClimbingFlightgear&) = delete;

private:
    static void set(FlightgearStandIn& flightgear, double feet, int i)
    {
        flightgear.set_value("/environment/pressure-inhg", pressure_at_altitude_hpa(feet) / 33.8638866667);
        flightgear.set_value("/velocities/vertical-speed-fps", (i % 7) * 3.5);
        flightgear.set_value("/environment/temperature-degc", 5.0 - 0.25 * (i % 11));
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(JournalRun, AFlightgearSessionReplaysThroughItsFlightLogWithTheSameCountsAtTheSamePoints)
{
    FlightgearStandIn flightgear;
    std::vector<PointInputs> live;
    {
        const ClimbingFlightgear climbing(flightgear, 60.0, 40ms);
        Opening<FlightgearWebInput> opening = open_flightgear_web(flightgear.address());
        ASSERT_TRUE(opening.ok()) << opening.error;
        zr50run::RunOptions options;
        options.feed = opening.source.get();
        options.journal = dir.file("followed.zr50");
        options.at_end = [&live](const Session& session) { live = point_inputs(session.journal()); };
        // Paced, as a user follows FlightGear: its samples come between the event points as
        // they happen, some points with none, some with a new one.
        options.paced = true;
        const ScriptRun run = run_script_text(
            "on\nrun 80\nwait feed == live within 200\nrun 30\nkey f2\nrun 20\nkey f2\nrun 20\n", options);
        ASSERT_EQ(run.status, zr50run::EXIT_OK)
            << run.err << " messages " << flightgear.messages().size() << " conns " << flightgear.connections()
            << " state " << static_cast<int>(opening.source->state());
    }
    const std::string script = read_file(dir.file("followed.zr50"));
    ASSERT_NE(script.find("\nreplay followed.csv\n"), std::string::npos) << script.substr(0, 2000);
    const std::string log = read_file(dir.file("followed.csv"));
    EXPECT_EQ(log.rfind("time_s,pressure_hpa,vsi_fpm,oat_c\n0.000,", 0), 0u) << log.substr(0, 200);

    std::vector<PointInputs> replayed;
    zr50run::RunOptions options;
    options.at_end = [&replayed](const Session& session) { replayed = point_inputs(session.journal()); };
    ScriptRun again;
    {
        const InFolder here(dir.path());
        std::ifstream in("followed.zr50");
        std::ostringstream out;
        std::ostringstream err;
        again.status = zr50run::run_script(in, out, err, options);
        again.err = err.str();
        firmware_test_reset();
    }
    EXPECT_EQ(again.status, zr50run::EXIT_OK) << again.err;
    ASSERT_EQ(replayed.size(), live.size());
    ASSERT_GT(live.size(), 100u);
    EXPECT_EQ(replayed.front().point, live.front().point);
    std::size_t differing = 0;
    uint64_t first_differing = 0;
    std::size_t changes = 0;
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (!(replayed[i] == live[i]) && differing++ == 0) {
            first_differing = live[i].point;
        }
        changes += i > 0 && (live[i].pressure != live[i - 1].pressure || live[i].vsi != live[i - 1].vsi) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "first at event point " << first_differing;
    EXPECT_GT(changes, 10u) << "FlightGear moved the pressure while it was followed";
}

TEST_F(JournalRun, APacedFlightgearRunForeverEndedBySigtermIsSavedAndPasses)
{
    FlightgearStandIn flightgear;
    const ClimbingFlightgear climbing(flightgear, 25.0, 100ms);
    const std::string saved = dir.file("paced.zr50");
    child_process::Child child({"--paced", "--flightgear-web", flightgear.address(), "--journal", saved});
    ASSERT_TRUE(child.started());
    child.write("on\nrun forever\n");
    // The splash's 4 s and a second of cycles.
    std::this_thread::sleep_for(5s);
    child.signal(SIGTERM);
    ASSERT_EQ(child.wait_exit(20s), zr50run::EXIT_OK) << child.err();
    const std::string script = read_file(saved);
    ASSERT_NE(script.find("\nreplay paced.csv\n"), std::string::npos) << script.substr(0, 2000);
    EXPECT_NE(script.find("\nexpect text ^(> )?Altimeter MSL( / |$)\n"), std::string::npos) << script.substr(0, 2000);
    const ScriptRun again = run_in(dir.path(), {"paced.zr50"});
    EXPECT_EQ(again.status, zr50run::EXIT_OK) << again.err;
}

TEST_F(JournalRun, ASessionThatWasNeverSwitchedOnCannotBeSavedAndSaysSo)
{
    const std::string saved = dir.file("never.zr50");
    const ScriptRun run = run_program({"--journal", saved}, "slider pressure 100\nrun 5\n");
    EXPECT_EQ(run.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_NE(run.err.find("zr50-run: --journal: the journal holds no power-on to start from"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(saved));
}

struct Refusal {
    const char* name;
    const char* target;  // under the scratch folder
    const char* message;
};

class JournalRefusal : public JournalRun, public ::testing::WithParamInterface<Refusal> {};

TEST_P(JournalRefusal, IsOneLineAtStartAndNothingRuns)
{
    std::filesystem::create_directories(dir.path() / "a-folder");
    dir.file("a-file", "not a folder\n");
    const std::string target = (dir.path() / GetParam().target).string();
    const ScriptRun run = run_program({"--journal", target}, "on\nrun 5\ndump\n");
    EXPECT_EQ(run.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(count_lines_starting(run.err, "zr50-run: "), 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Targets,
    JournalRefusal,
    ::testing::Values(Refusal{"AFolder", "a-folder", "it is a folder; expected a file to write the session into"},
                      Refusal{"InAMissingFolder", "missing/s.zr50", "there is no folder"},
                      Refusal{"UnderAFile", "a-file/s.zr50", "there is no folder"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(JournalRun, TwoScriptsAreRefusedWithOneJournal)
{
    const std::string a = dir.file("a.zr50", "on\n");
    const std::string b = dir.file("b.zr50", "on\n");
    const ScriptRun run = run_program({"--journal", dir.file("s.zr50"), a, b});
    EXPECT_EQ(run.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_EQ(run.err, "zr50-run: --journal takes one script: the journal is of one session\n");
}

TEST_F(JournalRun, AFolderThatCannotBeWrittenIsRefusedAtStart)
{
    // /proc's folders refuse every new file, even root's.
    const ScriptRun run = run_program({"--journal", "/proc/1/s.zr50"}, "on\n");
    EXPECT_EQ(run.status, zr50run::EXIT_BAD_INPUT);
    EXPECT_NE(run.err.find("zr50-run: --journal '/proc/1/s.zr50': its folder cannot be written"), std::string::npos)
        << run.err;
}

}  // namespace
