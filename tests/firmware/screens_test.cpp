#include <gtest/gtest.h>

#include <string>

#include "support/frame_check.h"
#include "ui/screens.h"

namespace {

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
};

TEST_F(ScreensTest, EveryScreenHasItsName)
{
    for (const ScreenName& entry : screen_names) {
        EXPECT_STREQ(screen_name(entry.handler), entry.name);
        EXPECT_EQ(std::string(entry.name).rfind("screen_", 0), 0u);
    }
    EXPECT_STREQ(screen_name(nullptr), "none");
}

}  // namespace
