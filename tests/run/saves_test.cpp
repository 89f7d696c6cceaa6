// What zr50-run writes lands whole or not at all, and a write that fails fails the run. The real
// program runs as a child: on a full tmpfs, with a sync or rename failing (strace's fault
// injection), killed with SIGKILL in the middle of its save, aimed at a file that is not a memory,
// a FIFO, a folder or a device, and with its standard output full or closed. Each leaves the old
// file byte for byte and no temporary beside it, and each failure is one line and exit status 2.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/instrument/instrument_memory.h"
#include "script_run.h"

extern char** environ;

namespace {

using child_process::Clock;
using child_process::eventually;

// A memory zr50-run wrote earlier; every failed save must leave exactly these bytes.
const std::string OLD_MEMORY = instrument_memory_text({1999, -3});
// Zeroes the VSI, so the memory to save differs from OLD_MEMORY.
const std::string ZEROING = "on\nrun 80\nset vsi 0 fpm\nzero vsi\n";

enum class Stdout { File, Full, Closed };

struct Finished {
    int status = -1;  // the exit status; -1 when killed or past the deadline
    std::string out;
    std::string err;
};

// `argv` (argv[0] the program's path) as a child in a process group of its own, with standard
// input from /dev/null. `while_running`, when given, is called until it returns true, then the group
// is killed with SIGKILL.
class Spawn {
public:
    explicit Spawn(const std::vector<std::string>& argv, Stdout output = Stdout::File)
        : dir_("spawn_" + std::to_string(serial_++))
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        switch (output) {
        case Stdout::File:
            posix_spawn_file_actions_addopen(&actions, 1, out_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            break;
        case Stdout::Full:
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
            break;
        case Stdout::Closed:
            posix_spawn_file_actions_addclose(&actions, 1);
            break;
        }
        posix_spawn_file_actions_addopen(&actions, 2, err_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Spawn()
    {
        if (pid_ > 0) {
            kill_group();
        }
    }
    Spawn(const Spawn&) = delete;
    Spawn& operator=(const Spawn&) = delete;

    Finished wait()
    {
        Finished done;
        int status = 0;
        if (pid_ > 0 && eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) {
            pid_ = -1;
            done.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        done.out = read_file(out_path());
        done.err = read_file(err_path());
        return done;
    }
    void kill_group()
    {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    std::string out_path() const { return (dir_.path() / "out").string(); }
    std::string err_path() const { return (dir_.path() / "err").string(); }

    static inline int serial_ = 0;
    TempDir dir_;
    pid_t pid_ = -1;
};

std::vector<std::string> with_program(std::vector<std::string> args)
{
    args.insert(args.begin(), ZR50_RUN_PROGRAM);
    return args;
}

// zr50-run with `args` under strace, `syscall` faulted as `injection` says (strace's -e inject=).
std::vector<std::string> under_strace(const std::string& syscall,
                                      const std::string& injection,
                                      const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"strace",
                                     "-f",
                                     "-qq",
                                     "-o",
                                     "/dev/null",
                                     "-e",
                                     "trace=" + syscall,
                                     "-e",
                                     "inject=" + syscall + ":" + injection};
    // LeakSanitizer cannot run under ptrace: in the sanitized build it would fail every run.
    const char* asan = std::getenv("ASAN_OPTIONS");
    argv.insert(
        argv.end(),
        {"-E", std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "detect_leaks=0"});
    const std::vector<std::string> program = with_program(args);
    argv.insert(argv.end(), program.begin(), program.end());
    return argv;
}

// Files in `folder` other than `keep`: a temporary left behind shows here.
std::vector<std::string> strays(const std::filesystem::path& folder, const std::vector<std::string>& keep)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) {
            found.push_back(name);
        }
    }
    return found;
}

long lines(const std::string& text)
{
    return std::count(text.begin(), text.end(), '\n');
}

bool have_strace()
{
    return std::system("strace -V > /dev/null 2>&1") == 0;
}

// ---- a save that fails ----------------------------------------------------------------------

struct InjectedFault {
    const char* name;
    const char* syscall;
    const char* injection;  // what strace's -e inject=SYSCALL: does
    const char* reason;     // strerror of the injected error
};

class InjectedSaveFault : public ::testing::TestWithParam<InjectedFault> {};

TEST_P(InjectedSaveFault, LeavesTheOldMemoryWholeAndFailsTheRun)
{
    if (!have_strace()) {
        GTEST_SKIP() << "strace is not installed";
    }
    const InjectedFault& fault = GetParam();
    TempDir dir("injected_save_fault");
    const std::string memory = dir.file("zr50.memory", OLD_MEMORY);
    const std::string script = dir.file("zero.zr50", ZEROING);
    Spawn run(under_strace(fault.syscall, fault.injection, {"--memory", memory, script}));
    const Finished done = run.wait();
    EXPECT_EQ(done.status, 2) << done.err;
    EXPECT_EQ(done.err, "zr50-run: cannot write the instrument's memory '" + memory + "': " + fault.reason + "\n");
    EXPECT_EQ(read_file(memory), OLD_MEMORY);
    EXPECT_EQ(strays(dir.path(), {"zr50.memory", "zero.zr50"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults,
    InjectedSaveFault,
    ::testing::Values(InjectedFault{"FullDiskAtSync", "fsync", "error=ENOSPC", "No space left on device"},
                      InjectedFault{"IoErrorAtSync", "fsync", "error=EIO", "Input/output error"},
                      InjectedFault{"RenameRefused", "rename", "error=EACCES", "Permission denied"}),
    [](const ::testing::TestParamInfo<InjectedFault>& info) { return std::string(info.param.name); });

// A real full file system: a 64 kB tmpfs of its own (a private mount namespace), filled up.
TEST(Saves, AFullFileSystemLeavesTheOldMemoryWholeAndFailsTheRun)
{
    TempDir dir("full_tmpfs");
    const std::string mount = (dir.path() / "small").string();
    std::filesystem::create_directories(mount);
    const std::string script = dir.file("zero.zr50", ZEROING);
    const std::string old = dir.file("old.memory", OLD_MEMORY);
    const std::string after = (dir.path() / "after.memory").string();
    const std::string left = (dir.path() / "left.txt").string();
    // The memory is copied in, the rest filled, zr50-run run, and what it left copied out before
    // the namespace, and its tmpfs, go.
    const std::string shell = "mount -t tmpfs -o size=64k tmpfs '" + mount + "' || exit 99; cp '" + old + "' '" +
                              mount + "/zr50.memory'; dd if=/dev/zero of='" + mount +
                              "/filler' bs=4k 2>/dev/null; '" ZR50_RUN_PROGRAM "' --memory '" + mount +
                              "/zr50.memory' '" + script + "'; status=$?; cp '" + mount + "/zr50.memory' '" + after +
                              "'; ls '" + mount + "' > '" + left + "'; exit $status";
    Spawn run({"unshare", "-m", "--propagation", "private", "sh", "-c", shell});
    const Finished done = run.wait();
    if (done.status == 99 || done.err.find("unshare failed") != std::string::npos) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << done.err;
    }
    EXPECT_EQ(done.status, 2) << done.err;
    EXPECT_EQ(done.err,
              "zr50-run: cannot write the instrument's memory '" + mount + "/zr50.memory': No space left on device\n");
    EXPECT_EQ(read_file(after), OLD_MEMORY);
    EXPECT_EQ(read_file(left), "filler\nzr50.memory\n") << "no temporary left on the full disk";
}

// SIGKILL while the new memory is written but not yet renamed over the old (the sync is held for
// 5 s to make that moment long): the old file is whole, and the next run takes it.
TEST(Saves, AKillDuringTheSaveLeavesTheOldMemoryWhole)
{
    if (!have_strace()) {
        GTEST_SKIP() << "strace is not installed";
    }
    TempDir dir("kill_during_save");
    const std::string memory = dir.file("zr50.memory", OLD_MEMORY);
    const std::string script = dir.file("zero.zr50", ZEROING);
    Spawn run(under_strace("fsync", "delay_enter=5000000", {"--memory", memory, script}));
    // The temporary is there, written: the save is under way.
    const bool saving = eventually([&] {
        const std::vector<std::string> found = strays(dir.path(), {"zr50.memory", "zero.zr50"});
        return found.size() == 1 && std::filesystem::file_size(dir.path() / found.front()) > 0;
    });
    ASSERT_TRUE(saving) << "the save never started";
    run.kill_group();
    EXPECT_EQ(read_file(memory), OLD_MEMORY);

    const ScriptRun next = run_program({"--memory", memory, "-"}, "dump\n");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(dump_value(next.out, "vsi_zero_count"), "1999");
}

TEST(Saves, AGoodSaveReplacesTheMemoryAndKeepsItsPermissions)
{
    TempDir dir("good_save");
    const std::string memory = dir.file("zr50.memory", OLD_MEMORY);
    ::chmod(memory.c_str(), 0600);
    const std::string script = dir.file("zero.zr50", ZEROING);
    Spawn run(with_program({"--memory", memory, script}));
    const Finished done = run.wait();
    ASSERT_EQ(done.status, 0) << done.err;
    const InstrumentMemoryRead read = read_instrument_memory(read_file(memory));
    EXPECT_EQ(read.note, "");
    EXPECT_NE(read.memory.vsi_zero_count, 1999u) << "the new zero is saved";
    struct stat info {};
    ASSERT_EQ(::stat(memory.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(strays(dir.path(), {"zr50.memory", "zero.zr50"}), std::vector<std::string>{});
}

// ---- a memory file that is not one ----------------------------------------------------------

TEST(Saves, AFileThatIsNotAMemoryIsRefusedBeforeTheRunAndLeftAsItIs)
{
    TempDir dir("not_a_memory");
    std::string log = "Flight log 2026-12-30\nEDDF 0812 takeoff\n";
    for (int i = 0; i < 400; ++i) {
        log += "0812:" + std::to_string(i) + " 3500 ft\n";  // about 15 kB, too big for a memory
    }
    for (const std::string& bytes : {std::string("Buy milk\nCall the avionics shop\n"), log}) {
        const std::string notes = dir.file("notes.txt", bytes);
        const std::string plain = dir.file("plain.zr50", "dump\n");
        Spawn run(with_program({"--memory", notes, plain}));
        const Finished done = run.wait();
        EXPECT_EQ(done.status, 2) << done.err;
        EXPECT_EQ(done.err.rfind("zr50-run: --memory: ", 0), 0u) << done.err;
        EXPECT_NE(done.err.find("it is left as it is"), std::string::npos) << done.err;
        EXPECT_EQ(lines(done.err), 1) << done.err;
        EXPECT_EQ(done.out, "") << "nothing runs on a refused memory";
        EXPECT_EQ(read_file(notes), bytes);
    }
}

TEST(Saves, ALaterVersionsMemoryIsNotReplaced)
{
    TempDir dir("later_memory");
    const std::string later = "zr50 instrument memory 2\nvsi_zero_count 2048\nvsi_drift 0\nvsi_span 17\n";
    const std::string memory = dir.file("zr50.memory", later);
    Spawn run(with_program({"--memory", memory, dir.file("zero.zr50", ZEROING)}));
    const Finished done = run.wait();
    EXPECT_EQ(done.status, 2) << done.err;
    EXPECT_NE(done.err.find("'zr50 instrument memory 2'"), std::string::npos) << done.err;
    EXPECT_EQ(read_file(memory), later);
}

struct SpecialFile {
    const char* name;
    const char* why;  // what the refusal says it is
};

class SpecialMemoryFile : public ::testing::TestWithParam<SpecialFile> {};

// Refused at once: reading a FIFO would wait for a writer for ever.
TEST_P(SpecialMemoryFile, IsRefusedBeforeTheRun)
{
    TempDir dir("special_memory");
    std::string path = (dir.path() / "special").string();
    const std::string kind = GetParam().name;
    if (kind == "Fifo") {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "Folder") {
        std::filesystem::create_directories(path);
    } else {
        path = "/dev/null";
    }
    Spawn run(with_program({"--memory", path, dir.file("plain.zr50", "dump\n")}));
    const Finished done = run.wait();
    EXPECT_EQ(done.status, 2) << done.err;
    EXPECT_EQ(done.err, "zr50-run: --memory: '" + path + "': " + GetParam().why + ", not a memory file\n");
    EXPECT_EQ(done.out, "");
}

INSTANTIATE_TEST_SUITE_P(Kinds,
                         SpecialMemoryFile,
                         ::testing::Values(SpecialFile{"Fifo", "it is a FIFO"},
                                           SpecialFile{"Folder", "it is a folder"},
                                           SpecialFile{"Device", "it is a device"}),
                         [](const ::testing::TestParamInfo<SpecialFile>& info) {
                             return std::string(info.param.name);
                         });

// What the old in-place save left after a kill: an empty file, read as a damaged memory.
TEST(Saves, AnEmptyMemoryIsAFirstRunWithANoteAndIsWrittenAfresh)
{
    TempDir dir("empty_memory");
    const std::string memory = dir.file("zr50.memory");
    {
        std::ofstream create(memory);
    }
    const ScriptRun r = run_program({"--memory", memory, "-"}, "dump\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "zr50-run: note: '" + memory +
                  "': the instrument's memory was not taken (the file is empty); it starts as on its first "
                  "run\n");
    EXPECT_EQ(read_file(memory), instrument_memory_text(FIRST_RUN_MEMORY));
}

// ---- output that cannot be written ----------------------------------------------------------

class LostStandardOutput : public ::testing::TestWithParam<Stdout> {};

TEST_P(LostStandardOutput, FailsTheRunWithOneLine)
{
    TempDir dir("lost_output");
    const std::string memory = (dir.path() / "zr50.memory").string();
    // A closed standard output must not lend its number to the next file opened: the serial
    // line's pseudo-terminal would take the dump and the run would pass.
    Spawn run(with_program({"--serial", "pty", "--memory", memory, dir.file("d.zr50", "dump\n")}), GetParam());
    const Finished done = run.wait();
    EXPECT_EQ(done.status, 2) << done.err;
    EXPECT_EQ(done.err.substr(done.err.find('\n') + 1),
              "zr50-run: cannot write standard output: what was printed is incomplete\n")
        << "after the serial line's own line: " << done.err;
    EXPECT_EQ(read_file(memory), instrument_memory_text(FIRST_RUN_MEMORY));
}

INSTANTIATE_TEST_SUITE_P(Ways,
                         LostStandardOutput,
                         ::testing::Values(Stdout::Full, Stdout::Closed),
                         [](const ::testing::TestParamInfo<Stdout>& info) {
                             return std::string(info.param == Stdout::Full ? "DevFull" : "Closed");
                         });

TEST(Saves, AJunitReportThatCannotBeWrittenFailsTheRun)
{
    TempDir dir("junit_full");
    const std::string plain = dir.file("plain.zr50", "on\nrun 1\n");
    Spawn run(with_program({"--junit", "/dev/full", plain}));
    const Finished done = run.wait();
    EXPECT_EQ(done.status, 2) << done.err;
    EXPECT_EQ(done.err, "zr50-run: cannot write JUnit report '/dev/full': No space left on device\n");
}

}  // namespace
