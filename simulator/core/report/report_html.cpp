// The report as one HTML page: no script, no outside resource, one style sheet written for paper
// first (A4 and Letter alike: the width is what both leave inside 12 mm margins), and the plot as
// inline SVG whose lines differ by dash as well as colour, so a grey print still tells them apart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/report/report_text.h"
#include "core/report/run_report.h"
#include "core/text/xml_text.h"

namespace {

// The body's 186 mm is A4's 210 mm less two 12 mm margins. The check table's head is a header
// group, so print can repeat it on each page, and rows are kept from splitting across pages. The
// class names are used as plain text in sheet() and report_html(), so a name changed here must
// change there too.
constexpr const char* STYLE = R"(
@page { margin: 12mm; }
* { box-sizing: border-box; }
html { font: 10pt/1.35 "DejaVu Sans", "Helvetica Neue", Arial, sans-serif; color: #111; background: #fff; }
body { margin: 0 auto; max-width: 186mm; padding: 6mm 0; }
@media print { body { padding: 0; } }
header { display: flex; justify-content: space-between; align-items: baseline; border-bottom: 1.5pt solid #111; padding-bottom: 2mm; }
h1 { font-size: 16pt; margin: 0; letter-spacing: 0.02em; }
.made { margin: 0; color: #444; font-size: 9pt; }
h2 { font-size: 10.5pt; margin: 4mm 0 1.5mm; text-transform: uppercase; letter-spacing: 0.06em; color: #333; }
table { border-collapse: collapse; width: 100%; }
.setup th { text-align: left; font-weight: normal; color: #555; width: 17%; padding: 0.6mm 2mm 0.6mm 0; vertical-align: top; }
.setup td { width: 33%; padding: 0.6mm 2mm 0.6mm 0; vertical-align: top; }
figure { margin: 0; break-inside: avoid; }
svg { display: block; width: 100%; height: auto; }
svg text { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10px; fill: #333; }
figcaption { font-size: 8.5pt; color: #555; margin-top: 1mm; }
.sheet { font-size: 8.5pt; }
.sheet thead { display: table-header-group; }
.sheet th { text-align: left; vertical-align: bottom; border-bottom: 1pt solid #111; padding: 1mm 1.2mm; font-weight: bold; }
.sheet td { border-bottom: 0.5pt solid #999; padding: 1.2mm 1.2mm; vertical-align: top; }
.sheet tr { break-inside: avoid; }
.sheet .n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.sheet code { font: 8pt "DejaVu Sans Mono", Consolas, monospace; white-space: nowrap; }
.sheet .receiver { width: 22mm; border-left: 0.5pt solid #999; border-right: 0.5pt solid #999; }
.pass { font-weight: bold; }
.fail { font-weight: bold; color: #b00; }
.why { display: block; font-weight: normal; color: #b00; white-space: normal; }
.summary { margin: 2mm 0 0; }
.sign { margin-top: 7mm; break-inside: avoid; display: grid; grid-template-columns: 1fr 1fr; column-gap: 10mm; row-gap: 7mm; }
.sign div { border-top: 0.5pt solid #111; padding-top: 1mm; font-size: 8.5pt; color: #444; }
.none { color: #555; }
)";

// The plot's drawing area inside its 720 x 300 box.
constexpr double PLOT_W = 720;
// svg() writes 720 and 250 again as text in its viewBox, and centres its message at 360, 125; a
// new size has to be entered there as well.
constexpr double PLOT_H = 250;
// The margins hold the text around the frame: altitudes on the left, vertical speeds on the right,
// legend and units above, times below. They leave 604 x 184 for the curves.
constexpr double LEFT = 58;
constexpr double RIGHT = 58;
constexpr double TOP = 34;
constexpr double BOTTOM = 32;

// One decimal by default, a tenth of a plot unit. A text longer than 31 characters would be cut,
// not written past the buffer.
std::string number(double value, int decimals = 1)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A step of 1, 2 or 5 times a power of ten giving about `wanted` divisions of `span`.
double nice_step(double span, int wanted)
{
    // The floor under `raw` keeps log10 away from zero. A span of 4,200 with 6 wanted gives raw
    // 700 and power 100; 100, 200 and 500 are too small, so the step is 1,000.
    const double raw = span / std::max(1, wanted);
    const double power = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    // Reached only if rounding in log10 or pow leaves even ten times the power just below `raw`.
    return 10.0 * power;
}

// `high` must be above `low`, because the plot divides by their difference.
struct Axis {
    double low = 0;
    double high = 1;
    double step = 1;
};

// A nearly flat range is widened by 50 on both sides first, so that the axis never has zero
// height. A steady 1,000 ft with 6 wanted becomes 950 to 1,050, then step 20 from 940 to 1,060.
Axis nice_axis(double low, double high, int wanted)
{
    if (high - low < 1.0) {
        low -= 50.0;
        high += 50.0;
    }
    Axis axis;
    axis.step = nice_step(high - low, wanted);
    // Both ends are rounded outwards to multiples of the step: the whole range stays inside, and
    // grid lines fall on round values, below zero too.
    axis.low = std::floor(low / axis.step) * axis.step;
    axis.high = std::ceil(high / axis.step) * axis.step;
    return axis;
}

// Draws the run as one SVG picture. The constructor goes through the samples once to fix all
// scales, and the const methods then only map and print, so svg() and clipped() judge by the same
// axes. It holds a reference to the report, which must outlive it.
class Plot {
public:
    explicit Plot(const RunReport& report) : report_(report)
    {
        const auto& samples = report.samples();
        // While a source drives, its altitudes set the scale: the minutes before it (the inputs
        // still at rest, 50,000 ft and more for an untouched pressure input) would flatten it.
        const bool any_source =
            std::any_of(samples.begin(), samples.end(), [](const ReportSample& s) { return s.has_source; });
        // Start values outside real altitudes, so the first sample used replaces both. With no
        // samples they would remain, hence the fixed 0 to 1,000 below.
        double low = 1e12;
        double high = -1e12;
        // The vertical speed scale never falls below this, so small wobbles in a level run are not
        // blown up to full height.
        double vsi = 500;
        for (const ReportSample& s : samples) {
            // Taken before the skip below: the vertical speed scale covers all samples, even those
            // that do not count for the altitudes. y_vsi() relies on that, as it does not clamp.
            vsi = std::max(vsi, std::fabs(static_cast<double>(s.vsi_fpm)));
            if (any_source && !s.has_source) {
                continue;
            }
            low = std::min(low, static_cast<double>(s.shown_ft));
            high = std::max(high, static_cast<double>(s.shown_ft));
            if (s.has_source) {
                low = std::min(low, s.source_ft);
                high = std::max(high, s.source_ft);
            }
            if (s.has_sent) {
                low = std::min(low, static_cast<double>(s.sent_ft));
                high = std::max(high, static_cast<double>(s.sent_ft));
            }
        }
        if (samples.empty()) {
            low = 0;
            high = 1000;
        }
        altitude_ = nice_axis(low, high, 6);
        // Only the upper end is used and then mirrored, which puts zero at mid-height. At 500
        // ft/min the step is 200 and the end 600, giving labels at -600, -300, 0, 300 and 600.
        const double v = nice_axis(0, vsi, 3).high;
        vsi_ = {-v, v, v / 2};
        // The last sample is taken as the end of the run, so samples must be in time order. At
        // least one minute is shown, which also keeps x() from dividing by zero.
        t_end_ = std::max<int64_t>(samples.empty() ? 0 : samples.back().t_ms, 60000);
        // The step is chosen in minutes so that it is round in minutes: 30 minutes over 8 is 3.75,
        // which becomes 5 minutes or 300,000 ms.
        time_step_ = nice_step(static_cast<double>(t_end_) / 60000.0, 8) * 60000.0;
    }

    // Whether some altitude lay beyond the scale, drawn along its edge.
    bool clipped() const
    {
        // Asks for each altitude that svg() would draw whether y() has to clamp it. Samples that
        // set the scale always fit, so this can be true only when a source drove for part of the
        // run.
        for (const ReportSample& s : report_.samples()) {
            const auto off = [this](double ft) { return ft < altitude_.low || ft > altitude_.high; };
            if (off(s.shown_ft) || (s.has_source && off(s.source_ft)) || (s.has_sent && off(s.sent_ft))) {
                return true;
            }
        }
        return false;
    }

    // SVG paints in document order: the grid lies at the bottom, then the wide pale source line,
    // so that the thinner curves stay visible on top of it. The strokes are repeated in legend()
    // and have to be changed in both places.
    std::string svg() const
    {
        std::string s =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 720 250\" role=\"img\" "
            "aria-label=\"Altitudes and vertical speed over the run\">\n";
        grid(s);
        const auto& samples = report_.samples();
        series(
            s,
            [](const ReportSample& p) { return p.has_source; },
            [](const ReportSample& p) { return p.source_ft; },
            false,
            "stroke=\"#999\" stroke-width=\"4\" stroke-opacity=\"0.6\"");
        series(
            s,
            [](const ReportSample&) { return true; },
            [](const ReportSample& p) { return static_cast<double>(p.shown_ft); },
            false,
            "stroke=\"#1f4e9c\" stroke-width=\"1.4\"");
        series(
            s,
            [](const ReportSample& p) { return p.has_sent; },
            [](const ReportSample& p) { return static_cast<double>(p.sent_ft); },
            false,
            "stroke=\"#d06000\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\"");
        // `true` selects the right-hand scale.
        series(
            s,
            [](const ReportSample&) { return true; },
            [](const ReportSample& p) { return static_cast<double>(p.vsi_fpm); },
            true,
            "stroke=\"#2a7a2a\" stroke-width=\"0.9\" stroke-dasharray=\"1.5 2\"");
        marks(s);
        legend(s);
        if (samples.empty()) {
            s += "<text x=\"360\" y=\"125\" text-anchor=\"middle\">The instrument was never on.</text>\n";
        }
        s += "</svg>\n";
        return s;
    }

private:
    // Half a minute into a one-minute run lands at 58 + 604 / 2 = 360, the middle of the picture.
    double x(int64_t t_ms) const { return LEFT + (PLOT_W - LEFT - RIGHT) * static_cast<double>(t_ms) / t_end_; }
    // Off the scale is drawn along its edge.
    double y(double ft) const
    {
        const double clamped = std::clamp(ft, altitude_.low, altitude_.high);
        // SVG counts y downwards, so the distance is taken from the top of the scale: the highest
        // altitude lies at 34, the lowest at 218.
        return TOP + (PLOT_H - TOP - BOTTOM) * (altitude_.high - clamped) / (altitude_.high - altitude_.low);
    }
    double y_vsi(double fpm) const
    {
        return TOP + (PLOT_H - TOP - BOTTOM) * (vsi_.high - fpm) / (vsi_.high - vsi_.low);
    }

    void grid(std::string& s) const
    {
        const double bottom = PLOT_H - BOTTOM;
        s += "<g stroke=\"#ddd\" stroke-width=\"0.6\">\n";
        // The small allowance keeps the topmost line when repeated adding of a fractional step
        // ends a hair above `high`. The loops below use it for the same reason.
        for (double a = altitude_.low; a <= altitude_.high + 1e-6; a += altitude_.step) {
            s += "<line x1=\"" + number(LEFT) + "\" x2=\"" + number(PLOT_W - RIGHT) + "\" y1=\"" + number(y(a)) +
                 "\" y2=\"" + number(y(a)) + "\"/>\n";
        }
        // The time axis ends with the run and not on a round step, so the last line may stand
        // short of the right edge.
        for (double t = 0; t <= t_end_ + 1e-6; t += time_step_) {
            const double at = x(static_cast<int64_t>(t));
            s += "<line x1=\"" + number(at) + "\" x2=\"" + number(at) + "\" y1=\"" + number(TOP) + "\" y2=\"" +
                 number(bottom) + "\"/>\n";
        }
        s += "</g>\n<rect x=\"" + number(LEFT) + "\" y=\"" + number(TOP) + "\" width=\"" +
             number(PLOT_W - LEFT - RIGHT) + "\" height=\"" + number(PLOT_H - TOP - BOTTOM) +
             "\" fill=\"none\" stroke=\"#555\" stroke-width=\"0.8\"/>\n";
        // Labels come after the group is closed, otherwise they would inherit its grey stroke. The
        // 3.5 added to y lowers the baseline so that the 10-pixel figures sit centred on their
        // line.
        for (double a = altitude_.low; a <= altitude_.high + 1e-6; a += altitude_.step) {
            s += "<text x=\"" + number(LEFT - 4) + "\" y=\"" + number(y(a) + 3.5) + "\" text-anchor=\"end\">" +
                 grouped(static_cast<long>(std::lround(a))) + "</text>\n";
        }
        // These labels get no grid lines of their own; the lines drawn belong to the altitude
        // scale.
        for (double v = vsi_.low; v <= vsi_.high + 1e-6; v += vsi_.step) {
            s += "<text x=\"" + number(PLOT_W - RIGHT + 4) + "\" y=\"" + number(y_vsi(v) + 3.5) +
                 "\" fill=\"#2a7a2a\">" + signed_grouped(static_cast<long>(std::lround(v))) + "</text>\n";
        }
        for (double t = 0; t <= t_end_ + 1e-6; t += time_step_) {
            s += "<text x=\"" + number(x(static_cast<int64_t>(t))) + "\" y=\"" + number(bottom + 13) +
                 "\" text-anchor=\"middle\">" + minutes_text(static_cast<int64_t>(t)) + "</text>\n";
        }
        s += "<text x=\"" + number(LEFT - 4) + "\" y=\"" + number(TOP - 8) + "\" text-anchor=\"end\">ft</text>\n";
        s += "<text x=\"" + number(PLOT_W - RIGHT + 4) + "\" y=\"" + number(TOP - 8) +
             "\" fill=\"#2a7a2a\">ft/min</text>\n";
        s += "<text x=\"" + number(LEFT + (PLOT_W - LEFT - RIGHT) / 2) + "\" y=\"" + number(PLOT_H - 3) +
             "\" text-anchor=\"middle\">run time, min:s</text>\n";
    }

    // Draws one curve. `has` tells whether a sample carries the value and `value` reads it, and is
    // called only where `has` said yes. Each unbroken run of samples becomes its own polyline, so
    // a time without data shows as a gap instead of a straight line across it.
    template <class Has, class Value>
    void series(std::string& s, Has has, Value value, bool vsi, const char* style) const
    {
        std::string points;
        // Ends the current polyline. With no points collected it does nothing, so several missing
        // samples in a row leave no empty elements.
        const auto flush = [&] {
            if (!points.empty()) {
                s += "<polyline fill=\"none\" " + std::string(style) + " points=\"" + points + "\"/>\n";
                points.clear();
            }
        };
        for (const ReportSample& p : report_.samples()) {
            if (!has(p)) {
                flush();
                continue;
            }
            const double v = value(p);
            points += (points.empty() ? "" : " ") + number(x(p.t_ms)) + "," + number(vsi ? y_vsi(v) : y(v));
        }
        // The last run has no missing sample behind it to end it.
        flush();
    }

    // An alarm is a line over the full height, any other mark a small triangle above the frame.
    // The title elements give the time when a viewer points at them.
    void marks(std::string& s) const
    {
        for (const ReportMark& m : report_.marks()) {
            const double at = x(m.t_ms);
            if (m.alarm) {
                s += "<line x1=\"" + number(at) + "\" x2=\"" + number(at) + "\" y1=\"" + number(TOP) + "\" y2=\"" +
                     number(PLOT_H - BOTTOM) + "\" stroke=\"#b00\" stroke-width=\"1\"><title>alarm at " +
                     minutes_text(m.t_ms) + "</title></line>\n";
            } else {
                // The path starts at its tip on the frame's top edge, goes up and left, then 6
                // units across. The mark's text is escaped because a & or < in it would break the
                // markup.
                s += "<path d=\"M" + number(at) + " " + number(TOP) + " l-3 -5 h6 z\" fill=\"#555\"><title>" +
                     xml_escaped(m.text) + " at " + minutes_text(m.t_ms) + "</title></path>\n";
            }
        }
    }

    static void legend(std::string& s)
    {
        struct Entry {
            const char* text;
            const char* style;
        };
        // The strokes must match those passed to series() in svg(), or the legend names the wrong
        // curves.
        constexpr Entry entries[] = {
            {"source", "stroke=\"#999\" stroke-width=\"4\" stroke-opacity=\"0.6\""},
            {"shown on the LCD", "stroke=\"#1f4e9c\" stroke-width=\"1.4\""},
            {"in the sentence", "stroke=\"#d06000\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\""},
            {"vertical speed", "stroke=\"#2a7a2a\" stroke-width=\"0.9\" stroke-dasharray=\"1.5 2\""},
        };
        double at = LEFT;
        for (const Entry& e : entries) {
            s += "<line x1=\"" + number(at) + "\" x2=\"" + number(at + 22) + "\" y1=\"9\" y2=\"9\" " + e.style + "/>\n";
            s += "<text x=\"" + number(at + 26) + "\" y=\"12.5\">" + e.text + "</text>\n";
            // Text cannot be measured here, so a character is reckoned at 5.6 units: "source"
            // takes 30 + 6 x 5.6 = 63.6, and the next entry starts at 121.6. Longer names push all
            // later entries to the right.
            at += 30 + 5.6 * static_cast<double>(std::string(e.text).size());
        }
        s += "<line x1=\"" + number(at) + "\" x2=\"" + number(at) + "\" y1=\"3\" y2=\"15\" stroke=\"#b00\"/>\n";
        s += "<text x=\"" + number(at + 4) + "\" y=\"12.5\">alarm</text>\n";
        at += 50;
        s += "<path d=\"M" + number(at + 3) + " 15 l-3 -5 h6 z\" fill=\"#555\"/>\n";
        s += "<text x=\"" + number(at + 10) + "\" y=\"12.5\">another screen</text>\n";
    }

    const RunReport& report_;
    Axis altitude_;
    Axis vsi_;
    int64_t t_end_ = 60000;
    double time_step_ = 60000;
};

// Puts two label and value pairs into one row. Nothing is escaped here, since values may carry
// entities such as &nbsp;; the caller escapes text from outside before passing it.
void setup_row(std::string& html, const char* a, const std::string& va, const char* b, const std::string& vb)
{
    html += "<tr><th>" + std::string(a) + "</th><td>" + va + "</td><th>" + b + "</th><td>" + vb + "</td></tr>\n";
}

// Writes the table of holds with a verdict for each, a summary line, and fields to fill in by
// hand.
void sheet(std::string& html, const RunReport& report, const ReportSetup& setup)
{
    // One value serves the verdicts, the column heading and the summary. The page prints it
    // rounded to whole feet, while judge_hold gets it unrounded.
    const double tolerance = report.tolerance_ft(setup.tolerance_ft);
    const std::vector<HoldRow> rows = report.rows();
    html += "<section>\n<h2>Altitude-reporting check</h2>\n";
    if (rows.empty()) {
        // Returning here also guarantees that `highest` points at a row when the summary reads it.
        html += "<p class=\"none\">The profile had no hold the instrument stood at while on.</p>\n</section>\n";
        return;
    }
    html +=
        "<table class=\"sheet\">\n<thead><tr><th>Step</th><th class=\"n\">Set altitude</th>"
        "<th class=\"n\">Shown at 1013.25&nbsp;hPa</th><th>Sentence sent</th><th class=\"n\">Decoded</th>"
        "<th class=\"n\">Differ&shy;ence</th><th>Result at &plusmn;" +
        grouped(std::lround(tolerance)) +
        "&nbsp;ft</th><th class=\"receiver\">Receiver shows</th></tr></thead>\n<tbody>\n";
    std::size_t passed = 0;
    const HoldRow* highest = nullptr;
    for (const HoldRow& row : rows) {
        const HoldVerdict verdict = judge_hold(row, tolerance);
        passed += verdict.pass ? 1 : 0;
        // Strictly greater, so of several holds at the same height the first one is named: with
        // 10,000 ft at steps 3 and 7, the summary says step 3.
        if (highest == nullptr || row.set_ft > highest->set_ft) {
            highest = &row;
        }
        // The cells must follow the order of the eight headings above. Set altitude and sentence
        // are texts and get escaped; the numbers need none.
        html += "<tr><td class=\"n\">" + std::to_string(row.step) + "</td><td class=\"n\">" +
                xml_escaped(row.set_text) + "</td><td class=\"n\">" + grouped(row.shown_ft) +
                "&nbsp;ft</td><td><code>" + xml_escaped(printable_sentence(row.sentence)) + "</code></td>";
        if (row.decoded.ok) {
            // Decoded minus shown: 10,000 decoded against 10,030 shown is a difference of 30 ft
            // downwards.
            html += "<td class=\"n\">" + grouped(row.decoded.altitude_ft) + "&nbsp;ft</td><td class=\"n\">" +
                    signed_grouped(row.decoded.altitude_ft - row.shown_ft) + "&nbsp;ft</td>";
        } else {
            // Two cells here as well, so that the result stays in its column when the sentence
            // could not be decoded.
            html += "<td class=\"n\">&mdash;</td><td class=\"n\">&mdash;</td>";
        }
        if (verdict.pass) {
            html += "<td><span class=\"pass\">PASS</span></td>";
        } else {
            html += "<td><span class=\"fail\">FAIL</span><span class=\"why\">" + xml_escaped(verdict.reason) +
                    "</span></td>";
        }
        // Left empty on purpose of the form: the reading of the receiver is written in on paper.
        html += "<td class=\"receiver\"></td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
    html += "<p class=\"summary\"><strong>" + std::to_string(passed) + " of " + std::to_string(rows.size()) +
            "</strong> holds pass at &plusmn;" + grouped(std::lround(tolerance)) +
            "&nbsp;ft. Highest altitude tested: <strong>" + xml_escaped(highest->set_text) + "</strong> (step " +
            std::to_string(highest->step) + ").</p>\n";
    html +=
        "<div class=\"sign\"><div>Receiver (make, model, serial number)</div><div>Altitude source (serial "
        "number)</div><div>Tested by (name, certificate number)</div><div>Date and signature</div></div>\n";
    html += "</section>\n";
}

}  // namespace

// Builds the page from top to bottom in one string: set-up, plot and, for a run with a profile,
// the check table. Free text such as program, date, line and source names is escaped on its way
// in.
std::string report_html(const RunReport& report, const ReportSetup& setup)
{
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>ZR-50 run report</title>\n<style>";
    html += STYLE;
    html += "</style>\n</head>\n<body>\n<header><h1>ZR-50 run report</h1><p class=\"made\">" +
            xml_escaped(setup.program) + " &middot; " + xml_escaped(setup.date) + "</p></header>\n";

    html += "<section>\n<h2>Set-up</h2>\n<table class=\"setup\">\n";
    setup_row(html,
              "Serial format",
              report_format_name(report.serial_protocol()),
              "Resolution",
              std::to_string(report_resolution_ft(report.serial_resolution())) + "&nbsp;ft");
    // Each name is escaped before joining, so the result goes into its row as it is. An empty list
    // leaves an empty string, which the row below turns into "the sliders".
    std::string sources;
    for (const std::string& name : report.sources()) {
        sources += (sources.empty() ? "" : ", ") + xml_escaped(name);
    }
    setup_row(html, "Line", xml_escaped(setup.line), "QNH", qnh_text(report.qnh()));
    setup_row(html, "Source", sources.empty() ? "the sliders" : sources, "Run time", minutes_text(report.elapsed_ms()));
    html += "</table>\n</section>\n";

    // Built once, so the caption's question about clipped altitudes is answered by the same scale
    // as the picture.
    const Plot plot(report);
    html += "<section>\n<h2>Altitudes over the run</h2>\n<figure>\n" + plot.svg();
    html +=
        "<figcaption>Altitudes in ft on the left: the source's pressure altitude, the altitude the LCD "
        "shows (against QNH) and the pressure altitude decoded from each sentence; vertical speed on the "
        "right.";
    if (plot.clipped()) {
        html += " The scale is the source's: altitudes beyond it, before the source drove, run along its edge.";
    }
    if (report.marks_dropped() > 0) {
        html += " " + std::to_string(report.marks_dropped()) + " later marks are not drawn.";
    }
    html += "</figcaption>\n</figure>\n</section>\n";

    // Without a profile there is no check section at all; a profile without usable holds still
    // gets the heading and a sentence saying so.
    if (report.had_profile()) {
        sheet(html, report, setup);
    }
    html += "</body>\n</html>\n";
    return html;
}
