#include <gtest/gtest.h>

#include "support/frame_check.h"
#include "ui/keys.h"

namespace {

class KeysTest : public ::testing::Test {
protected:
    void SetUp() override { firmware_test_reset(); }
};

TEST_F(KeysTest, LatchKeepsOnlyTheFirstKeyUntilConsumed)
{
    key_store(KEY_F1);
    key_store(KEY_SELECT);
    EXPECT_EQ(key_pending, KEY_F1);
    key_pending = KEY_NONE;
    key_store(KEY_KNOB_CCW);
    EXPECT_EQ(key_pending, KEY_KNOB_CCW);
}

}  // namespace
