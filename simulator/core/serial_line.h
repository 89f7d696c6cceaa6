// The instrument's serial output on a real port (a USB serial adapter) or on a pseudo-terminal that
// receiver software reads. One sentence per firmware cycle, handed over without ever blocking the
// cycle: a sentence the line cannot take whole right now is dropped and counted, never queued and
// never cut. Memory stays flat whatever the receiver does. Not thread-safe: one thread sends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "serial/sentences.h"

struct LineSettings {
    int baud = 9600;
    int data_bits = 8;
    char parity = 'N';  // 'N', 'E' or 'O'
    int stop_bits = 1;
};

// "9600,8N1", "1200,7E1": a standard baud rate from 1200 to 115200, 7 or 8 data bits, parity
// N, E or O (either case), 1 or 2 stop bits. False with a one-line reason in `error` otherwise.
bool parse_line_settings(std::string_view text, LineSettings& settings, std::string& error);
std::string format_line_settings(const LineSettings& settings);

class SerialLine {
public:
    enum class State { Off, Open, Failed };

    // Longest sentence that can be sent: the firmware's buffer less its NUL. Longer ones are
    // dropped, since a partial write of them could not be finished whole.
    static constexpr std::size_t MAX_SENTENCE = SERIAL_LINE_SIZE - 1;

    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // A serial port such as /dev/ttyUSB0, raw, with the given settings and claimed for exclusive
    // use. Closes what was open first; resets the counters. False with the reason in `error`
    // (also kept in fault(), state Failed).
    bool open_device(const std::string& path, const LineSettings& settings, std::string& error);
    // A new pseudo-terminal; device_path() names the side a receiver opens (/dev/pts/N).
    bool open_pty(const LineSettings& settings, std::string& error);
    // Discards what has not gone out yet, so closing never waits for a slow line.
    void close();

    // Never blocks. Sends the whole sentence or drops it (counted in dropped()). Does nothing
    // unless the line is open. A write error (adapter unplugged) makes the state Failed.
    void send(const char* bytes, std::size_t length);

    State state() const { return state_; }
    const std::string& device_path() const { return path_; }
    const LineSettings& settings() const { return settings_; }
    bool is_pty() const { return pty_; }
    // The last error, naming the device: "cannot open /dev/ttyUSB9: No such file or directory".
    const std::string& fault() const { return fault_; }
    // Sentences handed to the line, and sentences skipped, since the last open. A sentence the
    // kernel took in part counts as sent: its tail goes out before anything else.
    uint64_t sent() const { return sent_; }
    uint64_t dropped() const { return dropped_; }
    // For a caption: "off", "/dev/pts/3 9600,8N1", or the fault.
    std::string describe() const;

private:
    bool configure(int fd, std::string& error);
    bool flush_remainder();
    bool output_queue_full(std::size_t length);
    void fail(const char* what, int error_number);
    void release();

    int fd_ = -1;
    int pty_slave_fd_ = -1;  // held open while a pty is in use, see open_pty
    bool pty_ = false;
    State state_ = State::Off;
    std::string path_;
    std::string fault_;
    LineSettings settings_;
    uint64_t sent_ = 0;
    uint64_t dropped_ = 0;
    // The unwritten tail of a sentence the kernel took only in part; finished before anything new.
    std::array<char, MAX_SENTENCE> remainder_{};
    std::size_t remainder_start_ = 0;
    std::size_t remainder_end_ = 0;
};
