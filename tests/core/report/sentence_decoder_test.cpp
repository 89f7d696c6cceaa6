// The receiver's decoder against the sentence reference: every sentence it lists reads back as its
// altitude, and one with a broken start mark, check or length is refused.
#include "core/report/sentence_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the reference tables: the bytes to decode and the values they must give. The QNH and
// vertical speed fields are filled just for rows with qnd_extra set; in other rows they stay 0 and
// are not compared.
struct ListedSentence {
    std::string bytes;
    int32_t altitude_ft = 0;  // the pressure altitude after rounding to the resolution
    bool qnd_extra = false;   // from the table with another QNH and a vertical speed
    int32_t qnh_altitude_ft = 0;
    int32_t qnh_hpa = 0;
    int32_t vsi_fpm = 0;
    std::string name;
};

// Splits a table row at its bars and trims the blanks around each cell: "| 1238 ft | 25 ft |"
// gives "1238 ft" and "25 ft". A line without a bar gives no cells.
std::vector<std::string> cells_of(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    std::getline(in, cell, '|');  // before the first bar
    while (std::getline(in, cell, '|')) {
        const auto first = cell.find_first_not_of(' ');
        const auto last = cell.find_last_not_of(' ');
        // A cell of blanks alone has no first character, and substr would throw for that position,
        // so it becomes an empty string.
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    // Blanks after the closing bar read as one more, empty cell, which would upset the cell count
    // that listed_sentences goes by.
    if (!cells.empty() && cells.back().empty()) {
        cells.pop_back();
    }
    return cells;
}

// Reads hex pairs parted by white space: "41 4C 54" gives "ALT". A word that does not start as a
// hex number becomes a zero byte without an error.
std::string bytes_of_hex(const std::string& hex)
{
    std::string bytes;
    std::stringstream in(hex);
    std::string pair;
    while (in >> pair) {
        bytes += static_cast<char>(std::strtol(pair.c_str(), nullptr, 16));
    }
    return bytes;
}

// Halves away from zero, as the reference states it.
int32_t rounded(int32_t altitude, int32_t step)
{
    // With a step of 25 the half is 12 whole feet: 1237 + 12 = 1249 goes down to 1225, while 1238
    // + 12 = 1250 stays 1250.
    const int32_t half = step == 25 ? 12 : step / 2;
    const int32_t a = altitude > 0 ? altitude + half : altitude - half;
    // Integer division cuts towards zero, which suits both signs because the half was added away
    // from zero: -50 at 100 becomes -100 and stays there, and 0 becomes -50 and gives 0.
    return a / step * step;
}

// Reads the document anew at each call. If it cannot be opened the list is empty and the loops
// over it check nothing; ReferenceListsEveryFormat is the test that fails then.
std::vector<ListedSentence> listed_sentences()
{
    std::ifstream file(std::string(ZR50_SOURCE_DIR) + "/docs/serial-formats.md");
    std::vector<ListedSentence> sentences;
    std::string line;
    std::string section;
    while (std::getline(file, line)) {
        // Matches at position 0 alone, so a "### " heading does not replace the section name used
        // in failure messages.
        if (line.rfind("## ", 0) == 0) {
            section = line.substr(3);
            continue;
        }
        const std::vector<std::string> cells = cells_of(line);
        ListedSentence s;
        // Sentence rows are told from headings and prose by their cell count and units, so a
        // column added to a table would make its rows drop out of the list.
        if (cells.size() == 4 && cells[0].find(" ft") != std::string::npos &&
            cells[1].find(" ft") != std::string::npos) {
            s.bytes = bytes_of_hex(cells[3]);
            // stoi stops at the blank before the unit. The table gives the altitude before
            // rounding, but the sentence holds it rounded.
            s.altitude_ft = rounded(std::stoi(cells[0]), std::stoi(cells[1]));
            s.name = section + " " + cells[0] + " at " + cells[1];
        } else if (cells.size() == 6 && cells[2].find(" hPa") != std::string::npos) {
            s.bytes = bytes_of_hex(cells[5]);
            // Unlike the four-cell rows, this altitude is expected back as it stands, without
            // rounding.
            s.altitude_ft = std::stoi(cells[0]);
            s.qnd_extra = true;
            s.qnh_altitude_ft = std::stoi(cells[1]);
            s.qnh_hpa = std::stoi(cells[2]);
            s.vsi_fpm = std::stoi(cells[3]);
            s.name = section + " " + cells[0] + " QNH " + cells[2];
        } else {
            continue;
        }
        sentences.push_back(s);
    }
    return sentences;
}

TEST(SentenceDecoder, ReferenceListsEveryFormat)
{
    const std::vector<ListedSentence> sentences = listed_sentences();
    // Six formats at six altitudes and four resolutions, and QND's two with another QNH.
    ASSERT_EQ(sentences.size(), 6u * 6u * 4u + 2u);
}

TEST(SentenceDecoder, ReadsEveryListedSentenceAsItsAltitude)
{
    for (const ListedSentence& s : listed_sentences()) {
        const DecodedSentence d = decode_sentence(s.bytes);
        ASSERT_TRUE(d.ok) << s.name << ": " << d.error;
        EXPECT_EQ(d.altitude_ft, s.altitude_ft) << s.name;
        if (s.qnd_extra) {
            EXPECT_TRUE(d.has_qnh) << s.name;
            EXPECT_EQ(d.qnh_altitude_ft, s.qnh_altitude_ft) << s.name;
            EXPECT_EQ(d.qnh_hpa, s.qnh_hpa) << s.name;
            EXPECT_EQ(d.vsi_fpm, s.vsi_fpm) << s.name;
        }
    }
}

TEST(SentenceDecoder, QndCarriesQnhAndTheOthersDoNot)
{
    EXPECT_TRUE(decode_sentence("ALT+01238C+01238L1013+0000XCA\r").has_qnh);
    EXPECT_EQ(decode_sentence("ALT+01238C+01238L1013+0000XCA\r").qnh_hpa, 1013);
    EXPECT_FALSE(decode_sentence("#AL +01238T+25DF\r").has_qnh);
    EXPECT_FALSE(decode_sentence("ALT 01238\r").has_qnh);
}

TEST(SentenceDecoder, RefusesEveryListedSentenceWithItsStartMarkChanged)
{
    for (ListedSentence s : listed_sentences()) {
        // The replacement must differ from the byte that was there, hence the second letter for a
        // sentence that starts with X.
        s.bytes[0] = s.bytes[0] == 'X' ? 'Y' : 'X';
        const DecodedSentence d = decode_sentence(s.bytes);
        EXPECT_FALSE(d.ok) << s.name;
        EXPECT_FALSE(d.error.empty()) << s.name;
    }
}

TEST(SentenceDecoder, RefusesAChangedDigitWhereTheFormatCarriesACheck)
{
    int checked = 0;
    for (const ListedSentence& s : listed_sentences()) {
        // Without a check, a changed digit is simply another valid altitude, so these two formats
        // cannot refuse it.
        if (decode_sentence(s.bytes).format == ReceiverFormat::AltSentence ||
            decode_sentence(s.bytes).format == ReceiverFormat::Microair) {
            continue;
        }
        // Every digit of the altitude fields, one at a time, to the next digit.
        for (std::size_t i = 0; i + 3 < s.bytes.size(); ++i) {
            // The loop leaves out the last three bytes, which in "#AL +00403T+25D8\r" are the
            // check D8 and the CR. The digits 25 before them are changed as well.
            if (s.bytes[i] < '0' || s.bytes[i] > '9') {
                continue;
            }
            std::string changed = s.bytes;
            // A 9 wraps to 0 because the next character is a colon, which could be refused for not
            // being a digit and would leave the check untested.
            changed[i] = changed[i] == '9' ? '0' : static_cast<char>(changed[i] + 1);
            const DecodedSentence d = decode_sentence(changed);
            EXPECT_FALSE(d.ok) << s.name << " digit " << i + 1;
            ++checked;
        }
    }
    // Shows that the loops really ran; with an empty list or too many sentences skipped, the test
    // would otherwise pass without a single refusal.
    EXPECT_GT(checked, 700);  // every digit of 74 sentences with a check
}

struct BadSentence {
    // Becomes part of the test's name, so it must be unique and hold letters, digits or
    // underscores.
    const char* name;
    std::string bytes;
    const char* reason;  // a word the refusal must hold
};

class SentenceDecoderRefuses : public ::testing::TestWithParam<BadSentence> {};

TEST_P(SentenceDecoderRefuses, WithTheReason)
{
    const DecodedSentence d = decode_sentence(GetParam().bytes);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.error.find(GetParam().reason), std::string::npos) << d.error;
}

