// The serial line hands the instrument's sentences to a real pseudo-terminal, read here as a
// receiver program would read it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/instrument/serial_line.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "serial/sentences.h"
#include "support/frame_check.h"
#include "support/pty_reader.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto DEADLINE = 5s;

template <typename Condition>
bool eventually(Condition condition)
{
    const auto deadline = Clock::now() + DEADLINE;
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        ::usleep(1000);
    }
    return true;
}

long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return -1;
}

std::string visible(const std::string& bytes)
{
    std::string text;
    for (const char c : bytes) {
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\x02') {
            text += "\\x02";
        } else if (c == '\x03') {
            text += "\\x03";
        } else {
            text += c;
        }
    }
    return text;
}

class SerialLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        settings.qnh = QNH_STANDARD;
        std::string error;
        ASSERT_TRUE(line.open_pty(LineSettings{}, error)) << error;
    }

    // The sentence the firmware builds for one format and pressure altitude.
    static std::string sentence(uint8_t protocol, int32_t pressure_altitude)
    {
        settings.serial_protocol = protocol;
        measurements.pressure_altitude = pressure_altitude;
        measurements.altitude_ft = pressure_altitude - 20;
        measurements.vsi_fpm = -350;
        serial_build_sentence();
        return serial_line;
    }

    void send(const std::string& text) { line.send(text.data(), text.size()); }

    SerialLine line;
};

TEST_F(SerialLineTest, EveryFormatReachesTheReaderByteForByte)
{
    PtyReader receiver(line.device_path());
    ASSERT_TRUE(receiver.is_open()) << line.device_path();
    uint64_t count = 0;
    for (const int32_t altitude : {1234, -55, 50860}) {
        for (uint8_t protocol = 0; protocol < SERIAL_PROTOCOL_COUNT; ++protocol) {
            const std::string expected = sentence(protocol, altitude);
            send(expected);
            ++count;
            EXPECT_EQ(visible(receiver.take(expected.size())), visible(expected))
                << "format " << int{protocol} << " at " << altitude;
        }
    }
    EXPECT_EQ(line.sent(), count);
    EXPECT_EQ(line.dropped(), 0u);
    EXPECT_EQ(line.state(), SerialLine::State::Open);
}

// The line is raw before the reader sets anything: a cooked terminal would turn CR into a line
// feed and echo the sentence back into the line.
TEST_F(SerialLineTest, ReaderThatSetsNothingStillGetsCrStxAndEtxUntouched)
{
    PtyReader receiver(line.device_path(), PtyReader::Mode::AsIs);
    ASSERT_TRUE(receiver.is_open());
    const std::string expected = sentence(SERIAL_GARMIN_AT, 1234) + sentence(SERIAL_MICROAIR, 1234);
    send(sentence(SERIAL_GARMIN_AT, 1234));
    send(sentence(SERIAL_MICROAIR, 1234));
    EXPECT_EQ(visible(receiver.take(expected.size())), visible(expected));
}

