// zr50-run as a live tool: a program drives the real zr50-run through pipes, one command at a
// time, and reads each answer before it sends the next. Every read has a deadline, so output held
// back in a buffer fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "script_run.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// zr50-run with its standard input and output on pipes held by the test; standard error goes to
// a file, shown when a test fails.
class LiveRunner {
public:
    explicit LiveRunner(const std::vector<std::string>& args) : err_path_(scratch_.file("err"))
    {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        input_ = in[1];
        output_ = out[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv{const_cast<char*>(ZR50_RUN_PROGRAM)};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, ZR50_RUN_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
    }
    ~LiveRunner()
    {
        close_input();
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (output_ >= 0) {
            ::close(output_);
        }
    }
    LiveRunner(const LiveRunner&) = delete;
    LiveRunner& operator=(const LiveRunner&) = delete;

    bool started() const { return pid_ > 0; }

    void send(const std::string& text)
    {
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void close_input()
    {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }
    void signal(int number) const { ::kill(pid_, number); }

    // Reads on until what came since the last answer holds `lines` more line ends, or the
    // deadline passes; returns that answer (what came, whole lines only) or what came so far.
    bool answer(int lines, std::string& text, Clock::duration within = std::chrono::seconds(10))
    {
        const auto end = Clock::now() + within;
        for (;;) {
            int seen = 0;
            std::size_t cut = 0;
            for (std::size_t i = 0; i < pending_.size() && seen < lines; ++i) {
                if (pending_[i] == '\n') {
                    ++seen;
                    cut = i + 1;
                }
            }
            if (seen == lines) {
                text = pending_.substr(0, cut);
                pending_.erase(0, cut);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) {
                text = pending_;
                return false;
            }
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left)) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0) {
                text = pending_;
                return false;  // the program closed its output
            }
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // The exit status, or -1 when it did not exit within `within` (or died of a signal).
    int wait_exit(Clock::duration within = std::chrono::seconds(10))
    {
        const auto end = Clock::now() + within;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) != pid_) {
            if (Clock::now() > end) {
                return -1;
            }
            ::usleep(2000);
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string err() const { return read_file(err_path_); }

private:
    TempDir scratch_{"zr50_live_" + std::to_string(count_++)};
    std::string err_path_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool exited_ = false;
    std::string pending_;
    static inline int count_ = 0;
};

int count_of(const std::string& text, char c)
{
    return static_cast<int>(std::count(text.begin(), text.end(), c));
}

TEST(Live, EachCommandIsAnsweredBeforeTheNextIsSent)
{
    LiveRunner runner({});
    ASSERT_TRUE(runner.started());
    std::string answer;

    runner.send("dump\n");
    const int dump_lines = count_of(run_script_text("dump\n").out, '\n');
    ASSERT_TRUE(runner.answer(dump_lines, answer)) << "after dump: '" << answer << "'\n" << runner.err();
    EXPECT_EQ(dump_value(answer, "power"), "off");
    EXPECT_EQ(answer.substr(answer.size() - 2), "\n\n");

    // The first cycle's sentence, while the program waits for its next line.
    runner.send("on\nrun 80\n");
    ASSERT_TRUE(runner.answer(1, answer)) << "after run 80: '" << answer << "'\n" << runner.err();
    EXPECT_EQ(answer, "serial: #AL +50860T+25E4\\r\n");

    runner.send("frame\n");
    ASSERT_TRUE(runner.answer(65, answer)) << "after frame: '" << answer << "'\n" << runner.err();
    EXPECT_EQ(answer.size(), 64u * 115u + 1u);
    EXPECT_GT(count_of(answer, '#'), 20) << "the first flight page";

    runner.send("run 1\n");
    ASSERT_TRUE(runner.answer(1, answer)) << "after run 1: '" << answer << "'\n" << runner.err();
    EXPECT_EQ(answer.rfind("serial: #AL ", 0), 0u) << answer;

    runner.close_input();
    EXPECT_EQ(runner.wait_exit(), 0) << runner.err();
}

// Paced, a command can last as long as the flight: its sentences come out as they happen.
TEST(Live, PacedRunForeverSendsEachSentenceWhenItHappens)
{
    LiveRunner runner({"--paced"});
    ASSERT_TRUE(runner.started());
    // The splash takes its 4 s of 80 frames at 20 a second; then a sentence every 50 ms. Held in
    // a buffer of 8 kB, the first would come after some 300 of them, 15 s later.
    runner.send("on\nrun forever\n");
    std::string answer;
    ASSERT_TRUE(runner.answer(1, answer, std::chrono::seconds(12))) << "'" << answer << "'\n" << runner.err();
    EXPECT_EQ(answer, "serial: #AL +50860T+25E4\\r\n");
    ASSERT_TRUE(runner.answer(1, answer, std::chrono::seconds(5))) << "'" << answer << "'\n" << runner.err();
    EXPECT_EQ(answer.rfind("serial: #AL ", 0), 0u) << answer;
    runner.signal(SIGTERM);
    EXPECT_EQ(runner.wait_exit(), 0) << runner.err();
}

}  // namespace
