// The check sheet for machines: CSV for a spreadsheet, JUnit XML for CI (one case per hold, a
// failed hold a failure with its reason).
#include <cmath>
#include <cstdio>
#include <string>

#include "core/report/report_text.h"
#include "core/report/run_report.h"
#include "core/text/xml_text.h"

namespace {

// A CSV field in double quotes, its quotes doubled.
std::string csv_quoted(std::string_view text)
{
    std::string out = "\"";
    // Commas and line breaks pass through as they are, since inside the quotes they don't end the
    // field; a"b comes out as "a""b".
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// Seconds with two decimals, as the JUnit time attribute takes them: 28350 ms gives "28.35".
std::string seconds_text(int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(ms) / 1000.0);
    return text;
}

// The step number keeps two holds at the same altitude apart as test cases, as in "step 3: hold
// 1,500 ft".
std::string hold_name(const HoldRow& row)
{
    return "step " + std::to_string(row.step) + ": hold " + row.set_text;
}

}  // namespace

std::string report_csv(const RunReport& report, const ReportSetup& setup)
{
    // Settled once before the loop, so each row is judged against, and prints, the same figure.
    const double tolerance = report.tolerance_ft(setup.tolerance_ft);
    std::string csv = "step,set_ft,shown_ft,sentence,decoded_ft,difference_ft,tolerance_ft,result,reason\n";
    char number[32];
    for (const HoldRow& row : report.rows()) {
        const HoldVerdict verdict = judge_hold(row, tolerance);
        std::snprintf(number, sizeof number, "%g", row.set_ft);
        csv += std::to_string(row.step) + "," + number + "," + std::to_string(row.shown_ft) + "," +
               csv_quoted(printable_sentence(row.sentence)) + ",";
        // The difference is signed, sent minus shown: 1600 sent against 1500 shown gives 100. A
        // refused sentence has neither number, so the lone comma in the other branch leaves both
        // fields empty and the row still has the header's nine columns.
        if (row.decoded.ok) {
            csv +=
                std::to_string(row.decoded.altitude_ft) + "," + std::to_string(row.decoded.altitude_ft - row.shown_ft);
        } else {
            csv += ",";
        }
        std::snprintf(number, sizeof number, "%g", tolerance);
        csv += std::string(",") + number + "," + (verdict.pass ? "pass" : "fail") + "," + csv_quoted(verdict.reason) +
               "\n";
    }
    return csv;
}

std::string report_junit(const RunReport& report, const ReportSetup& setup)
{
    const double tolerance = report.tolerance_ft(setup.tolerance_ft);
    const std::vector<HoldRow> rows = report.rows();
    std::size_t failures = 0;
    // The cases are built apart because the failure count stands in the opening tags, ahead of
    // them, and is known only after the loop.
    std::string cases;
    for (const HoldRow& row : rows) {
        const HoldVerdict verdict = judge_hold(row, tolerance);
        // The time is how long the hold really stood, not how long it was to stand.
        cases += "    <testcase classname=\"check sheet\" name=\"" + xml_escaped(hold_name(row)) + "\" time=\"" +
                 seconds_text(row.held_ms) + "\"";
        if (verdict.pass) {
            cases += "/>\n";
            continue;
        }
        ++failures;
        cases += ">\n      <failure type=\"tolerance\" message=\"" + xml_escaped(verdict.reason) + "\">" +
                 xml_escaped(printable_sentence(row.sentence)) + "</failure>\n    </testcase>\n";
    }
    // Both the outer and the inner element carry these counts, as there is a single suite; with no
    // holds it is written with zeros.
    const std::string counts =
        "tests=\"" + std::to_string(rows.size()) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"check sheet\" " + counts +
           ">\n  <testsuite name=\"" + xml_escaped(setup.program) + " check sheet\" " + counts + " skipped=\"0\">\n" +
           cases + "  </testsuite>\n</testsuites>\n";
}
