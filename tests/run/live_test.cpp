// zr50-run as a live tool: a program drives the real zr50-run through pipes, one command at a
// time, and reads each answer before it sends the next. Every read has a deadline, so output held
// back in a buffer fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>

#include "child_process.h"
#include "script_run.h"

namespace {

using child_process::Child;
using child_process::Output;

int count_of(const std::string& text, char c)
{
    return static_cast<int>(std::count(text.begin(), text.end(), c));
}

TEST(Live, EachCommandIsAnsweredBeforeTheNextIsSent)
{
    Child runner({}, Output::Pipe);
    ASSERT_TRUE(runner.started());
    std::string answer;

    runner.write("dump\n");
    const int dump_lines = count_of(run_script_text("dump\n").out, '\n');
    ASSERT_TRUE(runner.answer(dump_lines, answer)) << "after dump: '" << answer << "'\n" << runner.err();
    EXPECT_EQ(dump_value(answer, "power"), "off");
    EXPECT_EQ(answer.substr(answer.size() - 2), "\n\n");

    // The first cycle's sentence, while the program waits for its next line.
    runner.write("on\nrun 80\n");
    ASSERT_TRUE(runner.answer(1, answer)) << "after run 80: '" << answer << "'\n" << runner.err();
    EXPECT_EQ(answer, "serial: #AL +50860T+25E4\\r\n");

    runner.write("frame\n");
    ASSERT_TRUE(runner.answer(65, answer)) << "after frame: '" << answer << "'\n" << runner.err();
    EXPECT_EQ(answer.size(), 64u * 115u + 1u);
    EXPECT_GT(count_of(answer, '#'), 20) << "the first flight page";

    runner.write("run 1\n");
    ASSERT_TRUE(runner.answer(1, answer)) << "after run 1: '" << answer << "'\n" << runner.err();
    EXPECT_EQ(answer.rfind("serial: #AL ", 0), 0u) << answer;

    runner.close_input();
    EXPECT_EQ(runner.wait_exit(), 0) << runner.err();
}

// Paced, a command can last as long as the flight: its sentences come out as they happen.
TEST(Live, PacedRunForeverSendsEachSentenceWhenItHappens)
{
    Child runner({"--paced"}, Output::Pipe);
    ASSERT_TRUE(runner.started());
    // The splash takes its 4 s of 80 frames at 20 a second; then a sentence every 50 ms. Held in
    // a buffer of 8 kB, the first would come after some 300 of them, 15 s later.
    runner.write("on\nrun forever\n");
    std::string answer;
    ASSERT_TRUE(runner.answer(1, answer, std::chrono::seconds(12))) << "'" << answer << "'\n" << runner.err();
    EXPECT_EQ(answer, "serial: #AL +50860T+25E4\\r\n");
    ASSERT_TRUE(runner.answer(1, answer, std::chrono::seconds(5))) << "'" << answer << "'\n" << runner.err();
    EXPECT_EQ(answer.rfind("serial: #AL ", 0), 0u) << answer;
    runner.signal(SIGTERM);
    EXPECT_EQ(runner.wait_exit(), 0) << runner.err();
}

}  // namespace
