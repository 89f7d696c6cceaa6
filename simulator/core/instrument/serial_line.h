// The instrument's serial output on a real port (a USB serial adapter) or on a pseudo-terminal that
// receiver software reads. One sentence per firmware cycle, handed over without ever blocking the
// cycle: a sentence the line cannot take whole right now is dropped and counted, never queued and
// never cut. Memory stays flat whatever the receiver does. Not thread-safe: one thread sends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "serial/sentences.h"

// The baud rates a line takes, slowest first: the settings' check, the termios speed codes and the
// window's dialog all go by this list.
inline constexpr std::array<int, 8> BAUD_RATES{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// The framings a line takes, in the order a front end offers them.
inline constexpr std::array<int, 2> DATA_BITS{7, 8};
inline constexpr std::array<char, 3> PARITIES{'N', 'E', 'O'};
inline constexpr std::array<int, 2> STOP_BITS{1, 2};

// The communication window keeps the newest this many sentences, in the window and on the page;
// older ones go, so a long run does not grow the memory.
inline constexpr int COMM_WINDOW_LINES = 1000;

struct LineSettings {
    int baud = 9600;
    int data_bits = 8;
    char parity = 'N';  // 'N', 'E' or 'O'
    int stop_bits = 1;
};

// "9600,8N1", "1200,7E1": one of BAUD_RATES, 7 or 8 data bits, parity
// N, E or O (either case), 1 or 2 stop bits. False with a one-line reason in `error` otherwise.
bool parse_line_settings(std::string_view text, LineSettings& settings, std::string& error);
// Whether `settings` are all of the lists above; false with a one-line reason in `error`.
bool check_line_settings(const LineSettings& settings, std::string& error);
std::string format_line_settings(const LineSettings& settings);

class SerialLine {
public:
    enum class State { Off, Open, Failed };
    // Why the line failed, as the system's error number tells it. The wording of the system's
    // message follows the user's locale, so whatever decides by the cause goes by this instead.
    enum class Fault {
        None,
        Missing,       // no such device: ENOENT, ENOTDIR; ENODEV or ENXIO when opening
        NoPermission,  // EACCES, EPERM: usually a user outside the dialout group
        Busy,          // EBUSY: another program claimed the port for itself
        NotATerminal,  // a regular file, a directory, /dev/null (ENOTTY)
        BadSettings,   // settings outside the list, or that the port refuses (EINVAL)
        Unplugged,     // EIO; ENODEV or ENXIO once open: the adapter went away
        Other,         // any other error: only the message says what
    };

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
    // The last error for people, one line naming the device and giving the system's message:
    // "cannot open /dev/ttyUSB9: No such file or directory".
    const std::string& fault() const { return fault_; }
    // Its cause; None unless the state is Failed.
    Fault fault_kind() const { return fault_kind_; }
    // Sentences handed to the line, and sentences skipped, since the last open. A sentence the
    // kernel took in part counts as sent: its tail goes out before anything else.
    uint64_t sent() const { return sent_; }
    uint64_t dropped() const { return dropped_; }
    // For a caption: "off", "/dev/pts/3 9600,8N1", or the fault.
    std::string describe() const;

private:
    bool start_device();
    bool start_pty();
    Fault configure(int fd, std::string& reason);
    bool flush_remainder();
    bool output_queue_full(std::size_t length);
    // Releases the line and keeps the fault; always false, for the openers to return.
    bool fail(Fault kind, std::string text);
    void fail_sending(int error_number);
    void release();

    int fd_ = -1;
    int pty_slave_fd_ = -1;  // held open while a pty is in use, see open_pty
    bool pty_ = false;
    State state_ = State::Off;
    std::string path_;
    std::string fault_;
    Fault fault_kind_ = Fault::None;
    LineSettings settings_;
    uint64_t sent_ = 0;
    uint64_t dropped_ = 0;
    // The unwritten tail of a sentence the kernel took only in part; finished before anything new.
    std::array<char, MAX_SENTENCE> remainder_{};
    std::size_t remainder_start_ = 0;
    std::size_t remainder_end_ = 0;
};

// What a --serial option names for a new pseudo-terminal instead of a device.
inline constexpr std::string_view PTY_DESTINATION = "pty";

// Opens what a --serial option names on `line`: a new pseudo-terminal for PTY_DESTINATION, the
// device at that path otherwise. A pseudo-terminal's path goes to `announce` at once, alone on its
// line and flushed, as "serial line: PATH": a script around the program waits for it to find the
// receiver's side. False with the line's fault in `error`, and nothing written.
bool open_serial_destination(SerialLine& line,
                             const std::string& destination,
                             const LineSettings& settings,
                             std::ostream& announce,
                             std::string& error);
