// Every screen of the gallery, read as text: docs/screens/gallery.zr50 runs with a dump in place of
// each picture it draws, and each dump's lcd_text is the reading that docs/screens/readings.txt
// gives for that picture. With ZR50_UPDATE_REFERENCES=1 the table is written from the run instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/script/script_reader.h"
#include "script_run.h"

namespace {

const std::string screens_dir = std::string(ZR50_SOURCE_DIR) + "/docs/screens";
const std::string frame_prefix = "frame docs/screens/";

struct Picture {
    std::string name;
    std::string reading;  // as dump prints it: escaped
};

// The gallery script with `dump` for each `frame docs/screens/NAME`, and the names in order.
std::string script_without_pictures(std::vector<std::string>& names)
{
    std::istringstream lines(read_file(screens_dir + "/gallery.zr50"));
    std::string script;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(frame_prefix, 0) == 0) {
            names.push_back(line.substr(frame_prefix.size()));
            line = "dump";
        }
        script += line + "\n";
    }
    return script;
}

std::vector<Picture> gallery_readings()
{
    std::vector<std::string> names;
    const ScriptRun r = run_script_text(script_without_pictures(names));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Picture> pictures;
    std::istringstream lines(r.out);
    std::size_t next = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("lcd_text=", 0) == 0 && next < names.size()) {
            pictures.push_back({names[next++], line.substr(9)});
        }
    }
    EXPECT_EQ(pictures.size(), names.size()) << "a dump without lcd_text";
    return pictures;
}

std::string escaped(const std::string& text)
{
    std::string out;
    append_escaped(out, text.data(), text.size());
    return out;
}

// The dump's \xHH and \\ taken back to bytes, so the table holds the reading as it reads.
std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            out.push_back(text[++i]);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// NAME<TAB>READING lines; '#' starts a comment line.
std::map<std::string, std::string> expected_readings()
{
    std::map<std::string, std::string> table;
    std::istringstream lines(read_file(screens_dir + "/readings.txt"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) {
            continue;
        }
        table[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return table;
}

bool updating()
{
    const char* flag = std::getenv("ZR50_UPDATE_REFERENCES");
    return flag != nullptr && std::string(flag) == "1";
}

TEST(GalleryReadings, EveryPictureReadsAsTheTableSays)
{
    const std::vector<Picture> pictures = gallery_readings();
    ASSERT_FALSE(pictures.empty());
    if (updating()) {
        std::map<std::string, std::string> table;
        for (const Picture& p : pictures) {
            table[p.name] = unescaped(p.reading);
        }
        std::ofstream out(screens_dir + "/readings.txt", std::ios::trunc);
        out << "# What each picture of the gallery reads as text (the LCD reading of zr50-run's dump).\n"
               "# Checked by runner_tests GalleryReadings; ZR50_UPDATE_REFERENCES=1 rewrites it.\n";
        for (const auto& [name, reading] : table) {
            out << name << '\t' << reading << '\n';
        }
        GTEST_SKIP() << "readings.txt rewritten";
    }
    const std::map<std::string, std::string> table = expected_readings();
    std::map<std::string, int> seen;
    for (const Picture& p : pictures) {
        ++seen[p.name];
        const auto row = table.find(p.name);
        if (row == table.end()) {
            ADD_FAILURE() << p.name << " has no row in docs/screens/readings.txt; it reads " << p.reading;
            continue;
        }
        EXPECT_EQ(p.reading, escaped(row->second)) << p.name;
    }
    for (const auto& [name, reading] : table) {
        EXPECT_EQ(seen.count(name), 1u) << name << " is in readings.txt but the gallery draws no such picture";
    }
}

}  // namespace
