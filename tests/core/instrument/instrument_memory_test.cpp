// The instrument's memory as text: a good text is taken whole; a damaged or foreign one (or one out
// of range) gives the first run and a note that says why, never a half-taken memory; what is
// written reads back; and power-on keeps the memory, as the firmware keeps its zero across OFF and ON.
#include <gtest/gtest.h>

#include <string>

#include "core/instrument/instrument_memory.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "recording_panel.h"
#include "support/test_names.h"

namespace {

TEST(InstrumentMemoryText, WhatIsWrittenReadsBackWithoutANote)
{
    for (const InstrumentMemory memory :
         {InstrumentMemory{2048, 0}, InstrumentMemory{4096, -100}, InstrumentMemory{1, 100}, FIRST_RUN_MEMORY}) {
        const InstrumentMemoryRead read = read_instrument_memory(instrument_memory_text(memory));
        EXPECT_EQ(read.memory, memory) << instrument_memory_text(memory);
        EXPECT_EQ(read.note, "");
    }
}

TEST(InstrumentMemoryText, TheTextIsTheDocumentedOne)
{
    EXPECT_EQ(instrument_memory_text({2048, -7}), "zr50 instrument memory 1\nvsi_zero_count 2048\nvsi_drift -7\n");
}

TEST(InstrumentMemoryText, CommentsBlankLinesCrlfAndAnyOrderAreTaken)
{
    const InstrumentMemoryRead read = read_instrument_memory(
        "# kept by zr50-run\r\n\r\nzr50 instrument memory 1\r\nvsi_drift -12\r\n  vsi_zero_count\t1999 \r\n");
    EXPECT_EQ(read.memory, (InstrumentMemory{1999, -12}));
    EXPECT_EQ(read.note, "");
}

TEST(InstrumentMemoryText, NothingYetIsAFirstRunWithoutANote)
{
    for (const char* text : {"", "\n", " \r\n"}) {
        const InstrumentMemoryRead read = read_instrument_memory(text);
        EXPECT_EQ(read.memory, FIRST_RUN_MEMORY);
        EXPECT_EQ(read.note, "");
    }
}

// A file whose first line is another's is foreign, and must not be replaced; a memory cut off in
// its header, or damaged below it, is this program's own and is written afresh.
TEST(InstrumentMemoryText, OnlyAnotherFirstLineMakesATextForeign)
{
    struct Case {
        std::string text;
        bool foreign;
    };
    const Case cases[] = {
        {"Buy milk\n", true},
        {"zr50 instrument memory 2\nvsi_zero_count 1\nvsi_drift 0\n", true},
        {"# a comment\n[General]\n", true},
        {"zr50 instrument memory 1\nvsi_zero_count 99999\n", false},
        {"zr50 instrument memory 1\nvsi_zero", false},
        {"zr50 instrum", false},
        {"zr50 instrum\n", true},  // a whole first line that only starts like the header
    };
    for (const Case& c : cases) {
        const InstrumentMemoryRead read = read_instrument_memory(c.text);
        EXPECT_EQ(!read.foreign.empty(), c.foreign) << c.text;
        EXPECT_EQ(read.memory, FIRST_RUN_MEMORY) << c.text;
        EXPECT_NE(read.note, "") << c.text;
    }
}

struct BadMemory {
    const char* name;
    std::string text;
    const char* why;  // what the note must name
};

class BadMemoryText : public ::testing::TestWithParam<BadMemory> {};

TEST_P(BadMemoryText, GivesTheFirstRunAndANoteSayingWhy)
{
    const BadMemory& c = GetParam();
    const InstrumentMemoryRead read = read_instrument_memory(c.text);
    EXPECT_EQ(read.memory, FIRST_RUN_MEMORY) << "nothing of it is taken";
    EXPECT_NE(read.note.find(c.why), std::string::npos) << read.note;
    EXPECT_NE(read.note.find("first run"), std::string::npos) << read.note;
    EXPECT_EQ(read.note.find('\n'), std::string::npos) << "one line: " << read.note;
}

const std::string HEADER = "zr50 instrument memory 1\n";

INSTANTIATE_TEST_SUITE_P(
    Cases,
    BadMemoryText,
    ::testing::Values(
        BadMemory{"Foreign file", "[General]\nzoom=2\n", "not an instrument memory"},
        BadMemory{"Later version",
                  "zr50 instrument memory 2\nvsi_zero_count 2048\nvsi_drift 0\n",
                  "not an instrument memory"},
        BadMemory{"Random bytes", std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11), "not an instrument memory"},
        BadMemory{"Zero out of range", HEADER + "vsi_zero_count 4097\nvsi_drift 0\n", "out of range 0..4096"},
        BadMemory{"Negative zero", HEADER + "vsi_zero_count -1\nvsi_drift 0\n", "out of range 0..4096"},
        BadMemory{"Drift out of range", HEADER + "vsi_zero_count 2048\nvsi_drift 101\n", "out of range -100..100"},
        BadMemory{"Drift below range", HEADER + "vsi_zero_count 2048\nvsi_drift -101\n", "out of range -100..100"},
        BadMemory{"Not a number", HEADER + "vsi_zero_count 20x8\nvsi_drift 0\n", "not a whole number"},
        BadMemory{"Plus sign", HEADER + "vsi_zero_count 2048\nvsi_drift +5\n", "holds '+5', not a whole number"},
        BadMemory{"Two values", HEADER + "vsi_zero_count 2048 7\nvsi_drift 0\n", "holds '2048 7', not a whole number"},
        BadMemory{"Huge negative", HEADER + "vsi_zero_count 2048\nvsi_drift -99999999999999999999\n", "not a whole number"},
        BadMemory{
            "Huge number", HEADER + "vsi_zero_count 99999999999999999999999\nvsi_drift 0\n", "not a whole number"},
        BadMemory{"Missing value", HEADER + "vsi_zero_count\nvsi_drift 0\n", "not a whole number"},
        BadMemory{"Unknown entry", HEADER + "vsi_zero_count 2048\nvsi_drift 0\nqnh 1013250\n", "unknown entry 'qnh'"},
        BadMemory{"Twice", HEADER + "vsi_zero_count 2048\nvsi_zero_count 2000\nvsi_drift 0\n", "twice"},
        BadMemory{"Cut short", HEADER + "vsi_zero_count 2048\n", "no 'vsi_drift'"},
        BadMemory{"Only comments", "# nothing\n", "no header"}),
    [](const ::testing::TestParamInfo<BadMemory>& info) { return camel_name(info.param.name); });

using InstrumentMemoryInFirmware = InstrumentTest;

// The memory is what survives OFF and ON: restored before ON, it is what the instrument reads
// against; every setting power-on restores still gets its factory value.
TEST_F(InstrumentMemoryInFirmware, PowerOnKeepsTheMemoryAndRestoresTheFactorySettings)
{
    instrument_memory_restore({2048, -30});
    settings.vsi_cal_percent = 77;
    settings.qnh = 990000;
    power_on_to_first_cycle();
    EXPECT_EQ(settings.vsi_zero_count, 2048u);
    EXPECT_EQ(settings.vsi_cal_percent, 100);
    EXPECT_EQ(settings.qnh, QNH_STANDARD);
    EXPECT_TRUE(instrument_vsi_zeroed());
    instrument_off();
    EXPECT_FALSE(advance(1));
    EXPECT_EQ(instrument_memory_now().vsi_zero_count, 2048u);
}

TEST_F(InstrumentMemoryInFirmware, AtProgramStartTheMemoryIsTheFirstRun)
{
    EXPECT_EQ(instrument_memory_now(), FIRST_RUN_MEMORY);
    EXPECT_FALSE(instrument_vsi_zeroed());
}

}  // namespace
