// The page's run report: the session's, gathered at the same event points as zr50-run's and the
// window's, written as one HTML page for the worker to hand the page as a download.
#include <emscripten/emscripten.h>

#include <string>

#include "core/report/run_report.h"
#include "core/session/session.h"
#include "web_glue.h"

extern "C" {

// The run report since the instrument was started (zr50_init), as one HTML page, into
// zr50_result(); `date` and `line` are the page's ("2027-01-04 05:30 UTC", "9600,8N1").
EMSCRIPTEN_KEEPALIVE int zr50_report_html(const char* date, const char* line)
{
    ReportSetup setup;
    setup.program = "ZR-50 page " ZR50_VERSION;
    setup.date = date != nullptr ? date : "";
    setup.line = line != nullptr ? line : "";
    web::result = report_html(web::session.report(), setup);
    return static_cast<int>(web::result.size());
}

}  // extern "C"
