// The Panel the firmware cycle talks to inside the page's worker: the boxes and the lamp as the
// page set and shows them, the frame last presented, and the sentences waiting for the worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/instrument/panel.h"
#include "display/lcd.h"
#include "serial/sentences.h"

class WebPanel final : public Panel {
public:
    // Sentences waiting for the worker, NUL after each (a sentence is a C string, so it holds
    // none). The worker takes them after every few event points; the bound only keeps a worker
    // that stopped taking them from growing the memory: the oldest go first.
    static constexpr std::size_t MAX_PENDING_SENTENCE_BYTES = 1 << 20;

    void append_serial_line(const char* sentence) override
    {
        pending_.append(sentence, strnlen(sentence, SERIAL_LINE_SIZE));
        pending_.push_back('\0');
        if (pending_.size() > MAX_PENDING_SENTENCE_BYTES) {
            const std::size_t cut = pending_.find('\0', pending_.size() - MAX_PENDING_SENTENCE_BYTES);
            pending_.erase(0, cut + 1);
        }
    }
    bool calibrate_checked() const override { return calibrate; }
    bool keyfast_checked() const override { return keyfast; }
    void set_lamp(LampColour colour) override { lamp = colour; }
    // The worker posts frames only at event points, never in the middle of a cycle, so a
    // half-drawn frame is never seen and hiding the picture would change nothing.
    void set_lcd_visible(bool) override {}
    void present_lcd(const LcdFrame& frame) override
    {
        if (std::memcmp(shown_.bytes, frame.bytes, sizeof shown_.bytes) != 0) {
            shown_ = frame;
            ++frame_version_;
        }
    }

    bool calibrate = false;
    bool keyfast = false;
    LampColour lamp = LampColour::Red;  // the lamp's colour when the window opens

    const LcdFrame& shown() const { return shown_; }
    uint32_t frame_version() const { return frame_version_; }
    std::string& pending() { return pending_; }

private:
    LcdFrame shown_{};
    uint32_t frame_version_ = 0;
    std::string pending_;
};
