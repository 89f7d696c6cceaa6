/*
 * Decides what supplies the converter counts: a played source, a live feed or, with neither
 * driving, the sliders. The choose and stop methods swap the sources and go through drive, which
 * makes this object the instrument's input source or withdraws it; next_counts then asks whichever
 * source drives. The order to keep is that the instrument gets its new driver before the old
 * source is stopped and destroyed. A feed, owned here or lent by the caller, can stand by behind a
 * played source and drives again after stop_played.
 */
#include "core/inputs/input_sources.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/inputs/source_opening.h"

InputSources::~InputSources()
{
    // Otherwise the instrument would be left with a pointer to a destroyed object. Another active
    // source stays in place.
    if (attached()) {
        input_source_set(nullptr);
    }
}

void InputSources::choose_played(std::unique_ptr<PlayedSource> source)
{
    if (!source) {
        stop_played();
        return;
    }
    // The old one goes after the instrument has the new one.
    std::unique_ptr<PlayedSource> old = std::exchange(played_, std::move(source));
    // `played_` must already hold the new source, because drive lets the instrument ask at once.
    drive(Driver::Played);
    end(std::move(old));
}

void InputSources::stop_played()
{
    if (!played_) {
        return;
    }
    if (driver_ == Driver::Played) {
        drive(feed_ != nullptr ? Driver::Feed : Driver::Sliders);
    }
    end(std::move(played_));
}

void InputSources::choose_feed(std::unique_ptr<LiveFeed> feed)
{
    if (!feed) {
        stop_feed();
        return;
    }
    // A chosen feed ends the played source, whereas choose_played keeps the feed standing by.
    std::unique_ptr<PlayedSource> ended = std::move(played_);
    std::unique_ptr<LiveFeed> closed = std::exchange(owned_feed_, std::move(feed));
    feed_ = owned_feed_.get();
    drive(Driver::Feed);
    end(std::move(ended));
    end(std::move(closed));
}

void InputSources::choose_feed(LiveFeed& feed)
{
    // This may be the very feed owned here; going on would stop and destroy it just after choosing
    // it.
    if (&feed == feed_) {
        choose_open_feed();
        return;
    }
    std::unique_ptr<PlayedSource> ended = std::move(played_);
    std::unique_ptr<LiveFeed> closed = std::move(owned_feed_);
    feed_ = &feed;
    drive(Driver::Feed);
    end(std::move(ended));
    end(std::move(closed));
}

bool InputSources::choose_open_feed()
{
    if (feed_ == nullptr) {
        return false;
    }
    std::unique_ptr<PlayedSource> ended = std::move(played_);
    // Asked again only when it was not driving: every question moves a played source on, and
    // the rule must not depend on which kind drives.
    if (driver_ != Driver::Feed || !attached()) {
        drive(Driver::Feed);
    }
    end(std::move(ended));
    return true;
}

void InputSources::stop_feed()
{
    if (feed_ == nullptr) {
        return;
    }
    if (driver_ == Driver::Feed) {
        drive(Driver::Sliders);
    }
    let_go_of_feed();
}

void InputSources::clear()
{
    if (attached()) {
        input_source_set(nullptr);
    }
    // Set directly instead of through stop_played, which would fall back on a feed that is about
    // to go as well.
    driver_ = Driver::Sliders;
    feed_taking_over_ = false;
    end(std::move(played_));
    let_go_of_feed();
}

SourceStart InputSources::start(SourceKind kind, const SourceText& text)
{
    const SourceKindRow& row = source_kind_row(kind);
    // The wanted address is worked out before anything is opened, so starting the feed that is
    // already open resumes it instead of opening a second one. Carried text and kinds without
    // address_of go straight to open_source.
    if (row.address_of != nullptr && !text.carried) {
        std::string wanted;
        SourceStart refused;
        if (!row.address_of(text.text, wanted, refused.error, refused.reason)) {
            return refused;
        }
        if (feed_ != nullptr && feed_->kind() == kind && feed_->address() == wanted) {
            choose_open_feed();
            return {};
        }
    }
    return start(open_source(kind, text));
}

SourceStart InputSources::start(Opening<DrivingSource> opening)
{
    if (!opening.ok()) {
        return {std::move(opening.error), std::move(opening.reason)};
    }
    // The cast comes before the release: only once the kind is known does ownership pass to a
    // pointer of that type.
    if (auto* played = dynamic_cast<PlayedSource*>(opening.source.get())) {
        opening.source.release();
        choose_played(std::unique_ptr<PlayedSource>(played));
    } else if (auto* live = dynamic_cast<LiveFeed*>(opening.source.get())) {
        opening.source.release();
        choose_feed(std::unique_ptr<LiveFeed>(live));
    }
    return {};
}

// Ends one source at most, looking at the played one first; false means that no source of this
// kind is here.
bool InputSources::stop(SourceKind kind)
{
    if (played_ != nullptr && played_->kind() == kind) {
        stop_played();
        return true;
    }
    if (feed_ != nullptr && feed_->kind() == kind) {
        stop_feed();
        return true;
    }
    return false;
}

