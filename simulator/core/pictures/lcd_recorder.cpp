#include "lcd_recorder.h"

#include <algorithm>
#include <cstring>

bool LcdRecorder::start(const std::string& path, const LcdFrame& current, std::string& error)
{
    std::string ignored;
    finish(ignored);
    if (!writer_.open_file(path, error)) {
        return false;
    }
    begin(current);
    return true;
}

bool LcdRecorder::start_in_memory(std::string& out, const LcdFrame& current, std::string& error)
{
    std::string ignored;
    finish(ignored);
    if (!writer_.open_memory(out, error)) {
        return false;
    }
    begin(current);
    return true;
}

void LcdRecorder::begin(const LcdFrame& current)
{
    shown_ = current;
    shown_for_ = 1;
    event_points_ = 1;
}

void LcdRecorder::frame(const LcdFrame& frame)
{
    if (!writer_.is_open()) {
        return;
    }
    ++event_points_;
    if (std::memcmp(frame.bytes, shown_.bytes, sizeof frame.bytes) == 0) {
        ++shown_for_;
        return;
    }
    // The shown frame's time is known now: it becomes a picture. A failed write is kept by the
    // writer and reported by finish().
    writer_.add(shown_, shown_for_);
    shown_ = frame;
    shown_for_ = 1;
}

bool LcdRecorder::finish(std::string& error)
{
    if (!writer_.is_open()) {
        return true;
    }
    writer_.add(shown_, shown_for_);
    shown_for_ = 0;
    return writer_.close(error);
}

LcdTailRecorder::LcdTailRecorder(int64_t event_points)
    : ring_(static_cast<std::size_t>(std::max<int64_t>(event_points, 1))), limit_(std::max<int64_t>(event_points, 1))
{
}

void LcdTailRecorder::frame(const LcdFrame& frame)
{
    if (count_ > 0 && std::memcmp(frame.bytes, at(count_ - 1).frame.bytes, sizeof frame.bytes) == 0) {
        ++at(count_ - 1).event_points;
    } else {
        // Every held frame stays at least one event point, so a ring of `limit_` slots never fills
        // before the oldest event point is let go below.
        if (count_ == ring_.size()) {
            kept_ -= at(0).event_points;
            first_ = (first_ + 1) % ring_.size();
            --count_;
        }
        Held& held = at(count_);
        held.frame = frame;
        held.event_points = 1;
        ++count_;
    }
    ++kept_;
    if (kept_ > limit_) {
        --kept_;
        if (--at(0).event_points == 0) {
            first_ = (first_ + 1) % ring_.size();
            --count_;
        }
    }
}

void LcdTailRecorder::clear()
{
    first_ = 0;
    count_ = 0;
    kept_ = 0;
}

bool LcdTailRecorder::write(const std::string& path, std::string& error) const
{
    if (count_ == 0) {
        error = "nothing recorded";
        return false;
    }
    LcdGifWriter writer;
    return writer.open_file(path, error) && write_into(writer, error);
}

bool LcdTailRecorder::write_to_memory(std::string& out, std::string& error) const
{
    LcdGifWriter writer;
    return writer.open_memory(out, error) && write_into(writer, error);
}

bool LcdTailRecorder::write_into(LcdGifWriter& writer, std::string& error) const
{
    for (std::size_t n = 0; n < count_; ++n) {
        writer.add(at(n).frame, at(n).event_points);
    }
    return writer.close(error);
}
