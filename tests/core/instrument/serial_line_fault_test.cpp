// A serial line that cannot open says why twice: a kind that the window's caption and the messages
// go by, and a line for people with the system's own words. Real devices throughout: missing
// paths, /dev/null, files, and pseudo-terminals standing in for USB adapters.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "core/instrument/serial_line.h"

namespace {

using Fault = SerialLine::Fault;

// A pseudo-terminal's slave stands in for a USB adapter's port: closing the master is pulling
// the adapter out, and the port's node goes with it.
class PseudoPort {
public:
    PseudoPort()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[64] = {};
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0
            && ::ptsname_r(master_, name, sizeof name) == 0) {
            path = name;
        }
    }
    ~PseudoPort() { unplug(); }
    PseudoPort(const PseudoPort&) = delete;
    PseudoPort& operator=(const PseudoPort&) = delete;

    void unplug()
    {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

    std::string path;  // empty when no pseudo-terminal could be made

private:
    int master_ = -1;
};

// ---- devices the line refuses whoever asks ---------------------------------------------------

struct RefusedDevice {
    const char* name;
    std::string (*path)();  // made when the case runs
    LineSettings settings;
    Fault kind;
    const char* says;
};

void PrintTo(const RefusedDevice& device, std::ostream* out)
{
    *out << device.name;
}

class RefusedDeviceTest : public ::testing::TestWithParam<RefusedDevice> {};

