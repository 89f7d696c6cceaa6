#include "core/session/journal_script.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/formats/flight_log.h"
#include "core/inputs/replay.h"
#include "core/inputs/source_kind.h"
#include "core/instrument/panel_input.h"
#include "core/pictures/frame_image.h"
#include "core/script/script_reader.h"
#include "core/sensors/set_point.h"
#include "core/session/journal.h"
#include "core/session/session.h"
#include "core/text/file_save.h"
#include "core/text/outside_text.h"
#include "ui/keys.h"

namespace {

bool is_live(const std::optional<SourceKind>& kind)
{
    return kind && source_kind_row(*kind).timing == SourceTiming::Live;
}

// The slider a set point's words move: "set altitude 1000 ft" moves the pressure.
std::optional<Slider> set_point_slider(std::string_view words)
{
    for (const auto& [lead, slider] : {std::pair{"set altitude ", Slider::Pressure},
                                       std::pair{"set pressure ", Slider::Pressure},
                                       std::pair{"set vsi ", Slider::Vsi},
                                       std::pair{"set oat ", Slider::Oat}}) {
        if (words.substr(0, std::string_view(lead).size()) == lead) {
            return slider;
        }
    }
    return std::nullopt;
}

// "12.350": milliseconds as the flight log's seconds, exactly.
std::string seconds_text(uint64_t ms)
{
    char text[32];
    std::snprintf(text,
                  sizeof text,
                  "%llu.%03llu",
                  static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
}

std::string number_text(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// `text` as a pattern that matches it literally; '#' too, which after a blank would start a
// comment.
std::string pattern_escaped(std::string_view text)
{
    std::string pattern;
    for (const char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}#").find(c) != std::string_view::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

// A word of a script line cannot hold a blank, and a '#' after one would start a comment.
bool fits_one_word(std::string_view text)
{
    return !text.empty() && text.find_first_of(" \t\r\n") == std::string_view::npos && text.front() != '#';
}

SensorCounts counts_before(const JournalRecord& record)
{
    return {record.pressure, record.vsi, record.oat};
}

SensorCounts counts_after(const JournalRecord& record)
{
    return {record.pressure_after, record.vsi_after, record.oat_after};
}

bool same_counts(const SensorCounts& a, const SensorCounts& b)
{
    return a.pressure == b.pressure && a.vsi == b.vsi && a.oat == b.oat;
}

// The blink timer as the firmware runs it (ui/panel_state.cpp): the phase turns every 11th tick.
struct BlinkFollower {
    uint8_t ticks = 0;
    // Runs `count` ticks; true when the phase turned on one of them.
    bool run(uint32_t count)
    {
        bool turned = false;
        for (uint32_t i = 0; i < count; ++i) {
            if (ticks > 9) {
                ticks = 0;
                turned = true;
            } else {
                ++ticks;
            }
        }
        return turned;
    }
};

// The counts a live feed gave, one a call (its first at the moment it took over, then one at each
// event point), as a CSV flight log the replay gives back call for call; empty when one of them
// does not come back through the reader and the replay.
std::string live_flight_log(const std::vector<SensorCounts>& calls)
{
    std::string csv = "time_s,pressure_hpa,vsi_fpm,oat_c\n";
    // The replay's own model: the VSI rests at mid-scale whatever the instrument holds.
    const SensorModelSettings model{};
    for (std::size_t k = 0; k < calls.size(); ++k) {
        const SensorCounts& c = calls[k];
        csv += seconds_text(k * static_cast<uint64_t>(EVENT_POINT_MS));
        csv += ',' + number_text(pressure_hpa_of_count(c.pressure));
        csv += ',' + number_text(vsi_fpm_of_count(c.vsi, c.pressure, model));
        csv += ',' + number_text(oat_c_of_count(c.oat));
        csv += '\n';
    }
    FlightLogRead read = read_csv(csv);
    if (!read.ok() || read.log.samples.size() != calls.size()) {
        return {};
    }
    Replay replay(std::move(read.log));
    for (const SensorCounts& wanted : calls) {
        SensorCounts got;
        if (!replay.next_counts(got) || !same_counts(got, wanted)) {
            return {};
        }
    }
    return csv;
}

class ScriptWriter {
public:
    ScriptWriter(const Journal& journal, const SessionScriptEnd& end, const SessionScriptOptions& options)
        : journal_(journal), end_(end), options_(options)
    {
    }

    bool write(SessionScript& script, std::string& error);

private:
    const JournalRecord& record(uint64_t point) const { return *journal_.record(point); }
    // A line of the script, after the points still to run.
    void line(const std::string& text);
    void flush_run();
    void comment(const std::string& text) { line("# " + text); }
    // A line now, or after the zeroing when one runs.
    void action_line(const std::string& text);

    void gap(uint64_t point);
    void action(const JournalAction& action, uint64_t next);
    void start_live(uint64_t first);
    void live_sliders(const SensorCounts& counts);
    void take_point(uint64_t point);
    void zeroing_over();
    std::string path_word(const std::string& path) const;

    const Journal& journal_;
    const SessionScriptEnd& end_;
    const SessionScriptOptions& options_;
    SessionScript* script_ = nullptr;
    uint64_t start_ = 0;
    uint64_t last_ = 0;

    std::string text_;
    uint64_t run_ = 0;     // points taken since the last line
    uint32_t ticks_ = 0;   // blink ticks gathered since the last `tick`
    bool turned_ = false;  // the gathered ticks turned the phase while a zeroing ran
    BlinkFollower blink_;

    // What drives the script's inputs: the kind of played source it started, and whether that
    // is a live feed's flight log; or the live feed's counts set by sliders up to live_end_.
    std::optional<SourceKind> played_;
    bool played_live_ = false;
    bool live_by_sliders_ = false;
    uint64_t live_end_ = 0;
    SensorCounts live_counts_{};
    int live_logs_ = 0;

    bool off_pending_ = false;  // `off` written and not yet taken by a cycle
    std::optional<Slider> skip_slider_;

    // "Zero VSI at rest" runs in the script from zeroing_from_ to its end.
    bool zeroing_ = false;
    uint64_t zeroing_end_ = 0;
    std::string zeroing_screen_;
    std::vector<std::string> during_zeroing_;

    std::size_t next_mark_ = 0;
    std::vector<JournalMark> marks_;
    std::deque<JournalAction>::const_iterator next_action_;
};

void ScriptWriter::flush_run()
{
    if (run_ > 0) {
        text_ += "run " + std::to_string(run_) + "\n";
        run_ = 0;
        off_pending_ = false;
    }
}

void ScriptWriter::line(const std::string& text)
{
    flush_run();
    text_ += text;
    text_ += '\n';
}

void ScriptWriter::action_line(const std::string& text)
{
    if (zeroing_) {
        during_zeroing_.push_back(text);
    } else {
        line(text);
    }
}

std::string ScriptWriter::path_word(const std::string& path) const
{
    if (options_.folder.empty()) {
        return path;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(fs::path(path), ec).lexically_normal();
    fs::path folder = fs::absolute(options_.folder, ec).lexically_normal();
    if (ec) {
        return path;
    }
    // "/a/b/." reads as "/a/b/", whose files' parent is "/a/b".
    if (folder.filename().empty() && folder.has_parent_path()) {
        folder = folder.parent_path();
    }
    return file.parent_path() == folder ? file.filename().string() : file.string();
}

bool ScriptWriter::write(SessionScript& script, std::string& error)
{
    script_ = &script;
    script.text.clear();
    script.files.clear();
    const uint64_t first = journal_.first_point();
    last_ = journal_.last_point();
    for (start_ = first; !journal_.empty() && start_ <= last_ && !record(start_).power_on; ++start_) {
    }
    if (journal_.empty() || start_ > last_) {
        error = "the journal holds no power-on to start from; expected ON within its span";
        return false;
    }

    text_ += "# A session of the instrument, written as a script by " + options_.made_by + " on " +
             (options_.date.empty() ? utc_minute_text() : options_.date) + ".\n";
    text_ += "# Its files are named from its own folder: run it there (zr50-run " + options_.name + ".zr50).\n";
    if (start_ != first) {
        comment("The journal holds event points " + std::to_string(first) + " on; this starts at the power-on of " +
                std::to_string(start_) + ", with the sliders and boxes as they stood.");
        const JournalRecord& on = record(start_);
        line("slider pressure " + std::to_string(on.pressure));
        line("slider vsi " + std::to_string(on.vsi));
        line("slider oat " + std::to_string(on.oat));
        line(std::string("calibrate ") + (on.calibrate ? "on" : "off"));
        line(std::string("keyfast ") + (on.keyfast ? "on" : "off"));
    }

    marks_ = journal_.marks(start_, last_);
    next_action_ = journal_.actions().begin();
    while (next_action_ != journal_.actions().end() && next_action_->point + 1 < start_) {
        ++next_action_;
    }
    for (uint64_t point = start_ - 1; point <= last_; ++point) {
        gap(point);
        if (point < last_) {
            take_point(point + 1);
        }
    }
    if (zeroing_) {
        comment("The session ended while the VSI was being zeroed; the script zeroes it to the end.");
        zeroing_ = false;
        for (const std::string& text : during_zeroing_) {
            line(text);
        }
    }
    if (off_pending_ && end_.power == PowerState::Off) {
        line("run 1");  // the cycle that takes the OFF
    }
    if (ticks_ > 0) {
        line("tick " + std::to_string(ticks_));
        ticks_ = 0;
    }
    flush_run();
    const std::string frame_name = options_.name + ".frame";
    line("expect frame " + frame_name);
    script.files.push_back({frame_name, frame_to_text(end_.frame)});
    script.text = std::move(text_);
    return true;
}

// What happened between `point` and the next: the next point's blink ticks, then the actions
// that came, stops before the rest and starts after it (the journal notes sources at the point
// that follows them), ON last: it takes the next point itself.
void ScriptWriter::gap(uint64_t point)
{
    const uint64_t next = point + 1;
    const bool has_next = next <= last_;
    if (has_next) {
        const uint32_t ticks = record(next).blink_ticks;
        ticks_ += ticks;
        if (blink_.run(ticks)) {
            if (zeroing_) {
                turned_ = true;
            } else {
                line("tick " + std::to_string(ticks_));
                ticks_ = 0;
            }
        }
    }
    if (live_by_sliders_ && point <= live_end_ && point >= start_) {
        live_sliders(counts_after(record(point)));
    }
    std::vector<const JournalAction*> stops;
    std::vector<const JournalAction*> rest;
    std::vector<const JournalAction*> starts;
    const JournalAction* on = nullptr;
    for (; next_action_ != journal_.actions().end() && next_action_->point <= point; ++next_action_) {
        const JournalAction& a = *next_action_;
        if (a.point < point) {
            continue;
        }
        switch (a.kind) {
        case JournalAction::Kind::SourceStopped:
            stops.push_back(&a);
            break;
        case JournalAction::Kind::SourceStarted:
            starts.push_back(&a);
            break;
        case JournalAction::Kind::PowerOn:
            if (on != nullptr) {
                rest.push_back(on);  // a second ON in one gap: the first took a point already
            }
            on = &a;
            break;
        default:
            rest.push_back(&a);
            break;
        }
    }
    bool played_starts = false;
    for (const JournalAction* a : starts) {
        played_starts = played_starts || !is_live(a->source);
    }
    for (const JournalAction* a : stops) {
        action(*a, next);
    }
    // The feed's flight log ends with the feed, unless a played source replaces it.
    if (played_live_ && has_next && !is_live(record(next).source) && !played_starts) {
        action_line("replay off");
        played_.reset();
        played_live_ = false;
    }
    // The boxes are noted at the point after them and read only by cycles: first.
    std::stable_partition(
        rest.begin(), rest.end(), [](const JournalAction* a) { return a->kind == JournalAction::Kind::Box; });
    for (const JournalAction* a : rest) {
        action(*a, next);
    }
    for (const JournalAction* a : starts) {
        action(*a, next);
    }
    if (has_next && is_live(record(next).source) && !played_live_ && !(live_by_sliders_ && point < live_end_)) {
        start_live(next);
    }
    if (on != nullptr) {
        action(*on, next);
    } else if (has_next && record(next).power_on) {
        action_line("on");  // the journal lost the ON of its first point
    }
}

void ScriptWriter::action(const JournalAction& a, uint64_t next)
{
    const bool has_next = next <= last_;
    switch (a.kind) {
    case JournalAction::Kind::PowerOn:
        if (off_pending_ && has_next && record(next).went_off) {
            line("run 1");  // the cycle that took the OFF
        }
        action_line("on");
        off_pending_ = false;
        return;
    case JournalAction::Kind::PowerOff:
        action_line("off");
        off_pending_ = true;
        return;
    case JournalAction::Kind::Key:
        if (const std::string_view word = script_key_word(a.key); !word.empty()) {
            action_line("key " + std::string(word));
        }
        return;
    case JournalAction::Kind::Slider:
        if (skip_slider_ && *skip_slider_ == a.slider) {
            skip_slider_.reset();
            return;  // the set point's own
        }
        action_line("slider " + std::string(script_slider_word(a.slider)) + " " + std::to_string(a.value));
        return;
    case JournalAction::Kind::Box:
        action_line(std::string(a.box == JournalAction::Box::Calibrate ? "calibrate " : "keyfast ") +
                    (a.value != 0 ? "on" : "off"));
        return;
    case JournalAction::Kind::SetPoint:
        action_line(a.text);
        skip_slider_ = set_point_slider(a.text);
        return;
    case JournalAction::Kind::SourceStarted:
        break;
    case JournalAction::Kind::SourceStopped:
        if (a.source && played_ && *played_ == *a.source && !played_live_) {
            action_line(std::string(source_kind_name(*a.source)) + " off");
            played_.reset();
        }
        return;
    case JournalAction::Kind::ZeroingStarted:
        action_line("zero vsi");
        zeroing_ = true;
        zeroing_end_ = 0;
        for (auto later = next_action_; later != journal_.actions().end(); ++later) {
            if (later->kind == JournalAction::Kind::ZeroingEnded) {
                zeroing_end_ = later->point;
                break;
            }
        }
        if (zeroing_end_ == 0) {
            zeroing_end_ = last_ + 1;  // it runs past the journal's end
        }
        return;
    case JournalAction::Kind::ZeroingEnded:
        return;
    case JournalAction::Kind::ZeroingCancelled:
        action_line("# here \"Zero VSI at rest\" was cancelled, which a script cannot do");
        return;
    case JournalAction::Kind::MemoryForgotten:
        action_line("# here the instrument's memory was forgotten (a first run again), which a script cannot do");
        return;
    }
    // A source started.
    if (!a.source || is_live(a.source)) {
        return;  // the feed's flight log starts from the records
    }
    const SourceKind kind = *a.source;
    std::string words;
    switch (kind) {
    case SourceKind::Replay:
    case SourceKind::Profile: {
        const std::string path = path_word(a.text);
        if (!fits_one_word(path)) {
            action_line("# here " + std::string(source_kind_name(kind)) + " " + a.text +
                        " started: a path with blanks cannot be named in a script");
            return;
        }
        words = std::string(source_kind_name(kind)) + " " + path;
        break;
    }
    case SourceKind::Ramp:
        if (a.text.empty()) {
            action_line("# here a ramp started whose words the journal does not hold");
            return;
        }
        words = "ramp altitude " + a.text;
        break;
    default:
        return;
    }
    action_line(words);
    played_ = kind;
    played_live_ = false;
}

// The live feed drives from point `first` on: its counts to the end of its stretch, as the
// flight log the script replays in its place (or as sliders when the log cannot give them back).
void ScriptWriter::start_live(uint64_t first)
{
    uint64_t end = first;
    while (end + 1 <= last_ && is_live(record(end + 1).source)) {
        ++end;
    }
    std::vector<SensorCounts> calls;
    // Its first answer when it took over: read by the cycle of `first`, unless ON cleared it.
    calls.push_back(record(first).power_on ? counts_after(record(first)) : counts_before(record(first)));
    for (uint64_t p = first; p <= end; ++p) {
        calls.push_back(counts_after(record(p)));
    }
    const std::string csv = live_flight_log(calls);
    const std::string kind = source_kind_name(*record(first).source);
    if (csv.empty()) {
        comment("The " + kind + " feed's counts from event point " + std::to_string(first) + " to " +
                std::to_string(end) + " are set by sliders: a flight log does not give them back.");
        live_by_sliders_ = true;
        live_end_ = end;
        live_counts_ = SensorCounts{-1, -1, -1};
        if (played_) {
            action_line(std::string(source_kind_name(*played_)) + " off");
            played_.reset();
        }
        live_sliders(calls.front());
        return;
    }
    ++live_logs_;
    const std::string name = options_.name + (live_logs_ == 1 ? "" : "-" + std::to_string(live_logs_)) + ".csv";
    script_->files.push_back({name, csv});
    comment("The " + kind + " feed from event point " + std::to_string(first) + " to " + std::to_string(end) +
            ", one row an event point.");
    action_line("replay " + name);
    played_ = SourceKind::Replay;
    played_live_ = true;
}

void ScriptWriter::live_sliders(const SensorCounts& counts)
{
    const std::pair<Slider, int32_t> channels[] = {
        {Slider::Pressure, counts.pressure}, {Slider::Vsi, counts.vsi}, {Slider::Oat, counts.oat}};
    const int32_t was[] = {live_counts_.pressure, live_counts_.vsi, live_counts_.oat};
    for (std::size_t i = 0; i < 3; ++i) {
        if (channels[i].second != was[i]) {
            action_line("slider " + std::string(script_slider_word(channels[i].first)) + " " +
                        std::to_string(channels[i].second));
        }
    }
    live_counts_ = counts;
}

void ScriptWriter::take_point(uint64_t point)
{
    const JournalRecord& r = record(point);
    if (!r.power_on && !zeroing_) {
        ++run_;
    }
    if (r.power_on) {
        off_pending_ = false;
    }
    for (; next_mark_ < marks_.size() && marks_[next_mark_].point <= point; ++next_mark_) {
        const JournalMark& mark = marks_[next_mark_];
        if (mark.point != point || mark.kind != JournalMark::Kind::Screen) {
            continue;
        }
        if (zeroing_) {
            zeroing_screen_ = mark.label;
        } else {
            line(script_expect_screen(mark.label));
        }
    }
    if (zeroing_ && point >= zeroing_end_) {
        zeroing_over();
    }
}

// The script's `zero vsi` has taken the points up to here: what it could not say comes now.
void ScriptWriter::zeroing_over()
{
    zeroing_ = false;
    if (turned_) {
        line("tick " + std::to_string(ticks_));
        ticks_ = 0;
        turned_ = false;
    }
    if (!zeroing_screen_.empty()) {
        line(script_expect_screen(zeroing_screen_));
        zeroing_screen_.clear();
    }
    if (!during_zeroing_.empty()) {
        comment("What came while the VSI was being zeroed, which a script does after it:");
        for (const std::string& text : during_zeroing_) {
            line(text);
        }
        during_zeroing_.clear();
    }
}

}  // namespace

std::string script_expect_screen(std::string_view first_line)
{
    return "expect text ^(> )?" + pattern_escaped(first_line) + "( / |$)";
}

SessionScriptEnd session_script_end_now()
{
    SessionScriptEnd end;
    end.frame = lcd_frame;
    end.power = power_state;
    return end;
}

bool journal_script(const Journal& journal,
                    const SessionScriptEnd& end,
                    const SessionScriptOptions& options,
                    SessionScript& script,
                    std::string& error)
{
    return ScriptWriter(journal, end, options).write(script, error);
}

bool session_script(const Session& session,
                    const SessionScriptOptions& options,
                    SessionScript& script,
                    std::string& error)
{
    return journal_script(session.journal(), session_script_end_now(), options, script, error);
}

bool write_session_script(const Session& session,
                          const std::filesystem::path& path,
                          std::string& error,
                          const std::string& made_by)
{
    SessionScriptOptions options;
    options.name = path.stem().string();
    options.made_by = made_by;
    options.folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    SessionScript script;
    if (!session_script(session, options, script, error)) {
        return false;
    }
    std::string reason;
    for (const SessionScriptFile& file : script.files) {
        const std::string file_path = (options.folder / file.name).string();
        if (!save_file_bytes(file_path, file.bytes, reason)) {
            error = "cannot write " + quote_path(file_path) + ": " + reason;
            return false;
        }
    }
    if (!save_file_bytes(path.string(), script.text, reason)) {
        error = "cannot write " + quote_path(path.string()) + ": " + reason;
        return false;
    }
    return true;
}
