// Recording the LCD as an animated GIF on the instrument's own clock. The host hands over the
// frame at every event point; a frame unchanged since the last one only lengthens the picture
// shown (a 912-byte comparison), so a still screen costs one GIF picture however long it stays.
// No wall clock is read anywhere: the same event points give the same file at any pace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/instrument/event_pacer.h"
#include "core/pictures/lcd_gif.h"
#include "display/lcd.h"

// One event point of the instrument's clock, in milliseconds.
constexpr int64_t LCD_RECORDING_EVENT_POINT_MS = EVENT_POINT_MS;

// Records from start to finish, writing each picture as soon as its time is known: memory stays
// flat however long the recording runs.
class LcdRecorder {
public:
    // Starts a recording into `path` at the current event point, whose frame is `current`. The
    // file is created at once, so a path that cannot be written is an error here and not at the
    // end. False, with the reason in `error`, and not recording. A recording still running is
    // finished first; a host that wants to hear of its errors calls finish() itself.
    bool start(const std::string& path, const LcdFrame& current, std::string& error);
    // The same into a string (tests, benchmarks); `out` must outlive the recording.
    bool start_in_memory(std::string& out, const LcdFrame& current, std::string& error);

    // The frame at the next event point. Each event point, the starting one included, is shown
    // for 50 ms. Does nothing while not recording.
    void frame(const LcdFrame& frame);

    // Writes the last picture and the trailer and closes the file. False, with the reason, if
    // any write of the recording failed. Not recording afterwards either way.
    bool finish(std::string& error);

    bool recording() const { return writer_.is_open(); }
    // Event points recorded since start: the recording's length in 50 ms steps.
    int64_t event_points() const { return event_points_; }
    // GIF pictures written so far (the last one waits in memory until its time is known).
    int64_t pictures() const { return writer_.pictures(); }

private:
    void begin(const LcdFrame& current);

    LcdGifWriter writer_;
    LcdFrame shown_{};       // the frame of the latest event point, not yet written
    int64_t shown_for_ = 0;  // event points it has been shown; 0 before the first frame
    int64_t event_points_ = 0;
};

// Keeps only the last stretch of event points (10 s by default) in a fixed ring of frames, each
// with the event points it stayed, and writes them as a GIF on demand: a failed script's last
// seconds beside its frame pictures. Memory is bounded by the stretch, allocated once.
class LcdTailRecorder {
public:
    static constexpr int64_t DEFAULT_EVENT_POINTS = 10 * 1000 / LCD_RECORDING_EVENT_POINT_MS;  // 10 s

    explicit LcdTailRecorder(int64_t event_points = DEFAULT_EVENT_POINTS);

    // The frame at one event point; the oldest event point beyond the stretch is let go.
    void frame(const LcdFrame& frame);
    // Forgets everything kept.
    void clear();

    // Writes what is kept, oldest first, as a GIF. False, with the reason in `error`, on failure.
    // Nothing kept is the error "nothing recorded", and no file is made.
    bool write(const std::string& path, std::string& error) const;
    bool write_to_memory(std::string& out, std::string& error) const;

    // Event points kept (at most the stretch) and the distinct frames holding them.
    int64_t event_points() const { return kept_; }
    std::size_t frames() const { return count_; }
    std::size_t capacity() const { return ring_.size(); }

private:
    struct Held {
        LcdFrame frame;
        int64_t event_points;
    };

    bool write_into(LcdGifWriter& writer, std::string& error) const;
    Held& at(std::size_t n) { return ring_[(first_ + n) % ring_.size()]; }
    const Held& at(std::size_t n) const { return ring_[(first_ + n) % ring_.size()]; }

    std::vector<Held> ring_;  // one slot an event point of the stretch: enough when every frame differs
    std::size_t first_ = 0;   // oldest kept
    std::size_t count_ = 0;
    int64_t limit_;
    int64_t kept_ = 0;
};
