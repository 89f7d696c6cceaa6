// The live feed driving the instrument: samples sent on real UDP over 127.0.0.1 become the
// converter inputs at the next event point and show in the serial altitude.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/inputs/feed_input.h"
#include "core/sensors/input_source.h"
#include "core/sensors/sensor_model.h"
#include "measure/measurements.h"
#include "recording_panel.h"
#include "support/udp_sender.h"

namespace {

class FeedInputTest : public InstrumentTest {
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        std::string error;
        FeedAddress any_port;  // 127.0.0.1, port 0: the system picks a free one
        ASSERT_TRUE(feed.open(any_port, error)) << error;
        sender = std::make_unique<UdpSender>(feed.receiver().bound_port());
        input_source_set(&feed);
    }
    void TearDown() override
    {
        input_source_set(nullptr);
        InstrumentTest::TearDown();
    }
    // Loopback datagrams arrive at once, but give the kernel a moment rather than trusting luck:
    // advance event points until the pressure input is `count`, at most `limit` of them.
    bool advance_until_pressure(int32_t count, int limit = 200)
    {
        for (int i = 0; i < limit; ++i) {
            if (measurements.adc_input_pressure == count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!instrument_advance()) {
                return false;
            }
        }
        return measurements.adc_input_pressure == count;
    }

    FeedInput feed;
    std::unique_ptr<UdpSender> sender;
};

TEST_F(FeedInputTest, ASampleSetsTheInputsAndTheSerialAltitudeFollows)
{
    power_on_to_first_cycle();
    ASSERT_TRUE(sender->send("1013.25,0,15.0\n"));
    ASSERT_TRUE(advance_until_pressure(pressure_count(1013.25).count));
    EXPECT_EQ(measurements.adc_input_vsi, 2048);
    EXPECT_EQ(measurements.adc_input_oat, oat_count(15.0).count);

    // 843.07 hPa is 5000 ft in the standard atmosphere: a jump the filter shows at once.
    const ChannelCount high = pressure_count(pressure_at_altitude_hpa(5000));
    ASSERT_TRUE(sender->send("843.07,0,5.1"));
    ASSERT_TRUE(advance_until_pressure(high.count));
    ASSERT_TRUE(advance(2));
    ASSERT_FALSE(panel.serial_lines.empty());
    const std::string& sentence = panel.serial_lines.back();
    const int feet = std::stoi(sentence.substr(4, 6));  // "#AL +05000T+25..": the signed altitude
    EXPECT_NEAR(feet, 5000, 15) << sentence;
}

TEST_F(FeedInputTest, BadDatagramsChangeNothingAndAreCounted)
{
    power_on_to_first_cycle();
    ASSERT_TRUE(sender->send("1000,0,10"));
    const int32_t good = pressure_count(1000).count;
    ASSERT_TRUE(advance_until_pressure(good));
    for (const char* bad : {"nan,0,10", "1000,0", "5000,0,10", "1000,0,10,4", "hello"}) {
        ASSERT_TRUE(sender->send(bad));
    }
    for (int i = 0; i < 200 && feed.receiver().rejected_total() < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(advance(1));
    }
    EXPECT_EQ(feed.receiver().rejected_total(), 5u);
    EXPECT_EQ(measurements.adc_input_pressure, good);
    EXPECT_EQ(feed.receiver().state(), FeedState::Live);
}

TEST_F(FeedInputTest, PowerOnKeepsTheFedPressure)
{
    ASSERT_TRUE(sender->send("950,0,10"));
    const int32_t fed = pressure_count(950).count;
    for (int i = 0; i < 200 && measurements.adc_input_pressure != fed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        input_source_feed();
    }
    ASSERT_EQ(measurements.adc_input_pressure, fed);
    // ON clears the pressure input; with no new sample the feed holds, so a quiet feed leaves 0
    // until the next sample arrives.
    instrument_on();
    ASSERT_TRUE(sender->send("950,0,10"));
    EXPECT_TRUE(advance_until_pressure(fed));
}

}  // namespace
