// Text inside XML and HTML: the five special characters as entities, a line end as a reference
// (kept in an attribute), and the control bytes XML 1.0 cannot carry at all as \xHH.
#pragma once

#include <string>
#include <string_view>

void append_xml_escaped(std::string& xml, std::string_view text);
std::string xml_escaped(std::string_view text);