// Splits what a reader got into the known sentences; fails at the first byte that starts none.
::testing::AssertionResult whole_sentences(const std::string& got, const std::vector<std::string>& known,
                                           uint64_t& count)
{
    count = 0;
    std::size_t at = 0;
    while (at < got.size()) {
        bool matched = false;
        for (const std::string& s : known) {
            if (got.compare(at, s.size(), s) == 0) {
                at += s.size();
                ++count;
                matched = true;
                break;
            }
        }
        if (!matched) {
            return ::testing::AssertionFailure()
                   << "torn sentence at byte " << at << ": " << visible(got.substr(at, 40));
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SerialLineTest, StalledReaderCostsDropsNotMemoryAndNeverATornSentence)
{
    PtyReader receiver(line.device_path());
    ASSERT_TRUE(receiver.is_open());
    // Three lengths (17, 9, 30 bytes) so a cut or a splice shows.
    const std::vector<std::string> known = {sentence(SERIAL_GARMIN_AT, 1234), sentence(SERIAL_MICROAIR, -55),
                                            sentence(SERIAL_QND, 2500)};
    constexpr int SENDS = 20000;
    for (int i = 0; i < SENDS; ++i) {
        send(known[i % 3]);
    }
    EXPECT_EQ(line.state(), SerialLine::State::Open) << line.fault();
    EXPECT_GT(line.dropped(), 0u);
    EXPECT_LT(line.sent(), uint64_t{SENDS} / 2);  // the rest was skipped, not kept back

    // Sending on and on into a full line takes no memory: 100000 queued sentences would be 1.9 MB.
    const long before = resident_kib();
    for (int i = 0; i < 100000; ++i) {
        send(known[i % 3]);
    }
    EXPECT_LT(resident_kib() - before, 512);
    EXPECT_EQ(line.sent() + line.dropped(), 120000u);

    // The reader wakes up and reads while the instrument goes on sending a marker: what waited,
    // the tail of a partly written sentence, then markers, all whole, and nothing handed over lost.
    const std::string marker = sentence(SERIAL_NSTAR, 7777);
    const std::vector<std::string> readable = {known[0], known[1], known[2], marker};
    std::string got;
    uint64_t whole = 0;
    const auto deadline = Clock::now() + DEADLINE;
    do {
        send(marker);
        got += receiver.take_available();
    } while (!(got.ends_with(marker) && whole_sentences(got, readable, whole) && whole == line.sent())
             && Clock::now() < deadline);
    EXPECT_TRUE(whole_sentences(got, readable, whole));
    EXPECT_EQ(whole, line.sent());
    EXPECT_GT(got.size(), 4096u);  // the reader did find a backlog
}

TEST_F(SerialLineTest, ReaderThatClosesAndReopensKeepsReceiving)
{
    const std::string first = sentence(SERIAL_GARMIN_AT, 100);
    const std::string between = sentence(SERIAL_GARMIN_AT, 200);
    const std::string last = sentence(SERIAL_GARMIN_AT, 300);
    {
        PtyReader receiver(line.device_path());
        send(first);
        EXPECT_EQ(visible(receiver.take(first.size())), visible(first));
    }
    send(between);  // nobody reads: it waits for the next reader
    PtyReader again(line.device_path());
    ASSERT_TRUE(again.is_open());
    send(last);
    EXPECT_EQ(visible(again.take(between.size() + last.size())), visible(between + last));
    EXPECT_EQ(line.state(), SerialLine::State::Open) << line.fault();
    EXPECT_EQ(line.sent(), 3u);
}

TEST_F(SerialLineTest, ClosingReleasesThePseudoTerminal)
{
    const std::string path = line.device_path();
    PtyReader receiver(path);
    ASSERT_TRUE(receiver.is_open());
    line.close();
    EXPECT_EQ(line.state(), SerialLine::State::Off);
    EXPECT_EQ(line.describe(), "off");
    // The reader sees the hangup and the device is gone.
    pollfd wait{receiver.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 1000), 1);
    EXPECT_TRUE(wait.revents & POLLHUP);
    struct stat status {};
    EXPECT_TRUE(eventually([&] { return ::stat(path.c_str(), &status) != 0; })) << path << " still exists";

    send(sentence(SERIAL_GARMIN_AT, 100));  // closed: nothing happens, nothing counted
    EXPECT_EQ(line.sent(), 0u);
    EXPECT_EQ(line.dropped(), 0u);
}

TEST_F(SerialLineTest, SentenceLongerThanTheLineCanFinishIsDroppedWhole)
{
    PtyReader receiver(line.device_path());
    const std::string too_long(SerialLine::MAX_SENTENCE + 1, 'A');
    const std::string next = sentence(SERIAL_MAGELLAN, 1234);
    send(too_long);
    send(next);
    EXPECT_EQ(visible(receiver.take(next.size())), visible(next));
    EXPECT_EQ(line.dropped(), 1u);
    EXPECT_EQ(line.sent(), 1u);
}

TEST_F(SerialLineTest, DescribesTheDestinationForACaption)
{
    EXPECT_EQ(line.describe(), line.device_path() + " 9600,8N1");
    EXPECT_TRUE(line.device_path().starts_with("/dev/pts/")) << line.device_path();
    EXPECT_TRUE(line.is_pty());
}

// A pseudo-terminal's slave, opened as a device, stands in for a USB adapter: closing its master
// hangs it up exactly as unplugging the adapter does.
TEST_F(SerialLineTest, UnpluggedPortFailsWithAMessageAndReopeningWorks)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string port = ::ptsname(master);

    SerialLine adapter;
    std::string error;
    ASSERT_TRUE(adapter.open_device(port, LineSettings{4800, 7, 'E', 1}, error)) << error;
    EXPECT_EQ(adapter.describe(), port + " 4800,7E1");
    const std::string expected = sentence(SERIAL_QND, 1234);
    adapter.send(expected.data(), expected.size());
    EXPECT_EQ(visible(PtyReader(master, false).take(expected.size())), visible(expected));

    ::close(master);
    adapter.send(expected.data(), expected.size());
    EXPECT_EQ(adapter.state(), SerialLine::State::Failed);
    EXPECT_EQ(adapter.fault_kind(), SerialLine::Fault::Unplugged);
    EXPECT_NE(adapter.fault().find(port), std::string::npos) << adapter.fault();
    EXPECT_NE(adapter.fault().find("Input/output error (device unplugged?)"), std::string::npos) << adapter.fault();
    EXPECT_EQ(adapter.describe(), adapter.fault());
    adapter.send(expected.data(), expected.size());  // stays quiet
    EXPECT_EQ(adapter.sent(), 1u);

    ASSERT_TRUE(adapter.open_pty(LineSettings{}, error)) << error;
    EXPECT_EQ(adapter.state(), SerialLine::State::Open);
    EXPECT_TRUE(adapter.fault().empty());
    EXPECT_EQ(adapter.fault_kind(), SerialLine::Fault::None);
}

