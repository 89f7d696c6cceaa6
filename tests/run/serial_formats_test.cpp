// The installers' page docs/serial-formats.md against zr50-run itself: for a row of its examples,
// the program is taken along the page's own menu path (each screen text checked on the way), set
// to the row's altitude, and the sentence it prints must be the row's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
// GCC 12 with the sanitizers warns of an uninitialised std::function inside libstdc++'s regex
// compiler, where none is: a false positive in the library's code, not in ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "script_run.h"
#include "support/test_names.h"

namespace {

const std::string PAGE = ZR50_SOURCE_DIR "/docs/serial-formats.md";

// What the page says about choosing a format and a resolution, and its example rows.
struct Page {
    int main_steps = -1;
    std::string main_item;
    int format_row = -1;
    std::string factory_row;
    int resolution_row = -1;
    std::string resolution_label;                    // "SP RES: "
    std::vector<std::string> resolutions;            // "1 ft", "10 ft", ...
    std::map<std::string, int> format_steps;         // "MAGELLAN" -> 1
    std::map<std::string, std::string> format_rows;  // "MAGELLAN" -> "SP: MAGELLAN"
    std::map<std::string, std::string> bytes;        // "MAGELLAN|-50|100 ft" -> "24 4D ..."
};

std::string row_key(const std::string& format, int32_t altitude, const std::string& resolution)
{
    return format + "|" + std::to_string(altitude) + "|" + resolution;
}

std::vector<std::string> split_list(const std::string& text)
{
    std::vector<std::string> items;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        const std::size_t start = item.find_first_not_of(' ');
        items.push_back(start == std::string::npos ? "" : item.substr(start));
    }
    return items;
}

Page read_page()
{
    Page page;
    const std::string text = read_file(PAGE);
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"(Turn the knob clockwise (\d+) steps? to \*\*([^*]+)\*\*)"))) {
        page.main_steps = std::stoi(m[1]);
        page.main_item = m[2];
    }
    if (std::regex_search(
            text, m, std::regex(R"(Format: turn the knob clockwise (\d+) steps? to the row \*\*([^*]+)\*\*)"))) {
        page.format_row = std::stoi(m[1]);
        page.factory_row = m[2];
    }
    if (std::regex_search(
            text,
            m,
            std::regex(
                R"(Resolution: the row \*\*([^*]+: )[^*]+\*\*, (\d+) steps? clockwise from [^,]+, the same way: ([^\n]+))"))) {
        page.resolution_label = m[1];
        page.resolution_row = std::stoi(m[2]);
        page.resolutions = split_list(m[3]);
    }
    std::string format;
    std::istringstream lines(text);
    const std::regex choice(R"(Row \*\*([^*]+)\*\*: (the factory setting|(\d+) steps? clockwise))");
    const std::regex example(R"(\| (-?\d+) ft \| ([^|]+) \| `[^`]*` \| ([0-9A-F ]+) \|)");
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("## ", 0) == 0) {
            format = line.substr(3);
        } else if (std::regex_search(line, m, choice)) {
            page.format_rows[format] = m[1];
            page.format_steps[format] = m[3].matched ? std::stoi(m[3]) : 0;
        } else if (std::regex_match(line, m, example)) {
            page.bytes[row_key(format, std::stoi(m[1]), m[2])] = m[3];
        }
    }
    return page;
}

std::string regex_escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}/").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// "serial: ALT 01250\r" -> the bytes the receiver got.
std::string unescaped(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
        } else if (text[i + 1] == 'r') {
            bytes += '\r';
            ++i;
        } else if (text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

std::string hex_of(const std::string& bytes)
{
    std::string text;
    for (const char c : bytes) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%s%02X", text.empty() ? "" : " ", static_cast<unsigned char>(c));
        text += byte;
    }
    return text;
}

std::string last_sentence(const std::string& out)
{
    std::string last;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("serial: ", 0) == 0) {
            last = line.substr(8);
        }
    }
    return last;
}

struct ExampleRow {
    const char* format;
    const char* resolution;
    int32_t altitude;
};

std::string row_name(const ::testing::TestParamInfo<ExampleRow>& info)
{
    return camel_name(info.param.format) + "_" + camel_name(info.param.resolution) + "_" +
           signed_name(info.param.altitude);
}

class SerialFormatsPage : public ::testing::TestWithParam<ExampleRow> {};

void keys(std::string& script, const char* key, int times)
{
    for (int i = 0; i < times; ++i) {
        script += std::string("key ") + key + "\nrun 2\n";
    }
}