TEST_P(RefusedDeviceTest, FailsWithAOneLineMessageNamingThePath)
{
    const RefusedDevice& device = GetParam();
    const std::string path = device.path();
    ASSERT_FALSE(path.empty());
    SerialLine line;
    std::string error;
    EXPECT_FALSE(line.open_device(path, device.settings, error));
    EXPECT_EQ(line.state(), SerialLine::State::Failed);
    EXPECT_EQ(line.fault_kind(), device.kind) << error;
    EXPECT_EQ(error, line.fault());
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(device.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(line.describe(), error);
    line.send("ALT 01234\r", 10);
    EXPECT_EQ(line.sent() + line.dropped(), 0u);

    line.close();
    EXPECT_EQ(line.fault_kind(), Fault::None);
    EXPECT_EQ(line.fault(), "");
}

std::string plain_file()
{
    const std::string path = ::testing::TempDir() + "serial_line_plain_file";
    std::ofstream(path) << "not a port\n";
    return path;
}

// An adapter pulled out before the line opens: its node is gone.
std::string unplugged_port()
{
    const PseudoPort port;
    return port.path;
}

INSTANTIATE_TEST_SUITE_P(
    SerialLine, RefusedDeviceTest,
    ::testing::Values(
        RefusedDevice{"Missing", [] { return std::string("/dev/ttyZR50missing"); }, {}, Fault::Missing,
                      "No such file or directory"},
        RefusedDevice{"BelowAFile", [] { return std::string("/dev/null/ttyS0"); }, {}, Fault::Missing,
                      "Not a directory"},
        RefusedDevice{"UnpluggedBeforeOpening", unplugged_port, {}, Fault::Missing, "No such file or directory"},
        RefusedDevice{"DevNull", [] { return std::string("/dev/null"); }, {}, Fault::NotATerminal,
                      "is not a serial port"},
        RefusedDevice{"RegularFile", plain_file, {}, Fault::NotATerminal, "is not a serial port"},
        RefusedDevice{"Directory", [] { return std::string("/tmp"); }, {}, Fault::NotATerminal,
                      "is not a serial port"},
        RefusedDevice{"UnknownBaud", [] { return std::string("/dev/ptmx"); }, {1000, 8, 'N', 1},
                      Fault::BadSettings, "baud rate 1000"},
        RefusedDevice{"SixDataBits", [] { return std::string("/dev/ptmx"); }, {9600, 6, 'N', 1},
                      Fault::BadSettings, "data bits must be 7 or 8"}),
    [](const ::testing::TestParamInfo<RefusedDevice>& info) { return std::string(info.param.name); });

// ---- ports an ordinary user is refused ------------------------------------------------------

// Root opens any port, claimed or not: while it lives, the calling thread (the only one that
// opens here) works without root's overrides, as an ordinary user always does. Capabilities are
// per thread and stay permitted, so they come back at the end. Does nothing for a user.
class WithoutRootOverrides {
public:
    WithoutRootOverrides()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, saved_, sizeof lowered);
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_SYS_ADMIN}) {
            lowered[capability / 32].effective &= ~(1U << (capability % 32));
        }
        active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutRootOverrides()
    {
        if (active_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    WithoutRootOverrides(const WithoutRootOverrides&) = delete;
    WithoutRootOverrides& operator=(const WithoutRootOverrides&) = delete;

    bool active() const { return active_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool active_ = false;
};

struct UserRefusal {
    const char* name;
    // Makes the port refuse; `holder` may take it first.
    bool (*refuse)(const std::string& port, SerialLine& holder);
    Fault kind;
    const char* hint;
};

void PrintTo(const UserRefusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class UserRefusalTest : public ::testing::TestWithParam<UserRefusal> {};

TEST_P(UserRefusalTest, FailsWithTheKindAndAHint)
{
    const UserRefusal& c = GetParam();
    const PseudoPort port;
    ASSERT_FALSE(port.path.empty());
    SerialLine holder;
    ASSERT_TRUE(c.refuse(port.path, holder)) << holder.fault();

    const WithoutRootOverrides user;
    ASSERT_TRUE(user.active());
    SerialLine line;
    std::string error;
    EXPECT_FALSE(line.open_device(port.path, LineSettings{}, error));
    EXPECT_EQ(line.fault_kind(), c.kind) << error;
    EXPECT_TRUE(error.starts_with("cannot open " + port.path + ": ")) << error;
    EXPECT_TRUE(error.ends_with(c.hint)) << error;
    if (holder.state() == SerialLine::State::Open) {
        EXPECT_EQ(holder.fault_kind(), Fault::None);  // the one that has it keeps it
    }
}

INSTANTIATE_TEST_SUITE_P(
    SerialLine, UserRefusalTest,
    ::testing::Values(
        // Each line claims its port for itself (TIOCEXCL).
        UserRefusal{"ClaimedByAnotherProgram",
                    [](const std::string& port, SerialLine& holder) {
                        std::string error;
                        return holder.open_device(port, LineSettings{}, error);
                    },
                    Fault::Busy, " (another program is using it)"},
        UserRefusal{"NoPermission",
                    [](const std::string& port, SerialLine&) { return ::chmod(port.c_str(), 0) == 0; },
                    Fault::NoPermission, " (is the user in the dialout group?)"}),
    [](const ::testing::TestParamInfo<UserRefusal>& info) { return std::string(info.param.name); });

// ---- the opener both programs use for --serial ----------------------------------------------

struct Destination {
    const char* name;
    std::string (*destination)(const PseudoPort& port);
    LineSettings settings;
    Fault kind;  // None: it opens
};

void PrintTo(const Destination& destination, std::ostream* out)
{
    *out << destination.name;
}

class SerialDestinationTest : public ::testing::TestWithParam<Destination> {};

TEST_P(SerialDestinationTest, OpensAndNamesOnlyANewPseudoTerminal)
{
    const Destination& c = GetParam();
    const PseudoPort port;
    ASSERT_FALSE(port.path.empty());
    const std::string destination = c.destination(port);
    SerialLine line;
    std::ostringstream announce;
    std::string error = "untouched";
    const bool opened = open_serial_destination(line, destination, c.settings, announce, error);

    EXPECT_EQ(opened, c.kind == Fault::None) << error;
    EXPECT_EQ(line.fault_kind(), c.kind) << error;
    EXPECT_EQ(line.is_pty(), destination == PTY_DESTINATION);
    if (opened) {
        EXPECT_EQ(line.state(), SerialLine::State::Open);
        EXPECT_EQ(error, "untouched");
    } else {
        EXPECT_EQ(error, line.fault());
    }
    if (opened && line.is_pty()) {
        EXPECT_TRUE(line.device_path().starts_with("/dev/pts/")) << line.device_path();
        EXPECT_EQ(announce.str(), "serial line: " + line.device_path() + "\n");
    } else {
        EXPECT_EQ(announce.str(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    SerialLine, SerialDestinationTest,
    ::testing::Values(
        Destination{"Pty", [](const PseudoPort&) { return std::string(PTY_DESTINATION); }, {}, Fault::None},
        Destination{"PtyWithBadSettings", [](const PseudoPort&) { return std::string(PTY_DESTINATION); },
                    {9601, 8, 'N', 1}, Fault::BadSettings},
        Destination{"Device", [](const PseudoPort& port) { return port.path; }, {4800, 7, 'E', 1}, Fault::None},
        Destination{"MissingDevice", [](const PseudoPort&) { return std::string("/dev/ttyZR50missing"); }, {},
                    Fault::Missing}),
    [](const ::testing::TestParamInfo<Destination>& info) { return std::string(info.param.name); });

}  // namespace