struct SettingsText {
    const char* name;
    const char* text;
    LineSettings settings;  // what a valid text gives
    const char* canonical;  // how it is written back; for an invalid text, part of the reason
};

void PrintTo(const SettingsText& text, std::ostream* out)
{
    *out << text.name;
}

class ValidLineSettingsTest : public ::testing::TestWithParam<SettingsText> {};

TEST_P(ValidLineSettingsTest, ParsesAndWritesBack)
{
    const SettingsText& c = GetParam();
    LineSettings parsed{1, 1, '?', 1};
    std::string error;
    ASSERT_TRUE(parse_line_settings(c.text, parsed, error)) << error;
    EXPECT_EQ(parsed.baud, c.settings.baud);
    EXPECT_EQ(parsed.data_bits, c.settings.data_bits);
    EXPECT_EQ(parsed.parity, c.settings.parity);
    EXPECT_EQ(parsed.stop_bits, c.settings.stop_bits);
    EXPECT_EQ(format_line_settings(parsed), c.canonical);
}

INSTANTIATE_TEST_SUITE_P(
    LineSettings, ValidLineSettingsTest,
    ::testing::Values(SettingsText{"Default", "9600,8N1", {9600, 8, 'N', 1}, "9600,8N1"},
                      SettingsText{"SlowSevenEven", "1200,7E1", {1200, 7, 'E', 1}, "1200,7E1"},
                      SettingsText{"FastestOddTwoStops", "115200,8O2", {115200, 8, 'O', 2}, "115200,8O2"},
                      SettingsText{"LowerCaseParity", "4800,7n2", {4800, 7, 'N', 2}, "4800,7N2"},
                      SettingsText{"Rate2400", "2400,8e1", {2400, 8, 'E', 1}, "2400,8E1"},
                      SettingsText{"Rate19200", "19200,8N1", {19200, 8, 'N', 1}, "19200,8N1"},
                      SettingsText{"Rate38400", "38400,7O1", {38400, 7, 'O', 1}, "38400,7O1"},
                      SettingsText{"Rate57600", "57600,8N2", {57600, 8, 'N', 2}, "57600,8N2"}),
    [](const ::testing::TestParamInfo<SettingsText>& info) { return std::string(info.param.name); });

class InvalidLineSettingsTest : public ::testing::TestWithParam<SettingsText> {};

