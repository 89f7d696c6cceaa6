// Someone at the panel between two event points, at random but seeded: keys and knob clicks,
// sliders, set points, the boxes, blink ticks, OFF and, when asked for, a replay started and
// stopped and a zeroing. The odds are out of 1000 rolls, one roll a point, in this order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/inputs/input_sources.h"
#include "core/instrument/panel_input.h"
#include "core/script/state_fields.h"
#include "core/sensors/set_point.h"
#include "core/session/session.h"
#include "measure/measurements.h"
#include "recording_panel.h"

struct RandomOdds {
    int keys = 60;
    int sliders = 30;
    int set_points = 0;
    int keyfast = 5;
    int calibrate = 3;
    int blinks = 52;
    int most_ticks = 3;  // a blink roll runs 1 to this many ticks
    // The roll after the blinks' is OFF; the three after it start a replay, stop it and start
    // the zeroing.
    bool sources_and_zeroing = false;
};

// A climb from 100 ft to 3000 ft over two minutes, as a front end reads a file.
inline const std::string RANDOM_USER_CLIMB_CSV =
    "time_s,altitude_ft,vsi_fpm,oat_c\n0,100,0,15\n60,1500,1400,10\n120,3000,1500,5\n";

class RandomUser {
public:
    explicit RandomUser(uint32_t seed, RandomOdds odds = {}) : odds_(odds), random_(seed) {}

    void act(Session& session, RecordingPanel& panel)
    {
        int roll = pick(1000);
        if ((roll -= odds_.keys) < 0) {
            static constexpr KeyCode KEYS[] = {KEY_SELECT, KEY_F1, KEY_F2, KEY_KNOB_CW, KEY_KNOB_CCW};
            panel_key(KEYS[pick(5)]);
        } else if ((roll -= odds_.sliders) < 0) {
            panel_slider(static_cast<Slider>(pick(3)), pick(SLIDER_MAX + 1));
        } else if ((roll -= odds_.set_points) < 0) {
            const int feet = pick(12000);
            const SetPoint point =
                set_point(feet, SensorUnit::Feet, measurements.adc_input_pressure, instrument_sensor_model());
            panel_slider(Slider::Pressure, point.count.count);
            session.journal_set_point("set altitude " + std::to_string(feet) + " ft");
        } else if ((roll -= odds_.keyfast) < 0) {
            panel.keyfast = !panel.keyfast;
        } else if ((roll -= odds_.calibrate) < 0) {
            panel.calibrate = !panel.calibrate;
        } else if ((roll -= odds_.blinks) < 0) {
            session.blink_tick(1 + pick(odds_.most_ticks));
        } else if (roll == 0) {
            session.power_off();
        } else if (odds_.sources_and_zeroing) {
            act_on_sources(session, roll);
        }
    }

    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

private:
    static void act_on_sources(Session& session, int roll)
    {
        std::string error;
        switch (roll) {
        case 1:
            session.sources().start(SourceKind::Replay, SourceText{"climb.csv", RANDOM_USER_CLIMB_CSV});
            break;
        case 2:
            session.sources().stop(SourceKind::Replay);
            break;
        case 3:
            session.start_zeroing(error);
            break;
        default:
            break;
        }
    }

    RandomOdds odds_;
    std::mt19937 random_;
};

// Names the cases of a suite run on seeds: "Seed42".
inline std::string seed_test_name(const ::testing::TestParamInfo<uint32_t>& info)
{
    return "Seed" + std::to_string(info.param);
}

// zr50-run's dump of the instrument now, the lamp as `panel` shows it.
inline std::string session_dump(const Session& session, const RecordingPanel& panel)
{
    std::string text;
    append_dump(text, StateView{panel.lamp, &session.sources()});
    return text;
}
