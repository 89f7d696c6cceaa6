// "Zero VSI at rest": holds the VSI sensor at its resting count (level flight) and presses the
// instrument's own keys through its menu, as a pilot would, to the ZERO VSI screen, confirms with
// F1 ("ZERO"), and comes back to the flight pages. The firmware captures the zero itself; nothing
// of its state is written here but the key latch and the VSI input, as the panel writes them.
//
// It reads the screen the instrument shows to choose each key, so it starts from any screen
// (a setup menu with a value being edited, a deviation screen, the contrast screen) and finds its
// way even if someone else presses a key in between. Only SELECT, F1 and F2 are pressed: the knob
// would turn ten steps a click with KeyFast checked.
//
// The host calls step() at every event point while it runs (after the instrument has taken its
// inputs for the next cycle); one key every KEY_INTERVAL event points, so each screen stays on
// the LCD as long as a pilot's quick presses would leave it.
#pragma once

#include <cstdint>
#include <string>

#include "ui/keys.h"

class VsiZeroing {
public:
    // 200 ms between presses at 20 event points a second.
    static constexpr uint32_t KEY_INTERVAL = 4;
    // From the farthest screen the way takes 17 keys; more means it has lost its way.
    static constexpr uint32_t MAX_KEYS = 60;

    enum class State : uint8_t { Idle, Running, Done, Failed };

    // Starts from wherever the instrument is. False, with the message in `error`, while the
    // instrument is off: its menu is the only way to the zero.
    bool start(std::string& error);
    // At an event point: the VSI input back at rest, then the next key when one is due. Returns
    // the state after it: Done once the zero is captured and the flight pages show again; Failed
    // (with message()) when the instrument went off or the way was lost.
    State step();
    void cancel() { state_ = State::Idle; }

    State state() const { return state_; }
    bool running() const { return state_ == State::Running; }
    const std::string& message() const { return message_; }
    uint32_t keys_pressed() const { return keys_; }

private:
    // The key that leads on from the screen shown, KEY_NONE when there is none to press now.
    KeyCode next_key() const;
    void fail(std::string message);

    State state_ = State::Idle;
    bool captured_ = false;         // F1 has been handled on the ZERO VSI screen
    bool capture_pressed_ = false;  // F1 is in the latch for the ZERO VSI screen
    uint32_t since_key_ = 0;        // event points since the last key
    uint32_t keys_ = 0;
    std::string message_;
};

// The lead of what the front ends say when a replay, a feed, a ramp or a profile starts while the
// instrument holds no VSI zero: it then reads every count above 0 as a descent.
inline constexpr const char* VSI_NOT_ZEROED = "VSI not zeroed";

// What a front end says when the instrument is off: a script's error line, and the window's and
// the page's message.
std::string vsi_zeroing_off_error();
