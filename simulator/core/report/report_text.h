// Numbers as a reader of the sheet reads them, for the report's writers.
#pragma once

#include <cstdint>
#include <string>

// "35,000"; "-1,250".
std::string grouped(long value);
// "+12", "-3", "0".
std::string signed_grouped(long value);
// "28:20" for a run time in ms; hours lead past an hour: "1:02:05".
std::string minutes_text(int64_t ms);
// "1013.25 hPa (29.92 inHg)" from thousandths of a millibar.
std::string qnh_text(uint32_t qnh);
