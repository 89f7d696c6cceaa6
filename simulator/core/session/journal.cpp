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
    if (segments_.empty()) {
        return 0;
    }
    const Segment& front = *segments_.front();
    return front.picture ? front.first : front.first + 1;
}

const Journal::Segment* Journal::segment_of(uint64_t point) const
{
    return contains(point) ? segment_holding(point) : nullptr;
}

const Journal::Segment* Journal::segment_holding(uint64_t point) const
{
    if (segments_.empty() || point < segments_.front()->first || point > last_point()) {
        return nullptr;
    }
    // The newest segment that starts at or before the point.
    auto after = std::upper_bound(
        segments_.begin(), segments_.end(), point, [](uint64_t p, const std::unique_ptr<Segment>& segment) {
            return p < segment->first;
        });
    return (after - 1)->get();
}

const JournalRecord* Journal::record(uint64_t point) const
{
    const Segment* segment = segment_of(point);
    return segment == nullptr ? nullptr : &segment->records[static_cast<std::size_t>(point - segment->first)];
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

Journal::Second Journal::take_second(uint64_t point, const JournalRecord& record, bool snapshot)
{
    if (newest_ != nullptr && point != last_point() + 1) {
        // The state jumped: what came before no longer leads here.
        clear();
    }
    if (!snapshot && (newest_ == nullptr || newest_->count == SNAPSHOT_EVERY)) {
        snapshot = true;  // a second needs its snapshot to run from
    }
    if (snapshot) {
        if (!spare_ && segments_.size() > 1 && bytes_ + sizeof(Segment) > byte_limit_) {
            // A full ring: the oldest second makes room and its memory takes the new one.
            drop_first();
        }
        std::unique_ptr<Segment> segment;
        if (spare_) {
            segment = std::move(spare_);  // counted already
        } else {
            segment = std::make_unique<Segment>();
            bytes_ += sizeof(Segment);
        }
        segment->first = point;
        segment->count = 0;
        segment->picture = segments_.empty();
        newest_ = segment.get();
        segments_.push_back(std::move(segment));
        snapshot_wanted_ = false;
    }
    Segment& segment = *newest_;
    segment.records[segment.count++] = record;
    if (bytes_ > byte_limit_) {
        trim();
    }
    if (!snapshot) {
        return {};
    }
    return Second{&segment.snapshot, segment.picture};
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
    if (bytes_ > byte_limit_) {
        trim();
    }
}

void Journal::add_sample(const JournalSample& sample)
{
    bytes_ += sizeof(JournalSample);
    samples_.push_back(sample);
    if (bytes_ > byte_limit_) {
        trim();
    }
}

void Journal::add_mark(JournalMark mark)
{
    bytes_ += mark_bytes(mark);
    marks_.push_back(std::move(mark));
    if (bytes_ > byte_limit_) {
        trim();
    }
}

void Journal::drop_after(uint64_t point)
{
    while (!segments_.empty() && segments_.back()->first > point) {
        let_go(std::move(segments_.back()));
        segments_.pop_back();
    }
    newest_ = segments_.empty() ? nullptr : segments_.back().get();
    if (!segments_.empty() && last_point() > point) {
        Segment& segment = *segments_.back();
        segment.count = point - segment.first + 1;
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
    newest_ = nullptr;
    spare_.reset();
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
    if (segment == nullptr) {
        return nullptr;
    }
    if (segment->first == point && !segment->picture) {
        segment = segment_holding(point - 1);  // held: the point is not the first
    }
    return segment == nullptr ? nullptr : &segment->snapshot;
}

uint64_t Journal::point_of_sentences(uint64_t point, std::size_t sentences) const
{
    if (!contains(point)) {
        return 0;
    }
    std::size_t found = 0;
    for (uint64_t p = point;; --p) {
        if (record(p)->sent && ++found == sentences) {
            return p;
        }
        if (p == first_point()) {
            return p;
        }
    }
}

// ---- the bound ----

void Journal::let_go(std::unique_ptr<Segment> segment)
{
    if (spare_) {
        bytes_ -= sizeof(Segment);
    } else {
        spare_ = std::move(segment);  // the next second goes into it
    }
}

void Journal::drop_first()
{
    let_go(std::move(segments_.front()));
    segments_.pop_front();
    if (segments_.empty()) {
        newest_ = nullptr;
        return;
    }
    const uint64_t first = segments_.front()->first;
    // Actions that came before the first point are in its snapshot already.
    while (!actions_.empty() && actions_.front().point < first) {
        bytes_ -= action_bytes(actions_.front());
        actions_.pop_front();
    }
    while (!samples_.empty() && samples_.front().point < first) {
        bytes_ -= sizeof(JournalSample);
        samples_.pop_front();
    }
    while (!marks_.empty() && marks_.front().point < first_point()) {
        bytes_ -= mark_bytes(marks_.front());
        marks_.pop_front();
    }
}

void Journal::trim()
{
    while (bytes_ > byte_limit_ && segments_.size() > 1) {
        drop_first();
    }
    if (bytes_ > byte_limit_) {
        // One second cannot hold the bound (a flood of actions between two points): start over.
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
