#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "device/settings.h"
#include "display/lcd.h"
#include "measure/altitude.h"
#include "measure/measurements.h"
#include "serial/sentences.h"
#include "support/frame_check.h"

namespace {

constexpr const char* STX = "\x02";
constexpr const char* ETX = "\x03";

class SentencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        firmware_test_reset();
        settings.qnh = QNH_STANDARD;
    }

    static std::string build(uint8_t protocol, int32_t pressure_altitude)
    {
        settings.serial_protocol = protocol;
        measurements.pressure_altitude = pressure_altitude;
        serial_build_sentence();
        return serial_line;
    }
};

struct SentenceCase {
    uint8_t protocol;
    int32_t pressure_altitude;
    int32_t altitude_ft;
    uint32_t qnh;
    int32_t vsi_fpm;
    std::string sentence;
};

TEST_F(SentencesTest, EveryFormatCharacterForCharacter)
{
    const SentenceCase cases[] = {
        {0, 1234, 0, QNH_STANDARD, 0, "#AL +01234T+25DB\r"},
        {1, 1234, 0, QNH_STANDARD, 0, "$MGL+01234T+250F\r"},
        {2, 1234, 0, QNH_STANDARD, 0, "ALT 01234\r"},
        {3, 1234, 0, QNH_STANDARD, 0, "ALT 01234\r"},
        {4, 1234, 1234, 1013250, 0, "ALT+01234C+01234L1013+0000XC2\r"},
        {4, 1234, 1180, 1011400, -350, "ALT+01234C+01180L1011-0350XCA\r"},
        {5, 1234, 0, QNH_STANDARD, 0, std::string(STX) + "a=01234" + ETX},
        {0, -55, 0, QNH_STANDARD, 0, "#AL -00055T+25DD\r"},
        {1, -55, 0, QNH_STANDARD, 0, "$MGL-00055T+2511\r"},
        {2, -55, 0, QNH_STANDARD, 0, "ALT -0055\r"},
        {3, -55, 0, QNH_STANDARD, 0, "ALT -0055\r"},
        {4, -55, -20, 1014500, 640, "ALT-00055C-00020L1014+0640XC9\r"},
        {5, -55, 0, QNH_STANDARD, 0, std::string(STX) + "a=-0055" + ETX},
        {1, 0, 0, QNH_STANDARD, 0, "$MGL+00000T+2505\r"},  // a checksum of 5 keeps two digits
    };
    for (const SentenceCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << int{c.protocol} << " at " << c.pressure_altitude);
        measurements.altitude_ft = c.altitude_ft;
        settings.qnh = c.qnh;
        measurements.vsi_fpm = c.vsi_fpm;
        EXPECT_EQ(build(c.protocol, c.pressure_altitude), c.sentence);
    }
}

TEST_F(SentencesTest, OwnFormatWidensForSixCharacterSpeedsAndStaysInTheLine)
{
    measurements.altitude_ft = 52000;
    measurements.vsi_fpm = -14998;
    settings.qnh = QNH_UPPER_LIMIT - 1;  // 1080.249 mB: whole millibars, truncated
    const std::string line = build(SERIAL_QND, 50860);
    ASSERT_EQ(line.size(), 31u);
    EXPECT_EQ(serial_sentence_length(SERIAL_QND, measurements.vsi_fpm), 31);
    EXPECT_EQ(serial_sentence_length(SERIAL_QND, 9999), 30);
    EXPECT_EQ(serial_sentence_length(SERIAL_QND, -10000), 31);
    EXPECT_EQ(serial_sentence_length(SERIAL_MICROAIR, -14998), 9);  // no speed in it
    EXPECT_EQ(line.substr(0, 28), "ALT+50860C+52000L1080-14998X");
    EXPECT_EQ(line.back(), '\r');
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", serial_checksum(line.substr(0, 28).c_str()));
    EXPECT_EQ(line.substr(28, 2), checksum);
}

TEST_F(SentencesTest, ChecksumIsTheByteSumModulo256)
{
    EXPECT_EQ(serial_checksum(""), 0);
    EXPECT_EQ(serial_checksum("\x05"), 5);
    EXPECT_EQ(serial_checksum("#AL +01234T+25"), 219);  // 731 mod 256
    EXPECT_EQ(serial_checksum("\xff\x02"), 1);           // codes above 127 count as unsigned
}

TEST_F(SentencesTest, RoundingToEachResolutionHalvesAwayFromZero)
{
    const struct {
        int32_t altitude;
        int32_t rounded[4];  // 1, 10, 25, 100 ft
    } cases[] = {
        {1234, {1234, 1230, 1225, 1200}},
        {1235, {1235, 1240, 1225, 1200}},
        {1237, {1237, 1240, 1225, 1200}},
        {1238, {1238, 1240, 1250, 1200}},
        {1250, {1250, 1250, 1250, 1300}},
        {13, {13, 10, 25, 0}},
        {12, {12, 10, 0, 0}},
        {0, {0, 0, 0, 0}},
        {-5, {-5, -10, 0, 0}},
        {-13, {-13, -10, -25, 0}},
        {-1238, {-1238, -1240, -1250, -1200}},
        {-1250, {-1250, -1250, -1250, -1300}},
    };
    for (const auto& c : cases) {
        for (uint8_t resolution = 0; resolution < SERIAL_RESOLUTION_COUNT; ++resolution) {
            EXPECT_EQ(serial_round_altitude(c.altitude, resolution), c.rounded[resolution])
                << c.altitude << " at resolution " << int{resolution};
        }
    }
}

