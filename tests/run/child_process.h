// zr50-run as a child process, for tests where a pseudo-terminal, a socket or a signal is
// involved: the script comes through a pipe, standard output and error go to files. Every wait
// has a deadline.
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

// zr50-run as a child: the script comes through a pipe the test writes, standard output and error
// go to files the test reads.
class Child {
public:
    explicit Child(const std::vector<std::string>& args)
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
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    }
    ~Child()
    {
        close_input();
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    void write(const std::string& text) { EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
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
    bool exited_ = false;
};

}  // namespace child_process
