#include "support/frame_check.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/instrument/instrument.h"
#include "core/pictures/frame_image.h"
#include "device/hooks.h"
#include "device/settings.h"
#include "display/lcd.h"

void firmware_test_reset()
{
    firmware_reset_all();
}

void firmware_test_power_on_settings()
{
    firmware_reset_all();
    settings_factory_defaults();
    settings_reset_calibration();
    hook_calls = HookCalls{};
}

namespace {

std::string reference_path(const std::string& name, const char* suffix)
{
    return std::string(ZR50_REFERENCE_DIR) + "/" + name + suffix;
}

bool updating_references()
{
    const char* flag = std::getenv("ZR50_UPDATE_REFERENCES");
    return flag != nullptr && std::string(flag) == "1";
}

void write_file(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

}  // namespace

::testing::AssertionResult frame_matches_reference(const std::string& name)
{
    const std::string path = reference_path(name, ".txt");
    const std::string err_path = reference_path(name, "_err.png");
    if (updating_references()) {
        write_file(path, frame_to_text(lcd_frame));
        std::remove(err_path.c_str());
        return ::testing::AssertionSuccess() << "reference " << name << " rewritten";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        write_file(err_path, frame_to_png(lcd_frame, 4));
        return ::testing::AssertionFailure()
               << "missing reference " << path << " (frame written to " << err_path
               << "; run the tests with ZR50_UPDATE_REFERENCES=1 to create it)";
    }
    std::stringstream text;
    text << in.rdbuf();
    LcdFrame expected{};
    if (!frame_from_text(text.str(), expected)) {
        return ::testing::AssertionFailure() << "reference " << path << " is not 64 lines of 114 '#'/'.'";
    }
    for (int y = 0; y < LCD_HEIGHT; ++y) {
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const bool want = lcd_frame_pixel(expected, x, y);
            const bool got = lcd_frame_pixel(lcd_frame, x, y);
            if (want != got) {
                write_file(err_path, frame_to_png(lcd_frame, 4));
                return ::testing::AssertionFailure()
                       << "frame differs from " << name << " first at (" << x << ", " << y << "): expected "
                       << (want ? "on" : "off") << ", drawn " << (got ? "on" : "off") << "; frame written to "
                       << err_path << "\n"
                       << frame_to_text(lcd_frame);
            }
        }
    }
    std::remove(err_path.c_str());
    return ::testing::AssertionSuccess();
}

int lit_pixels(int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            n += lcd_frame_pixel(lcd_frame, x, y) ? 1 : 0;
        }
    }
    return n;
}
