// zr50-run as a child process, for tests where a pseudo-terminal, a socket, a signal or a live
// conversation is involved: the script comes through a pipe, standard error goes to a file and
// standard output to a file or a pipe the test reads answer by answer. Every wait has a deadline.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "script_run.h"

extern char** environ;

namespace child_process {

using Clock = std::chrono::steady_clock;
constexpr auto DEADLINE = std::chrono::seconds(20);

template <class Condition>
bool eventually(Condition condition, Clock::duration within = DEADLINE)
{
    const auto end = Clock::now() + within;
    while (!condition()) {
        if (Clock::now() > end) {
            return false;
        }
        ::usleep(2000);
    }
    return true;
}

// Where the child's standard output goes: a file read whole (out()), or a pipe read answer by
// answer (answer()).
enum class Output { File, Pipe };

// zr50-run as a child: the script comes through a pipe the test writes, standard error goes to a
// file the test reads.
class Child {
public:
    explicit Child(const std::vector<std::string>& args, Output output = Output::File)
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("zr50-wire-" + std::to_string(::getpid()) + "-" + std::to_string(serial_++));
        std::filesystem::create_directories(dir_);
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) {
            return;
        }
        input_ = pipe_fds[1];
        ::fcntl(input_, F_SETFD, FD_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        const std::string out = (dir_ / "out").string();
        const std::string err = (dir_ / "err").string();
        int out_fds[2] = {-1, -1};
        if (output == Output::Pipe && ::pipe2(out_fds, O_CLOEXEC) == 0) {
            output_ = out_fds[0];
            posix_spawn_file_actions_adddup2(&actions, out_fds[1], 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(ZR50_RUN_PROGRAM));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, ZR50_RUN_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[0]);
        if (out_fds[1] >= 0) {
            ::close(out_fds[1]);
        }
    }
    ~Child()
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
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    void write(const std::string& text)
    {
        EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void close_input()
    {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }
    void signal(int number) { ::kill(pid_, number); }

    // The exit status, or -1 when it did not exit within `within` (or died of a signal).
    int wait_exit(Clock::duration within = DEADLINE)
    {
        int status = 0;
        const bool done = eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, within);
        if (!done) {
            return -1;
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string out() const { return read_file((dir_ / "out").string()); }

    // With Output::Pipe: reads on until what came since the last answer holds `lines` more line
    // ends, or the deadline passes; gives that answer (whole lines only), or what came so far.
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
            if (left <= 0 || output_ < 0) {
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
    std::string err() const { return read_file((dir_ / "err").string()); }

    // The pseudo-terminal's path from the `serial line: PATH` line, once it is there.
    std::string serial_line_path()
    {
        std::string path;
        eventually([&] {
            const std::string text = err();
            const std::size_t at = text.find("serial line: ");
            const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
            if (end == std::string::npos) {
                return false;
            }
            path = text.substr(at + 13, end - at - 13);
            return true;
        });
        return path;
    }

private:
    static inline int serial_ = 0;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;  // the pipe's end with Output::Pipe
    std::string pending_;
    bool exited_ = false;
};

}  // namespace child_process
