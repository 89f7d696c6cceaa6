// The receiver's side of a pseudo-terminal or a serial device, opened as receiver software opens
// it: raw, so CR, STX and ETX arrive untouched. Reads wait with a deadline, never a sleep. What
// came and was not taken yet stays in received(), so nothing read too early is lost.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class PtyReader {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds DEADLINE{10};

    // Raw sets the line raw, as receivers do; AsIs leaves its settings alone (a test that checks them).
    enum class Mode : uint8_t { Raw, AsIs };

    explicit PtyReader(const std::string& path, Mode mode = Mode::Raw);
    // Reads a descriptor already open (a pseudo-terminal's master); `owned` closes it at the end.
    PtyReader(int fd, bool owned);
    ~PtyReader();
    PtyReader(const PtyReader&) = delete;
    PtyReader& operator=(const PtyReader&) = delete;

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    // Reads on until `enough(received())` holds; false when the deadline passed or the other
    // side hung up first.
    bool read_until(const std::function<bool(const std::string&)>& enough, Clock::duration within = DEADLINE);
    // The first `count` bytes, once they are there (fewer at the deadline); the rest stays.
    std::string take(std::size_t count, Clock::duration within = DEADLINE);
    // Whatever has come, waiting up to `wait` for the first byte.
    std::string take_available(std::chrono::milliseconds wait = std::chrono::milliseconds(50));

    std::string& received() { return received_; }

private:
    // One poll of at most `wait` and one read; false on a hang-up.
    bool read_once(std::chrono::milliseconds wait);

    int fd_ = -1;
    bool owned_ = true;
    std::string received_;
};
