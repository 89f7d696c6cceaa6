#include "core/session/journal.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// A string's heap block, when it has one (short strings live inside the object).
std::size_t heap_bytes(const std::string& text)
{
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

}  // namespace

// ---- reading ----

uint64_t Journal::first_point() const
{
    return segments_.empty() ? 0 : segments_.front().first;
}

uint64_t Journal::last_point() const
{
    if (segments_.empty()) {
        return 0;
    }
    const Segment& last = segments_.back();
    return last.first + last.records.size() - 1;
}

const Journal::Segment* Journal::segment_of(uint64_t point) const
{
    if (!contains(point)) {
        return nullptr;
    }
    // The newest segment that starts at or before the point.
    auto after = std::upper_bound(segments_.begin(), segments_.end(), point, [](uint64_t p, const Segment& segment) {
        return p < segment.first;
    });
    return &*(after - 1);
}

const JournalRecord* Journal::record(uint64_t point) const
{
    const Segment* segment = segment_of(point);
    return segment == nullptr ? nullptr : &segment->records[point - segment->first];
}

std::string Journal::sentence(uint64_t point) const
{
    const Segment* segment = segment_of(point);
    if (segment == nullptr) {
        return {};
    }
    const std::size_t index = point - segment->first;
    const std::size_t begin = index == 0 ? 0 : segment->sentence_ends[index - 1];
    return segment->sentences.substr(begin, segment->sentence_ends[index] - begin);
}

std::vector<JournalMark> Journal::marks(uint64_t from, uint64_t to) const
{
    std::vector<JournalMark> found;
    auto it = std::lower_bound(
        marks_.begin(), marks_.end(), from, [](const JournalMark& mark, uint64_t p) { return mark.point < p; });
    for (; it != marks_.end() && it->point <= to; ++it) {
        found.push_back(*it);
    }
    return found;
}