// The check is the low byte of the sum of the bytes before it: "#AL +00403T+25" adds up to 728,
// and 728 - 512 = 216 is D8, so D9 is refused. For 01238 the sum is 735, which gives DF, yet a
// lower-case df is no check. The Microair cases give their length in full: 8 is the STX and seven
// characters, and 9 adds a CR where the ETX belongs.
INSTANTIATE_TEST_SUITE_P(
    BrokenSentences,
    SentenceDecoderRefuses,
    ::testing::Values(BadSentence{"GarminCutShort", "#AL +00403T+25D8", "no CR"},
                      BadSentence{"GarminOneByteMore", "#AL +00403T+25D8\r\r", "after the CR"},
                      BadSentence{"GarminFourDigits", "#AL +0403T+25D8\r", "not a digit"},
                      BadSentence{"GarminLowerCaseCheck", "#AL +01238T+25df\r", "no check"},
                      BadSentence{"GarminWrongCheck", "#AL +00403T+25D9\r", "bad check: D9 sent, D8 summed"},
                      BadSentence{"MagellanNoSign", "$MGL 01238T+2513\r", "no sign"},
                      BadSentence{"AltSixBytes", "ALT 012385\r", "no CR"},
                      BadSentence{"AltLineFeed", "ALT 01238\n", "no CR"},
                      BadSentence{"QndMissingSeparator", "ALT+01238+01238L1013+0000XCA\r", "separator"},
                      BadSentence{"MicroairNoEtx",
                                  std::string("\x02"
                                              "a=01238",
                                              8),
                                  "no ETX"},
                      BadSentence{"MicroairCrForEtx",
                                  std::string("\x02"
                                              "a=01238\r",
                                              9),
                                  "no ETX"},
                      BadSentence{"Empty", "", "no sentence"},
                      BadSentence{"Unknown", "$GPGGA,1\r", "unknown start mark"}),
    [](const ::testing::TestParamInfo<BadSentence>& info) { return std::string(info.param.name); });

