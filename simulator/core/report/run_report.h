// The run report: what the instrument showed and sent over a run, gathered at each event point,
// and for a check-point profile the installer's sheet, one row per hold, with the sentence read
// back by the receiver's decoder and judged against the tolerance. The same run gives the same
// report in every front end: it is made from the firmware's state and the input sources alone.
//
// A front end calls at_event_point() once at each event point (ON's first included) and writes
// the report when asked; memory stays bounded however long the run (the plot thins its samples).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/report/sentence_decoder.h"

class InputSources;
class ProfileSource;

// What the front end knows and the firmware does not.
struct ReportSetup {
    std::string program;      // "zr50-run 1.07"
    std::string date;         // "2027-01-04 05:30 UTC"
    std::string line;         // line settings, "9600,8N1"
    double tolerance_ft = 0;  // 0: the profile's, else DEFAULT_TOLERANCE_FT
};

// 14 CFR 91.217: the altitude reported within 125 ft of the altimeter's at 29.92 inHg.
constexpr double DEFAULT_TOLERANCE_FT = 125.0;

// One hold of a profile as the instrument stood at its last event point.
struct HoldRow {
    std::size_t step = 0;  // from 1
    std::string set_text;  // "400 ft", as the profile wrote it
    double set_ft = 0;
    int32_t shown_ft = 0;  // the altimeter at 1013.25 hPa: the pressure altitude
    std::string sentence;  // the bytes sent
    DecodedSentence decoded;
    bool pressure_held = false;  // the set altitude lay beyond the converter's range
    bool cut_short = false;      // the run or the profile ended before the hold did
    int64_t held_ms = 0;         // how long it had stood when recorded
    int64_t hold_ms = 0;         // how long it was to stand
};

struct HoldVerdict {
    bool pass = false;
    std::string reason;  // why it failed; empty when it passed
};

HoldVerdict judge_hold(const HoldRow& row, double tolerance_ft);

// A point of the plot.
struct ReportSample {
    int64_t t_ms = 0;
    bool has_source = false;
    double source_ft = 0;  // the source's pressure altitude
    int32_t shown_ft = 0;  // the LCD's altitude (against QNH), in ft
    bool has_sent = false;
    int32_t sent_ft = 0;  // decoded from the sentence
    int32_t vsi_fpm = 0;
};

// A mark on the plot: the deviation alarm going off, or another screen.
struct ReportMark {
    int64_t t_ms = 0;
    bool alarm = false;
    std::string text;  // "alarm", or the screen's name
};

class RunReport {
public:
    static constexpr std::size_t MAX_SAMPLES = 2048;
    static constexpr std::size_t MAX_MARKS = 200;

    // The instrument stands at an event point; `sources` (or nullptr) drive its inputs.
    void at_event_point(const InputSources* sources);
    // Starts over, as at program start.
    void clear() { *this = RunReport(); }

    // The tolerance the sheet is judged at: `given` when above 0, else the profile's, else 125 ft.
    double tolerance_ft(double given = 0) const;
    // The rows of the last profile that ran, a hold still standing included (marked cut short
    // when it stood less than its time).
    std::vector<HoldRow> rows() const;
    const std::vector<ReportSample>& samples() const { return samples_; }
    const std::vector<ReportMark>& marks() const { return marks_; }
    std::size_t marks_dropped() const { return marks_dropped_; }
    // The sources that drove, in order, by kind and file name: "profile checkpoints.profile".
    const std::vector<std::string>& sources() const { return source_names_; }
    int64_t elapsed_ms() const { return event_points_ * 50; }
    bool had_profile() const { return had_profile_; }

    // The instrument's settings at the last event point, for the set-up.
    uint8_t serial_protocol() const { return protocol_; }
    uint8_t serial_resolution() const { return resolution_; }
    uint32_t qnh() const { return qnh_; }

private:
    void take_sample(const InputSources* sources, const DecodedSentence& sent);
    void take_marks();
    void follow_profile(const ProfileSource* profile, const DecodedSentence& sent);
    void commit_pending();
    void note_source(const std::string& name);

    double profile_tolerance_ft_ = 0;
    int64_t event_points_ = 0;
    // Every `stride_`-th event point is a sample; when the samples fill, every other goes and the
    // stride doubles.
    std::vector<ReportSample> samples_;
    int64_t stride_ = 1;
    std::vector<ReportMark> marks_;
    std::size_t marks_dropped_ = 0;
    void (*last_screen_)() = nullptr;
    bool last_alarm_ = false;
    std::vector<std::string> source_names_;
    std::string last_source_;

    std::vector<HoldRow> rows_;
    bool pending_ = false;
    HoldRow pending_row_;
    const ProfileSource* profile_ = nullptr;
    // The profile's step, time left and held input as of the last event point: what the
    // instrument shows now was measured from that answer.
    std::size_t profile_step_ = 0;
    int64_t profile_left_ms_ = 0;
    bool profile_held_ = false;
    bool profile_ended_ = false;
    std::size_t done_step_ = SIZE_MAX;  // the last step, once its row is final
    bool had_profile_ = false;

    uint8_t protocol_ = 0;
    uint8_t resolution_ = 0;
    uint32_t qnh_ = 0;
};

// The report as one self-contained HTML page that prints on A4 and Letter: set-up, plot, and the
// check sheet when a profile ran.
std::string report_html(const RunReport& report, const ReportSetup& setup);
// The sheet's rows as CSV (a header line, then a line per hold).
std::string report_csv(const RunReport& report, const ReportSetup& setup);
// The sheet as JUnit XML, one case per hold.
std::string report_junit(const RunReport& report, const ReportSetup& setup);

// "GARMIN AT", from the instrument's format number (checked).
const char* report_format_name(uint8_t protocol);
// "1 ft", "10 ft", "25 ft", "100 ft".
int32_t report_resolution_ft(uint8_t resolution);
