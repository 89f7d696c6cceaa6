// simulator/feed/zr50.xml, the FlightGear generic protocol that sends the live feed: well-formed
// for xmllint, of the generic protocol's form, and the line it makes is one the parser reads
// back as the right hPa, ft/min and C.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <sys/wait.h>

#include "core/net/feed.h"

namespace {

const std::string PROTOCOL_FILE = std::string(ZR50_SOURCE_DIR) + "/simulator/feed/zr50.xml";
const std::string OUTPUT = "/PropertyList/generic/output";

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a shell command and collects what it prints (standard error too).
CommandResult run(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
        result.output += chunk.data();
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The string value of an XPath expression over the protocol file, read by xmllint itself.
std::string xpath(const std::string& expression)
{
    const CommandResult result = run(std::string("'") + ZR50_XMLLINT + "' --xpath 'string(" + expression + ")' '"
                           + PROTOCOL_FILE + "'");
    EXPECT_EQ(result.status, 0) << expression << ": " << result.output;
    std::string text = result.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::string chunk_field(int chunk, const char* field)
{
    return xpath(OUTPUT + "/chunk[" + std::to_string(chunk) + "]/" + field);
}

// A separator as FlightGear reads it: a keyword or the text itself.
std::string separator(const std::string& text)
{
    static const std::map<std::string, std::string> keywords = {
        {"newline", "\n"}, {"tab", "\t"}, {"formfeed", "\f"}, {"carriagereturn", "\r"}, {"verticaltab", "\v"}};
    const auto found = keywords.find(text);
    return found != keywords.end() ? found->second : text;
}

// True when `format` holds exactly one printf conversion, ending in `conversion`, and no other
// '%' than "%%": only then may it be handed to snprintf with one argument.
bool one_conversion(const std::string& format, char conversion)
{
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < format.size() && std::string_view("-+ #0123456789.").find(format[j]) != std::string_view::npos) {
            ++j;
        }
        if (j == format.size() || format[j] != conversion) {
            return false;
        }
        ++conversions;
        i = j;
    }
    return conversions == 1;
}

// The example aircraft: 24.89 inHg is about 842.9 hPa (near 5,000 ft), descending at 12.5 ft/s.
const std::map<std::string, double> PROPERTIES = {
    {"/environment/pressure-inhg", 24.89},
    {"/velocities/vertical-speed-fps", -12.5},
    {"/environment/temperature-degc", -3.4},
};
constexpr double HPA_PER_INHG = 33.8638866667;

TEST(FeedProtocolFile, IsWellFormedForXmllint)
{
    const CommandResult result = run(std::string("'") + ZR50_XMLLINT + "' --noout '" + PROTOCOL_FILE + "'");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

TEST(FeedProtocolFile, HasTheGenericProtocolsOutputForm)
{
    EXPECT_EQ(xpath("name(/*)"), "PropertyList");
    EXPECT_EQ(xpath("count(" + OUTPUT + ")"), "1");
    EXPECT_EQ(xpath("count(/PropertyList/generic/input)"), "0") << "FlightGear only sends";
    EXPECT_EQ(xpath(OUTPUT + "/binary_mode"), "false");
    EXPECT_EQ(xpath(OUTPUT + "/var_separator"), ",");
    EXPECT_EQ(xpath(OUTPUT + "/line_separator"), "newline");
    ASSERT_EQ(xpath("count(" + OUTPUT + "/chunk)"), "3");
    for (int chunk = 1; chunk <= 3; ++chunk) {
        for (const char* field : {"name", "type", "format", "node", "factor"}) {
            EXPECT_EQ(xpath("count(" + OUTPUT + "/chunk[" + std::to_string(chunk) + "]/" + field + ")"), "1")
                << "chunk " << chunk << " needs one <" << field << ">";
        }
        EXPECT_EQ(chunk_field(chunk, "type"), "float") << "chunk " << chunk;
        EXPECT_TRUE(PROPERTIES.count(chunk_field(chunk, "node")) == 1)
            << "chunk " << chunk << " reads " << chunk_field(chunk, "node");
    }
}

TEST(FeedProtocolFile, TheLineItMakesParsesBackAsHpaFeetPerMinuteAndCelsius)
{
    std::string line;
    const std::string var_separator = separator(xpath(OUTPUT + "/var_separator"));
    for (int chunk = 1; chunk <= 3; ++chunk) {
        const std::string node = chunk_field(chunk, "node");
        const auto property = PROPERTIES.find(node);
        ASSERT_NE(property, PROPERTIES.end()) << "chunk " << chunk << " reads " << node;
        const std::string format = chunk_field(chunk, "format");
        ASSERT_TRUE(one_conversion(format, 'f')) << "chunk " << chunk << " format " << format;
        const std::string factor_text = chunk_field(chunk, "factor");
        const std::string offset_text = chunk_field(chunk, "offset");
        const double factor = factor_text.empty() ? 1.0 : std::stod(factor_text);
        const double offset = offset_text.empty() ? 0.0 : std::stod(offset_text);

        // FlightGear sends offset + value * factor through the chunk's format.
        std::array<char, 64> field{};
        const int written = std::snprintf(field.data(), field.size(), format.c_str(), offset + property->second * factor);
        ASSERT_GT(written, 0);
        ASSERT_LT(static_cast<std::size_t>(written), field.size());
        line += (chunk > 1 ? var_separator : "") + std::string(field.data());
    }
    line += separator(xpath(OUTPUT + "/line_separator"));

    FeedSample sample;
    FeedReject reject = FeedReject::TooLong;
    ASSERT_TRUE(parse_feed_datagram(line.data(), line.size(), sample, reject))
        << line << " rejected: " << feed_reject_name(reject);
    EXPECT_NEAR(sample.pressure_hpa, 24.89 * HPA_PER_INHG, 0.01) << line;
    EXPECT_NEAR(sample.vsi_fpm, -750, 0.5) << line;
    EXPECT_NEAR(sample.oat_c, -3.4, 0.05) << line;
}

}  // namespace
