#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "device/settings.h"
#include "support/frame_check.h"
#include "ui/units.h"

namespace {

class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
};

TEST_F(UnitsTest, UnitSuffixesFollowTheirSettings)
{
    struct Case {
        void (*append)(char*, std::size_t);
        uint8_t* flag;
        const char* off;
        const char* on;
    };
    const Case cases[] = {
        {append_temp_unit, &settings.temp_unit_f, "|C", "|F"},
        {append_alt_unit, &settings.alt_unit_m, "ft", "m"},
        {append_vsi_unit, &settings.vsi_unit_ms, "ft/m", "m/s"},
        {append_qnh_unit, &settings.qnh_unit_inhg, "mB", "\"Hg"},
    };
    for (const Case& c : cases) {
        for (uint8_t flag : {0, 1}) {
            *c.flag = flag;
            char text[16] = "12";
            c.append(text, sizeof text);
            EXPECT_EQ(std::string(text), std::string("12") + (flag == 0 ? c.off : c.on));
        }
    }
}

TEST_F(UnitsTest, UnitSuffixIsCutToTheBuffer)
{
    char text[5] = "123";
    append_vsi_unit(text, sizeof text);
    EXPECT_STREQ(text, "123f");
    char full[4] = "123";
    append_alt_unit(full, sizeof full);
    EXPECT_STREQ(full, "123");
}

}  // namespace
