/*
 * Turns changes between readings into a pending flag, which due() consumes and wait() only times.
 */
#include "core/instrument/screen_announcer.h"

namespace {

// The reading's lines are joined by " / ".
std::string_view first_line(std::string_view text)
{
    const std::size_t end = text.find(" / ");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

}  // namespace

void ScreenAnnouncer::reading(std::string_view text)
{
    // A repeated reading leaves m_keyPressed set, so the key still counts at the next change.
    if (text == m_text) {
        return;
    }
    m_text.assign(text);
    const std::string_view first = first_line(text);
    if (first != m_first || m_keyPressed) {
        m_wanted = true;
        m_keyPressed = false;
    }
    m_first.assign(first);
}

std::optional<std::string> ScreenAnnouncer::due(std::chrono::nanoseconds now)
{
    const bool interval_passed = !m_saidOnce || now - m_saidAt >= INTERVAL;
    if (!m_asked && !(m_wanted && interval_passed)) {
        return std::nullopt;
    }
    // Answering a request also clears a waiting change, as both would say the same text.
    m_asked = false;
    m_wanted = false;
    m_saidOnce = true;
    m_saidAt = now;
    return m_text;
}

std::optional<std::chrono::nanoseconds> ScreenAnnouncer::wait(std::chrono::nanoseconds now) const
{
    // Also empty when one is due already, so due() comes first. Last said at 10 s, now 10.5 s: 1.5
    // s.
    if (m_asked || !m_wanted || !m_saidOnce || now - m_saidAt >= INTERVAL) {
        return std::nullopt;
    }
    return m_saidAt + INTERVAL - now;
}