TEST_F(SentencesTest, SentenceCarriesTheRoundedPressureAltitudeButTheExactQnhAltitude)
{
    settings.serial_resolution = 2;
    measurements.altitude_ft = 1238;
    measurements.vsi_fpm = 0;
    EXPECT_EQ(build(SERIAL_NSTAR, 1238), "ALT 01250\r");
    EXPECT_EQ(build(SERIAL_QND, 1238).substr(0, 17), "ALT+01250C+01238L");
    settings.serial_resolution = 3;
    EXPECT_EQ(build(SERIAL_MICROAIR, -1250), std::string(STX) + "a=-1300" + ETX);
}

TEST_F(SentencesTest, UnknownResolutionSendsTheAltitudeUnrounded)
{
    for (const uint8_t resolution : {4, 5, 255}) {
        EXPECT_EQ(serial_round_altitude(1238, resolution), 1238) << int{resolution};
        EXPECT_EQ(serial_round_altitude(-1238, resolution), -1238) << int{resolution};
    }
}

TEST_F(SentencesTest, UnknownFormatSendsAnEmptySentence)
{
    build(SERIAL_GARMIN_AT, 1234);
    ASSERT_NE(serial_line[0], '\0');
    for (const uint8_t protocol : {6, 7, 255}) {
        EXPECT_EQ(build(protocol, 1234), "") << int{protocol};
    }
}

// The sum of every byte before the last three, as two capital hex digits, then CR.
::testing::AssertionResult ends_in_its_byte_sum(const std::string& line)
{
    if (line.size() < 3 || line.back() != '\r') {
        return ::testing::AssertionFailure() << "no checksum and CR at the end of " << line;
    }
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02X", serial_checksum(line.substr(0, line.size() - 3).c_str()));
    if (line.compare(line.size() - 3, 2, expected) != 0) {
        return ::testing::AssertionFailure() << "checksum " << line.substr(line.size() - 3, 2) << ", not " << expected
                                             << ", in " << line;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SentencesTest, EveryFormatHasItsRowAndNothingElseHasOne)
{
    for (uint8_t protocol = 0; protocol < SERIAL_PROTOCOL_COUNT; ++protocol) {
        const SentenceFormat* format = serial_format(protocol);
        ASSERT_NE(format, nullptr) << int{protocol};
        EXPECT_EQ(format, &serial_formats[protocol]);
        EXPECT_NE(format->build, nullptr) << int{protocol};
        // The row ends inside the LCD: 8 columns a character of the menu's font.
        EXPECT_LE(8 * (std::strlen(format->label) + std::strlen(format->name)), static_cast<std::size_t>(LCD_WIDTH))
            << format->name;
    }
    for (const uint8_t protocol : {6, 7, 255}) {
        EXPECT_EQ(serial_format(protocol), nullptr) << int{protocol};
        EXPECT_EQ(serial_sentence_length(protocol, 0), 0) << int{protocol};
    }
}

TEST_F(SentencesTest, FieldWidthsAndChecksumsHoldOverTheWholeSensorRange)
{
    // Every pressure count with the extreme offsets: the receivers rely on fixed-length sentences,
    // as long as each format's row says, with the check it says.
    measurements.vsi_fpm = -9999;
    for (const int8_t offset : {-125, 125}) {
        settings.alt_cal_offset = offset;
        for (int32_t count = 0; count <= ADC_FULL_SCALE; count += 3) {
            measurements.adc_input_pressure = count;
            altitude_update();
            for (uint8_t resolution = 0; resolution < SERIAL_RESOLUTION_COUNT; ++resolution) {
                settings.serial_resolution = resolution;
                for (uint8_t protocol = 0; protocol < SERIAL_PROTOCOL_COUNT; ++protocol) {
                    settings.serial_protocol = protocol;
                    serial_build_sentence();
                    ASSERT_EQ(std::strlen(serial_line), static_cast<std::size_t>(serial_formats[protocol].length))
                        << "format " << int{protocol} << " count " << count << ": " << serial_line;
                    if (serial_formats[protocol].check == SENTENCE_CHECK_BYTE_SUM) {
                        ASSERT_TRUE(ends_in_its_byte_sum(serial_line)) << "format " << int{protocol};
                    }
                }
            }
        }
    }
}

TEST_F(SentencesTest, ExtremeValuesStayInsideTheLineBuffer)
{
    // Far beyond anything the sensors give: the line is cut, never overrun, and stays terminated.
    measurements.altitude_ft = INT32_MIN;
    measurements.vsi_fpm = INT32_MIN;
    settings.qnh = UINT32_MAX;
    for (uint8_t protocol = 0; protocol < SERIAL_PROTOCOL_COUNT; ++protocol) {
        SCOPED_TRACE(int{protocol});
        const std::string line = build(protocol, INT32_MAX - 100);
        EXPECT_LT(std::strlen(serial_line), static_cast<std::size_t>(SERIAL_LINE_SIZE));
        EXPECT_NE(line.find("21474"), std::string::npos);
    }
}

}  // namespace