TEST(SerialFormatsPageText, NamesTheMenuPathAndEveryFormat)
{
    const Page page = read_page();
    EXPECT_GT(page.main_steps, 0);
    EXPECT_FALSE(page.main_item.empty());
    EXPECT_GT(page.format_row, 0);
    EXPECT_GT(page.resolution_row, 0);
    EXPECT_EQ(page.resolutions.size(), 4u);
    EXPECT_EQ(page.format_steps.size(), 6u);
    // Six formats, four resolutions and six altitudes each.
    EXPECT_EQ(page.bytes.size(), 6u * 4u * 6u);
}

// One run of zr50-run: the VSI zeroed at rest, then the page's path to the format and the
// resolution, every text on the way checked by `expect selected`; one sentence printed at the end.
TEST_P(SerialFormatsPage, RowIsWhatZr50RunSends)
{
    const ExampleRow row = GetParam();
    const Page page = read_page();
    ASSERT_TRUE(page.format_steps.count(row.format)) << "no section " << row.format << " in " << PAGE;
    const std::string key = row_key(row.format, row.altitude, row.resolution);
    ASSERT_TRUE(page.bytes.count(key)) << "no example row " << key << " in " << PAGE;
    int resolution_steps = -1;
    for (std::size_t i = 0; i < page.resolutions.size(); ++i) {
        if (page.resolutions[i] == row.resolution) {
            resolution_steps = static_cast<int>(i);
        }
    }
    ASSERT_GE(resolution_steps, 0) << row.resolution;
    ASSERT_GT(page.resolution_row, page.format_row);

    std::string script = "on\nset altitude " + std::to_string(row.altitude) +
                         " ft\nserial off\nwait power == running within 100\nzero vsi\n";
    keys(script, "select", 1);
    keys(script, "cw", page.main_steps);
    script += "expect selected ^" + regex_escaped(page.main_item) + "$\n";
    keys(script, "select", 1);
    keys(script, "cw", page.format_row);
    script += "expect selected ^" + regex_escaped(page.factory_row) + "$\n";
    keys(script, "select", 1);
    keys(script, "cw", page.format_steps.at(row.format));
    script += "expect selected ^" + regex_escaped(page.format_rows.at(row.format)) + "$\n";
    keys(script, "select", 1);
    keys(script, "cw", page.resolution_row - page.format_row);
    script += "expect selected ^" + regex_escaped(page.resolution_label + page.resolutions[0]) + "$\n";
    keys(script, "select", 1);
    keys(script, "cw", resolution_steps);
    script += "expect selected ^" + regex_escaped(page.resolution_label + row.resolution) + "$\n";
    keys(script, "select", 1);
    script += "serial on\nrun 1\n";

    child_process::Child child({"-"});
    ASSERT_TRUE(child.started());
    child.write(script);
    child.close_input();
    ASSERT_EQ(child.wait_exit(), 0) << child.err() << "\nscript:\n" << script;
    EXPECT_EQ(count_lines_starting(child.out(), "serial: "), 1) << child.out();
    EXPECT_EQ(hex_of(unescaped(last_sentence(child.out()))), page.bytes.at(key))
        << "zr50-run sent '" << last_sentence(child.out()) << "'; the page's row " << key
        << " differs: regenerate it with cmake --build build --target serial-formats";
}

// Every format, every resolution and every kind of altitude at least once: below zero (a half
// rounding away from zero at 100 ft), zero, the 25 ft half, high.
INSTANTIATE_TEST_SUITE_P(Rows,
                         SerialFormatsPage,
                         ::testing::Values(ExampleRow{"GARMIN AT", "1 ft", -1250},
                                           ExampleRow{"GARMIN AT", "25 ft", 0},
                                           ExampleRow{"MAGELLAN", "100 ft", -50},
                                           ExampleRow{"MAGELLAN", "10 ft", 34994},
                                           ExampleRow{"NSTAR/GRMIN", "25 ft", 1238},
                                           ExampleRow{"TRIMB/GRMIN", "10 ft", 34994},
                                           ExampleRow{"TRIMB/GRMIN", "1 ft", -50},
                                           ExampleRow{"QND", "1 ft", 12500},
                                           ExampleRow{"QND", "100 ft", -1250},
                                           ExampleRow{"MICROAIR", "100 ft", -1250},
                                           ExampleRow{"MICROAIR", "1 ft", -50}),
                         row_name);

}  // namespace
