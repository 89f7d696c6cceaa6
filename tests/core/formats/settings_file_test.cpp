// Which settings files the window reads, which it sets aside as a later version's and which as
// unreadable, with the reason it gives: a table of files as QSettings writes them and as damage,
// cut-offs and other programs leave them.
#include <gtest/gtest.h>

#include <string>

#include "core/formats/settings_file.h"

namespace {

// Runs check_settings_file over a table of file contents and compares the verdict and the reason
// given. Each SettingsCase row carries the raw bytes, so NULs, control bytes and broken UTF-8 can
// be tried without touching the disk. KNOWN is the newest format the check is told it understands:
// a file with format 1 passes and one with format 2 counts as newer, so raising it shifts the rows
// built around those numbers. A last test pins the suffix belonging to each verdict.
constexpr int KNOWN = 1;

struct SettingsCase {
    const char* name;
    // A std::string and not a char pointer, since some rows hold NUL bytes in the middle.
    std::string bytes;
    SettingsFileVerdict verdict;
    const char* why;  // what the reason must hold; "" for a readable file
};

// Empty fixture that ties the table below to the test body.
class SettingsFileCheckTest : public ::testing::TestWithParam<SettingsCase> {};

// For a readable file the reason must be exactly empty and the row's own why goes unused. For the
// others why is looked for as a part of the reason, so it must not be left empty there, as an
// empty text is found in anything.
TEST_P(SettingsFileCheckTest, GivesTheVerdictAndItsReason)
{
    const SettingsCase& c = GetParam();
    const SettingsFileCheck check = check_settings_file(c.bytes, KNOWN);
    EXPECT_EQ(check.verdict, c.verdict) << check.why;
    if (c.verdict == SettingsFileVerdict::Readable) {
        EXPECT_EQ(check.why, "");
    } else {
        EXPECT_NE(check.why.find(c.why), std::string::npos) << check.why;
        EXPECT_EQ(check.why.find('\n'), std::string::npos) << "one line: " << check.why;
    }
}

// The doubled backslashes put a backslash and an n into the file, not a line end, so the quoted
// memory value stays on one line.
const std::string WRITTEN =
    "[General]\nformat=1\n\n[window]\nx=40\ny=30\nzoom=1.5\n\n[instrument]\nmemory=\"zr50 "
    "instrument memory 1\\nvsi_zero_count 0\\nvsi_drift 0\\n\"\n";

// Byte positions count from 0: "[General]" and its line end take 10 bytes and "format=1" 8 more,
// so the control byte is at 18, the NUL after the line end at 19 and the bad byte after "name=" at
// 24. NulInside passes its length of 21 because the text would otherwise end at the NUL. CutOff
// keeps 40 bytes, which stops after the z of zoom. A format line counts under [General] or before
// any group, but not under [window]. FormatHuge is unreadable, not newer.
INSTANTIATE_TEST_SUITE_P(
    Files,
    SettingsFileCheckTest,
    ::testing::Values(
        SettingsCase{"AsWritten", WRITTEN, SettingsFileVerdict::Readable, ""},
        SettingsCase{"WithCrlfCommentsAndUnknownKeys",
                     "; edited by hand\r\n[General]\r\nformat = 1\r\ntheme=dark\r\n[later]\r\nthing=2\r\n",
                     SettingsFileVerdict::Readable,
                     ""},
        SettingsCase{"FormatBeforeAnyGroup", "format=1\n[window]\nzoom=2\n", SettingsFileVerdict::Readable, ""},
        SettingsCase{"LaterFormat",
                     "[General]\nformat=2\n[window]\nzoom=3\n",
                     SettingsFileVerdict::NewerVersion,
                     "format 2, newer than this version's 1"},
        SettingsCase{"NoFormatLine", "[window]\nzoom=2\n", SettingsFileVerdict::Unreadable, "no format= line"},
        SettingsCase{
            "FormatInAnotherGroup", "[window]\nformat=1\n", SettingsFileVerdict::Unreadable, "no format= line"},
        SettingsCase{"FormatNotANumber",
                     "[General]\nformat=one\n",
                     SettingsFileVerdict::Unreadable,
                     "line 2: its format 'one' is not one any version writes"},
        SettingsCase{"FormatZero", "[General]\nformat=0\n", SettingsFileVerdict::Unreadable, "its format '0'"},
        SettingsCase{"FormatHuge",
                     "[General]\nformat=99999999999999\n",
                     SettingsFileVerdict::Unreadable,
                     "not one any version writes"},
        SettingsCase{"Empty", "", SettingsFileVerdict::Unreadable, "it is empty"},
        SettingsCase{"OnlyBlankLines", "\n \r\n", SettingsFileVerdict::Unreadable, "it is empty"},
        SettingsCase{"AllNul", std::string(512, '\0'), SettingsFileVerdict::Unreadable, "NUL bytes (from byte 0)"},
        SettingsCase{"NulInside",
                     std::string("[General]\nformat=1\n\0\n", 21),
                     SettingsFileVerdict::Unreadable,
                     "NUL bytes (from byte 19)"},
        SettingsCase{
            "ControlByte", "[General]\nformat=1\x1b[2J\n", SettingsFileVerdict::Unreadable, "control byte at byte 18"},
        SettingsCase{"NotUtf8",
                     "[General]\nformat=1\nname=\xff\xfe\n",
                     SettingsFileVerdict::Unreadable,
                     "not UTF-8 text (byte 24)"},
        SettingsCase{
            "OverlongUtf8", "[General]\nformat=1\nname=\xc0\xaf\n", SettingsFileVerdict::Unreadable, "not UTF-8"},
        SettingsCase{"CutOff", WRITTEN.substr(0, 40), SettingsFileVerdict::Unreadable, "is cut off (no line end)"},
        SettingsCase{"AnotherProgramsText",
                     "Buy milk\n",
                     SettingsFileVerdict::Unreadable,
                     "line 1 is neither a [group] nor a key=value: 'Buy milk'"},
        SettingsCase{"GroupNotClosed",
                     "[General\nformat=1\n",
                     SettingsFileVerdict::Unreadable,
                     "line 1 opens a group it does not close"},
        SettingsCase{"Utf8Text",
                     "[General]\nformat=1\n[folders]\nreplay=/home/p\xc3\xa9lot/\xe2\x9c\x88\n",
                     SettingsFileVerdict::Readable,
                     ""}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

TEST(SettingsFileCheck, SuffixesSayWhy)
{
    // A readable file has no suffix; the other two must differ so that the name tells the cases
    // apart.
    EXPECT_EQ(settings_set_aside_suffix(SettingsFileVerdict::Readable), "");
    EXPECT_EQ(settings_set_aside_suffix(SettingsFileVerdict::NewerVersion), ".newer-version");
    EXPECT_EQ(settings_set_aside_suffix(SettingsFileVerdict::Unreadable), ".unreadable");
}

}  // namespace
