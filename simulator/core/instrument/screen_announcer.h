// When a screen reader is told the screen, as a polite announcement: when the reading's first line
// changes (another page, menu or message) or the screen changes after a key, never for the
// altitude ticking by alone, and at most once every 2 s. What it says is the whole reading as it
// stands when it speaks, so a burst of changes is said once, as it ended.
//
// A pure function of the readings and times passed in: the window and its tests step it with
// their own clock.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class ScreenAnnouncer {
public:
    static constexpr std::chrono::milliseconds INTERVAL{2000};

    // A reading of the LCD (core/instrument/lcd_reading.h), whenever the host reads one.
    void reading(std::string_view text);
    // A key was pressed: the next new reading is announced whatever its first line.
    void key() { m_keyPressed = true; }
    // The listener asks for the screen now ("read the screen"): announced at once, the interval
    // notwithstanding.
    void ask() { m_asked = true; }

    // What to announce at `now`, if an announcement is due; it then counts as said.
    std::optional<std::string> due(std::chrono::nanoseconds now);
    // How long after `now` one falls due, while one waits for the interval; nothing otherwise.
    std::optional<std::chrono::nanoseconds> wait(std::chrono::nanoseconds now) const;

    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    std::string m_first;
    bool m_keyPressed = false;
    bool m_wanted = false;
    bool m_asked = false;
    bool m_saidOnce = false;
    std::chrono::nanoseconds m_saidAt{};
};
