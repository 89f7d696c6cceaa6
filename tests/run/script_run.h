// zr50-run driven in-process: a script run through its interpreter from a string, or the program
// with arguments, from program start, with what it printed; the firmware is put back to program
// start afterwards. And a scratch folder for the files a test writes.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/script.h"
#include "support/frame_check.h"

struct ScriptRun {
    int status;
    std::string out;
    std::string err;
};

inline ScriptRun run_script_text(const std::string& script, zr50run::RunOptions options = {})
{
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    const int status = zr50run::run_script(in, out, err, options);
    firmware_test_reset();
    return {status, out.str(), err.str()};
}

// `zr50-run ARGS...` with `input` as its standard input.
inline ScriptRun run_program(const std::vector<std::string>& args, const std::string& input = "")
{
    std::vector<const char*> argv{"zr50-run"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = zr50run::run_main(static_cast<int>(argv.size()), argv.data(), in, out, err);
    firmware_test_reset();
    return {status, out.str(), err.str()};
}

inline int count_lines_starting(const std::string& text, const std::string& prefix)
{
    int n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

// The value of one name=value line of a dump.
inline std::string dump_value(const std::string& dump, const std::string& name)
{
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + "=", 0) == 0) {
            return line.substr(name.size() + 1);
        }
    }
    return "(missing)";
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A fresh folder under the test temporary folder, removed with the fixture. The process id keeps
// tests that CTest runs side by side apart.
class TempDir {
public:
    explicit TempDir(const std::string& name)
        : path_(std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name, const std::string& text = {}) const
    {
        const std::string p = (path_ / name).string();
        if (!text.empty()) {
            std::ofstream(p, std::ios::binary) << text;
        }
        return p;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
