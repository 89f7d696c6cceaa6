// zr50-run's panel: what the firmware hands the window, turned into standard output (the serial
// lines) and kept for `dump`, `expect` and `wait` (the boxes, the lamp, the newest sentence).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/instrument/panel.h"
#include "core/script/script_verdicts.h"
#include "core/script/state_fields.h"

class InputSources;
class SerialLine;

namespace zr50run {

class RunnerPanel final : public Panel {
public:
    RunnerPanel(std::ostream& out, std::ostream& err, SerialLine* line) : out_(out), err_(err), line_(line) {}

    void append_serial_line(const char* sentence) override;
    bool calibrate_checked() const override { return calibrate; }
    bool keyfast_checked() const override { return keyfast; }
    void set_lamp(LampColour colour) override { lamp = colour; }
    void set_lcd_visible(bool) override {}
    // `frame` prints lcd_frame itself: commands run only at event points or while the instrument
    // is off, and there lcd_frame is exactly what was presented last.
    void present_lcd(const LcdFrame&) override {}

    bool serial_on = true;
    bool calibrate = false;
    bool keyfast = false;
    LampColour lamp = LampColour::Red;  // the lamp's colour when the window opens
    // Each serial line goes out at once (a program reading the output live sees it when it
    // happens), not when the output's buffer fills. Costs a write per cycle, so only when paced
    // or running forever.
    bool flush_each_sentence = false;

    // Sentences sent since program start, and the newest of them as the receiver got it.
    SentenceWatch sentences;

    // The sources `dump` reports on (not owned): the replay and the feed, through their owner.
    const InputSources* sources = nullptr;
    // What the fields of `dump`, `expect` and `wait` read beside the firmware's state.
    StateView view() const { return {lamp, sources}; }

private:
    void send(const char* sentence, std::size_t length);

    std::ostream& out_;
    std::ostream& err_;
    SerialLine* line_;
    std::string text_;  // reused, so a cycle allocates nothing
};

}  // namespace zr50run
