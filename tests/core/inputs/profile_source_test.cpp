// A profile played on the 50 ms clock: which step runs when, the time left in it, the start of
// every step for a front end to announce, and the inputs each step gives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/formats/profile.h"
#include "core/inputs/profile_source.h"
#include "core/inputs/ramp.h"
#include "core/sensors/set_point.h"
#include "core/text/outside_text.h"
#include "device/settings.h"
#include "measure/measurements.h"
#include "support/frame_check.h"

namespace {

Profile profile_of(const std::string& text)
{
    const ProfileRead read = read_profile(text);
    EXPECT_TRUE(read.ok()) << read.error;
    return read.profile;
}

// What a front end prints: each step's text at the answer it begins with.
struct Announcement {
    int answer;
    std::string text;
    bool operator==(const Announcement&) const = default;
};

std::vector<Announcement> play(ProfileSource& source, int answers, std::vector<std::string>* statuses = nullptr)
{
    std::vector<Announcement> announced;
    std::size_t told = 0;
    SensorCounts counts;
    for (int k = 0; k < answers; ++k) {
        source.next_counts(counts);
        for (; told < source.steps_started(); ++told) {
            announced.push_back({k, "step " + std::to_string(told + 1) + ": " + profile_step_text(source.step(told))});
        }
        if (statuses != nullptr) {
            statuses->push_back(source.status_text());
        }
    }
    return announced;
}

void PrintTo(const Announcement& a, std::ostream* os)
{
    *os << a.answer << " '" << a.text << "'";
}

TEST(ProfileSource, AnnouncesEachStepAtItsFirstEventPointAndCountsDownItsTime)
{
    // 1 s = 20 event points; 100 ft at 600 ft/min = 10 s = 200; then 2 s = 40.
    ProfileSource source(profile_of("hold 400 ft 1 s\nramp to 500 ft at 600 fpm\nhold 500 ft 2 s\n"), 0, 15);
    EXPECT_EQ(source.step_count(), 3u);
    EXPECT_EQ(source.duration_ms(), 13000);
    EXPECT_EQ(source.steps_started(), 0u) << "nothing has begun before the first event point";
    EXPECT_EQ(source.status_text(), "step 1/3 \u00b7 hold 400 ft \u00b7 0:01 left");

    std::vector<std::string> statuses;
    const std::vector<Announcement> announced = play(source, 270, &statuses);
    const std::vector<Announcement> expected = {
        {0, "step 1: hold 400 ft 1 s"}, {20, "step 2: ramp to 500 ft at 600 fpm"}, {220, "step 3: hold 500 ft 2 s"}};
    EXPECT_EQ(announced, expected);

    EXPECT_EQ(statuses[0], "step 1/3 \u00b7 hold 400 ft \u00b7 0:01 left");
    EXPECT_EQ(statuses[19], "step 1/3 \u00b7 hold 400 ft \u00b7 0:01 left") << "50 ms left shows as a second";
    EXPECT_EQ(statuses[20], "step 2/3 \u00b7 ramp to 500 ft \u00b7 0:10 left");
    EXPECT_EQ(statuses[40], "step 2/3 \u00b7 ramp to 500 ft \u00b7 0:09 left");
    EXPECT_EQ(statuses[219], "step 2/3 \u00b7 ramp to 500 ft \u00b7 0:01 left");
    EXPECT_EQ(statuses[220], "step 3/3 \u00b7 hold 500 ft \u00b7 0:02 left");
    EXPECT_EQ(statuses[259], "step 3/3 \u00b7 hold 500 ft \u00b7 0:01 left");
    EXPECT_EQ(statuses[260], "step 3/3 \u00b7 hold 500 ft \u00b7 ended");
    EXPECT_EQ(statuses[269], "step 3/3 \u00b7 hold 500 ft \u00b7 ended");
    EXPECT_TRUE(source.ended());
    EXPECT_EQ(source.next_ms(), 13000);
    EXPECT_EQ(source.step_start_ms(1), 1000);
    EXPECT_EQ(source.step_start_ms(2), 11000);
}

TEST(ProfileSource, HoldsStandLevelAndRampsMoveAtTheirRate)
{
    SensorModelSettings model;
    model.vsi_rest_count = 2000;
    ProfileSource source(
        profile_of("hold 400 ft 1 s\nramp to 500 ft at 600 fpm\nhold 500 ft 2 s\nramp to 300 ft at 1200 fpm\n"),
        0,
        -5,
        model);
    SensorCounts counts;
    const int32_t oat = oat_count(-5).count;
    for (int k = 0; k < 480; ++k) {
        source.next_counts(counts);
        const double t_s = k * 0.05;
        double feet = 0;
        double fpm = 0;
        if (t_s < 1.0) {
            feet = 400;
        } else if (t_s < 11.0) {
            feet = 400 + (t_s - 1.0) * 10.0;
            fpm = 600;
        } else if (t_s < 13.0) {
            feet = 500;
        } else if (t_s < 23.0) {
            feet = 500 - (t_s - 13.0) * 20.0;
            fpm = -1200;
        } else {
            feet = 300;
        }
        SCOPED_TRACE("answer " + std::to_string(k));
        ASSERT_NEAR(source.altitude_ft(), feet, 1e-9);
        ASSERT_NEAR(pressure_altitude_ft(source.last_inputs().pressure_hpa), feet, 1e-6);
        ASSERT_EQ(source.last_inputs().vsi_fpm, fpm);
        const int32_t pressure = pressure_count(pressure_at_altitude_hpa(feet)).count;
        ASSERT_EQ(counts.pressure, pressure);
        ASSERT_EQ(counts.vsi, vsi_count(fpm, pressure, model).count);
        ASSERT_EQ(counts.oat, oat);
    }
    EXPECT_TRUE(source.ended());
    EXPECT_EQ(counts.vsi, 2000);
}

TEST(ProfileSource, AFirstRampSetsOutFromWhereTheInputsStand)
{
    ProfileSource source(profile_of("ramp to 2000 ft at 1000 fpm\n"), 1000, 15);
    EXPECT_EQ(source.duration_ms(), 60000);
    SensorCounts counts;
    source.next_counts(counts);
    EXPECT_EQ(source.altitude_ft(), 1000);
    EXPECT_EQ(source.last_inputs().vsi_fpm, 1000);
    for (int k = 1; k <= 600; ++k) {
        source.next_counts(counts);
    }
    EXPECT_NEAR(source.altitude_ft(), 1500, 1e-9);
    EXPECT_EQ(source.status_text(), "step 1/1 \u00b7 ramp to 2000 ft \u00b7 0:30 left");
}

TEST(ProfileSource, StepsTooShortForAnEventPointAreStillAnnounced)
{
    // 0.02 s and a 1 ft ramp at 6000 ft/min (10 ms) both end before the next event point.
    ProfileSource source(profile_of("hold 400 ft 0.02 s\nramp to 401 ft at 6000 fpm\nhold 700 ft 1 s\n"), 0, 15);
    const std::vector<Announcement> announced = play(source, 3);
    const std::vector<Announcement> expected = {
        {0, "step 1: hold 400 ft 0.02 s"}, {1, "step 2: ramp to 401 ft at 6000 fpm"}, {1, "step 3: hold 700 ft 1 s"}};
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(source.current_step(), 2u);
    EXPECT_EQ(source.altitude_ft(), 700);
}

TEST(ProfileSource, ARampToWhereTheStepBeforeEndedTakesNoTime)
{
    ProfileSource source(profile_of("hold 1000 ft 1 s\nramp to 1000 ft at 500 fpm\nhold 2000 ft 1 s\n"), 0, 15);
    EXPECT_EQ(source.duration_ms(), 2000);
    const std::vector<Announcement> announced = play(source, 41);
    ASSERT_EQ(announced.size(), 3u);
    EXPECT_EQ(announced[1].answer, 20);
    EXPECT_EQ(announced[2].answer, 20);
    EXPECT_TRUE(source.ended());
    EXPECT_EQ(source.last_inputs().vsi_fpm, 0);
}

TEST(ProfileSource, AnEmptyProfileEndsWhereItStarted)
{
    ProfileSource source(Profile{}, 1234, 15);
    SensorCounts counts;
    source.next_counts(counts);
    EXPECT_TRUE(source.ended());
    EXPECT_EQ(source.steps_started(), 0u);
    EXPECT_EQ(source.status_text(), "no steps");
    EXPECT_EQ(counts.pressure, pressure_count(pressure_at_altitude_hpa(1234)).count);
}

TEST(ProfileSource, SetsOutFromWhereTheInputsStand)
{
    firmware_test_power_on_settings();
    measurements.adc_input_pressure = 3100;
    measurements.adc_input_oat = 2200;
    settings.vsi_zero_count = 0;
    const std::unique_ptr<ProfileSource> source =
        profile_from_present_inputs(profile_of("ramp to 5000 ft at 2000 fpm\n"));
    EXPECT_STREQ(source->kind_name(), "profile");
    SensorCounts counts;
    source->next_counts(counts);
    EXPECT_EQ(counts.pressure, 3100);
    EXPECT_EQ(counts.oat, 2200);
    EXPECT_EQ(source->model().vsi_rest_count, SensorModelSettings{}.vsi_rest_count)
        << "never zeroed: the sensor's rest";
    firmware_test_reset();
}

TEST(ClockText, WholeSecondsRoundedUp)
{
    EXPECT_EQ(clock_text(0, ClockForm::Left), "0:00");
    EXPECT_EQ(clock_text(-5, ClockForm::Left), "0:00");
    EXPECT_EQ(clock_text(1, ClockForm::Left), "0:01");
    EXPECT_EQ(clock_text(12000, ClockForm::Left), "0:12");
    EXPECT_EQ(clock_text(12001, ClockForm::Left), "0:13");
    EXPECT_EQ(clock_text(725000, ClockForm::Left), "12:05");
    EXPECT_EQ(clock_text(3599999, ClockForm::Left), "1:00:00");
    EXPECT_EQ(clock_text(3723000, ClockForm::Left), "1:02:03");
}

}  // namespace