TEST_P(InvalidLineSettingsTest, IsRefusedWithAReasonAndLeavesTheSettingsAlone)
{
    const SettingsText& c = GetParam();
    LineSettings parsed{4800, 7, 'E', 2};
    std::string error;
    EXPECT_FALSE(parse_line_settings(c.text, parsed, error));
    EXPECT_NE(error.find(c.canonical), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(format_line_settings(parsed), "4800,7E2");
}

INSTANTIATE_TEST_SUITE_P(
    LineSettings, InvalidLineSettingsTest,
    ::testing::Values(SettingsText{"Empty", "", {}, "9600,8N1"},
                      SettingsText{"BaudOnly", "9600", {}, "9600,8N1"},
                      SettingsText{"NoBaud", ",8N1", {}, "baud rate must be"},
                      SettingsText{"LetterInBaud", "96O0,8N1", {}, "baud rate must be"},
                      SettingsText{"LeadingBlank", " 9600,8N1", {}, "baud rate must be"},
                      SettingsText{"HugeBaud", "99999999999,8N1", {}, "baud rate must be"},
                      SettingsText{"NonStandardBaud", "9601,8N1", {}, "9601 is not one of"},
                      SettingsText{"TooSlow", "300,8N1", {}, "300 is not one of"},
                      SettingsText{"TooFast", "230400,8N1", {}, "230400 is not one of"},
                      SettingsText{"NegativeBaud", "-9600,8N1", {}, "-9600 is not one of"},
                      SettingsText{"FramingTooShort", "9600,8N", {}, "such as 8N1"},
                      SettingsText{"FramingTooLong", "9600,8N1x", {}, "such as 8N1"},
                      SettingsText{"SixDataBits", "9600,6N1", {}, "data bits must be 7 or 8"},
                      SettingsText{"NineDataBits", "9600,9N1", {}, "data bits must be 7 or 8"},
                      SettingsText{"LetterForDataBits", "9600,xN1", {}, "data bits must be 7 or 8"},
                      SettingsText{"MarkParity", "9600,8M1", {}, "parity must be N, E or O"},
                      SettingsText{"NoStopBits", "9600,8N0", {}, "stop bits must be 1 or 2"},
                      SettingsText{"ThreeStopBits", "9600,8N3", {}, "stop bits must be 1 or 2"}),
    [](const ::testing::TestParamInfo<SettingsText>& info) { return std::string(info.param.name); });

struct SlaveSettings {
    const char* name;
    LineSettings settings;
    speed_t speed;
};

void PrintTo(const SlaveSettings& settings, std::ostream* out)
{
    *out << settings.name;
}

class PtyTermiosTest : public ::testing::TestWithParam<SlaveSettings> {};

// A pty has no line: the kernel keeps the speed, stop bits and parity sense it is given but
// always reports 8 data bits without parity, so those two cannot be seen here.
TEST_P(PtyTermiosTest, SlaveIsRawWithTheChosenSettings)
{
    const SlaveSettings& c = GetParam();
    SerialLine line;
    std::string error;
    ASSERT_TRUE(line.open_pty(c.settings, error)) << error;
    EXPECT_EQ(line.describe(), line.device_path() + ' ' + format_line_settings(c.settings));
    PtyReader receiver(line.device_path(), PtyReader::Mode::AsIs);
    ASSERT_TRUE(receiver.is_open());
    termios options {};
    ASSERT_EQ(::tcgetattr(receiver.fd(), &options), 0);
    EXPECT_EQ(::cfgetospeed(&options), c.speed);
    EXPECT_EQ(::cfgetispeed(&options), c.speed);
    EXPECT_EQ((options.c_cflag & CSTOPB) != 0, c.settings.stop_bits == 2);
    EXPECT_EQ((options.c_cflag & PARODD) != 0, c.settings.parity == 'O');
    EXPECT_EQ(options.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    EXPECT_EQ(options.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(options.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(options.c_oflag & OPOST, 0u);
    EXPECT_EQ(options.c_cc[VMIN], 1);  // a blocking read waits instead of returning 0
}

INSTANTIATE_TEST_SUITE_P(SerialLine, PtyTermiosTest,
                         ::testing::Values(SlaveSettings{"Default", {9600, 8, 'N', 1}, B9600},
                                           SlaveSettings{"Slow7E1", {1200, 7, 'E', 1}, B1200},
                                           SlaveSettings{"Fast8O2", {115200, 8, 'O', 2}, B115200},
                                           SlaveSettings{"Mid7O2", {4800, 7, 'O', 2}, B4800}),
                         [](const ::testing::TestParamInfo<SlaveSettings>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