TEST(CapturedSentences, SplitAtCrAndAtEtxSkippingLineFeeds)
{
    // The control bytes stand in literals of their own because a hex escape takes in the hex
    // digits after it: "\x02a" would be one character, and so would "\x03A".
    const std::string capture = std::string("#AL +00403T+25D8\r\nALT 01238\r") +
                                "\x02"
                                "a=00400"
                                "\x03" +
                                "ALT 0";
    const std::vector<std::string_view> pieces = split_captured_sentences(capture);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], "#AL +00403T+25D8\r");
    EXPECT_EQ(pieces[1], "ALT 01238\r");
    EXPECT_EQ(pieces[2],
              std::string_view("\x02"
                               "a=00400"
                               "\x03",
                               9));
    // A rest without an end mark is handed over too, not dropped, so that the decoder can refuse
    // it below.
    EXPECT_EQ(pieces[3], "ALT 0");
    EXPECT_TRUE(decode_sentence(pieces[2]).ok);
    EXPECT_FALSE(decode_sentence(pieces[3]).ok);
}

TEST(CapturedSentences, PrintableNamesControlBytes)
{
    // The length of 12 counts the STX, seven characters, the ETX, CR, LF and the 7F, which has no
    // short name in the output and shows as its hex value.
    EXPECT_EQ(printable_sentence(std::string("\x02"
                                             "a=-0050"
                                             "\x03\r\n\x7f",
                                             12)),
              "<STX>a=-0050<ETX><CR><LF><7F>");
}

}  // namespace