std::optional<JournalMark> Journal::next_mark(uint64_t point) const
{
    auto it = std::upper_bound(
        marks_.begin(), marks_.end(), point, [](uint64_t p, const JournalMark& mark) { return p < mark.point; });
    if (it == marks_.end()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<JournalMark> Journal::previous_mark(uint64_t point) const
{
    auto it = std::lower_bound(
        marks_.begin(), marks_.end(), point, [](const JournalMark& mark, uint64_t p) { return mark.point < p; });
    if (it == marks_.begin()) {
        return std::nullopt;
    }
    return *(it - 1);
}

// ---- recording ----

bool Journal::snapshot_due(uint64_t point) const
{
    if (segments_.empty() || snapshot_wanted_ || point != last_point() + 1) {
        return true;
    }
    return point - segments_.back().first >= SNAPSHOT_EVERY;
}

void Journal::take(uint64_t point,
                   const JournalRecord& record,
                   const std::string* sentence,
                   const SessionSnapshot* snapshot)
{
    if (!segments_.empty() && point != last_point() + 1) {
        // The state jumped: what came before no longer leads here.
        clear();
    }
    if (snapshot != nullptr) {
        Segment segment;
        segment.snapshot = *snapshot;
        segment.first = point;
        segment.records.reserve(SNAPSHOT_EVERY);
        segment.sentence_ends.reserve(SNAPSHOT_EVERY);
        segment.sentences.reserve(SNAPSHOT_EVERY * 48);
        segments_.push_back(std::move(segment));
        snapshot_wanted_ = false;
    } else if (segments_.empty()) {
        return;  // nothing to run it from
    }
    Segment& segment = segments_.back();
    segment.records.push_back(record);
    if (sentence != nullptr) {
        segment.sentences += *sentence;
    }
    segment.sentence_ends.push_back(
        static_cast<uint16_t>(std::min<std::size_t>(segment.sentences.size(), std::numeric_limits<uint16_t>::max())));
    recount(segment);
    trim();
}

void Journal::add_action(JournalAction action)
{
    if (action.kind == JournalAction::Kind::Slider && !actions_.empty()) {
        JournalAction& last = actions_.back();
        // A drag moves a slider many times between two points; only where it stopped counts.
        if (last.kind == JournalAction::Kind::Slider && last.point == action.point && last.slider == action.slider) {
            last.value = action.value;
            return;
        }
    }
    bytes_ += action_bytes(action);
    actions_.push_back(std::move(action));
    trim();
}

void Journal::add_sample(const JournalSample& sample)
{
    bytes_ += sizeof(JournalSample);
    samples_.push_back(sample);
}

void Journal::add_mark(JournalMark mark)
{
    bytes_ += mark_bytes(mark);
    marks_.push_back(std::move(mark));
}

void Journal::drop_after(uint64_t point)
{
    while (!segments_.empty() && segments_.back().first > point) {
        bytes_ -= segments_.back().counted;
        segments_.pop_back();
    }
    if (!segments_.empty() && last_point() > point) {
        Segment& segment = segments_.back();
        const std::size_t keep = point - segment.first + 1;
        segment.records.resize(keep);
        segment.sentence_ends.resize(keep);
        segment.sentences.resize(segment.sentence_ends.back());
        recount(segment);
    }
    while (!actions_.empty() && actions_.back().point >= point) {
        bytes_ -= action_bytes(actions_.back());
        actions_.pop_back();
    }
    while (!samples_.empty() && samples_.back().point > point) {
        bytes_ -= sizeof(JournalSample);
        samples_.pop_back();
    }
    while (!marks_.empty() && marks_.back().point > point) {
        bytes_ -= mark_bytes(marks_.back());
        marks_.pop_back();
    }
}

void Journal::clear()
{
    segments_.clear();
    actions_.clear();
    samples_.clear();
    marks_.clear();
    bytes_ = 0;
    snapshot_wanted_ = false;
}

// ---- the replay ----

const SessionSnapshot* Journal::snapshot_before(uint64_t point) const
{
    const Segment* segment = segment_of(point);
    return segment == nullptr ? nullptr : &segment->snapshot;
}

std::vector<std::string> Journal::sentences_up_to(uint64_t point, std::size_t count) const
{
    std::vector<std::string> lines;
    if (!contains(point)) {
        return lines;
    }
    for (uint64_t p = point; lines.size() < count; --p) {
        std::string line = sentence(p);
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
        if (p == first_point()) {
            break;
        }
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

// ---- the bound ----

void Journal::recount(Segment& segment)
{
    const std::size_t now = sizeof(Segment) + heap_bytes(segment.snapshot.zeroing.message()) +
                            segment.records.capacity() * sizeof(JournalRecord) +
                            segment.sentence_ends.capacity() * sizeof(uint16_t) + heap_bytes(segment.sentences);
    bytes_ = bytes_ - segment.counted + now;
    segment.counted = now;
}

void Journal::trim()
{
    while (bytes_ > byte_limit_ && !segments_.empty()) {
        if (segments_.size() == 1) {
            // One second cannot hold the bound (a flood of actions between two points): start over.
            clear();
            return;
        }
        bytes_ -= segments_.front().counted;
        segments_.pop_front();
        const uint64_t first = segments_.front().first;
        // Actions that came before the first point are in its snapshot already.
        while (!actions_.empty() && actions_.front().point < first) {
            bytes_ -= action_bytes(actions_.front());
            actions_.pop_front();
        }
        while (!samples_.empty() && samples_.front().point < first) {
            bytes_ -= sizeof(JournalSample);
            samples_.pop_front();
        }
        while (!marks_.empty() && marks_.front().point < first) {
            bytes_ -= mark_bytes(marks_.front());
            marks_.pop_front();
        }
    }
    if (segments_.empty() && bytes_ > byte_limit_) {
        clear();
    }
}

std::size_t Journal::action_bytes(const JournalAction& action)
{
    return sizeof(JournalAction) + heap_bytes(action.text);
}

std::size_t Journal::mark_bytes(const JournalMark& mark)
{
    return sizeof(JournalMark) + heap_bytes(mark.label);
}

std::string journal_key_label(KeyCode key)
{
    switch (key) {
    case KEY_SELECT:
        return "key SELECT";
    case KEY_KNOB_CW:
        return "key CW";
    case KEY_KNOB_CCW:
        return "key CCW";
    case KEY_F1:
        return "key F1";
    case KEY_F2:
        return "key F2";
    default:
        return "key " + std::to_string(static_cast<int>(key));
    }
}