// Taken by value, so the source is destroyed on return, after its stop.
void InputSources::end(std::unique_ptr<PlayedSource> played)
{
    if (played != nullptr) {
        played->stop();
    }
}

void InputSources::end(std::unique_ptr<LiveFeed> feed)
{
    if (feed != nullptr) {
        feed->stop();
    }
}

// Tells which source is chosen, not whether the instrument is asking: that is for attached to say.
const InputSource* InputSources::driving() const
{
    switch (driver_) {
    case Driver::Played:
        return played_.get();
    case Driver::Feed:
        return feed_;
    case Driver::Sliders:
        break;
    }
    return nullptr;
}

bool InputSources::attached() const
{
    // Asked afresh each time, since other code can set another input source after drive.
    return input_source_active() == this;
}

bool InputSources::next_counts(SensorCounts& counts)
{
    switch (driver_) {
    case Driver::Played:
        if (feed_ != nullptr) {
            // Read and dropped: the feed's counters and state stay true, and its socket holds
            // the newest samples when it drives again, not a backlog from before.
            SensorCounts standing_by;
            feed_->next_counts(standing_by);
        }
        return played_ != nullptr && played_->next_counts(counts);
    case Driver::Feed: {
        if (feed_ == nullptr) {
            return false;
        }
        // Spent on the first question whatever the answer, so the held reading is handed out once
        // at most; later questions without a new sample return false.
        const bool taking_over = std::exchange(feed_taking_over_, false);
        if (feed_->next_counts(counts)) {
            return true;
        }
        // Back from a played source with no new sample (a slow or lost sender): the feed's
        // newest sample holds, as it would have without the played source.
        if (taking_over && feed_->has_sample()) {
            counts = feed_->last_reading().counts;
            return true;
        }
        return false;
    }
    case Driver::Sliders:
        break;
    }
    return false;
}

void InputSources::drive(Driver driver)
{
    // Both members are set before input_source_set, which may lead straight to next_counts.
    driver_ = driver;
    feed_taking_over_ = driver == Driver::Feed;
    if (driver == Driver::Sliders) {
        // The sliders keep the last values until moved. Another source chosen from elsewhere
        // (a test) is not ours to drop.
        if (attached()) {
            input_source_set(nullptr);
        }
        return;
    }
    // Asks at once, so the next measurement pass reads the new driver.
    input_source_set(this);
}

void InputSources::let_go_of_feed()
{
    // A lent feed is the lender's to stop.
    feed_ = nullptr;
    // For a lent feed the owned pointer is null, and end does nothing.
    end(std::move(owned_feed_));
}


// Gives the time to answer for and moves on one cycle a call, stopping at the duration. If
// CYCLE_MS were 100 and the duration 250, the answers would be 0, 100, 200, 250 and then 250
// again; the cycle count stands still from there.
int64_t PlayedSource::advance_clock()
{
    answer_ms_ = std::min(cycles_ * CYCLE_MS, duration_ms_);
    if (answer_ms_ < duration_ms_) {
        ++cycles_;
    }
    answered_ = true;
    return answer_ms_;
}

// After this the next advance_clock answers for time 0 again.
void PlayedSource::rewind_clock()
{
    cycles_ = 0;
    answer_ms_ = 0;
    answered_ = false;
}

// Each part brings its own leading comma, so the result can be appended to a finished strip; it is
// empty when nothing is held.
std::string held_inputs_text(const SensorReading& reading)
{
    std::string text;
    if (reading.pressure_held) {
        text += ", pressure held";
    }
    if (reading.vsi_held) {
        text += ", VSI held";
    }
    if (reading.oat_held) {
        text += ", OAT held";
    }
    return text;
}

std::string feed_state_text(FeedState state, DrivingSource::Clock::duration lost_for)
{
    if (state == FeedState::Lost) {
        // duration_cast drops the fraction, so 3.9 s reads "lost 3 s".
        return "lost " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(lost_for).count()) + " s";
    }
    return feed_state_name(state);
}

std::string played_strip_text(const PlayedSource& played, bool paused)
{
    return played.strip_text(DrivingSource::Clock::now()) + (paused ? ", paused" : "") +
           held_inputs_text(played.last_reading());
}

std::string played_tooltip_text(const PlayedSource& played, const LiveFeed* standing_by)
{
    std::string text = played.tooltip_text();
    // A null `standing_by` means no feed is waiting, and the source's own tooltip stands alone.
    if (standing_by != nullptr) {
        text += "\n" + standing_by->standing_by_name() + " stands by: " + played.stop_text() + " returns to it.";
    }
    return text;
}

std::string live_strip_text(const std::string& name, const std::string& state, double rate, const LiveFeed& feed)
{
    std::string text = name + ": " + state + ", " + std::to_string(std::lround(rate)) + " samples/s, " +
                       std::to_string(feed.rejected_total()) + " rejected";
    // Before the first sample there is no reading whose held inputs could be named.
    if (feed.has_sample()) {
        text += held_inputs_text(feed.last_reading());
    }
    return text;
}
