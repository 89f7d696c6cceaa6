// Every input of the fuzz corpus (fuzz/corpus) through the interpreter in the ordinary and the
// sanitized test builds: each must end with exit 0 and nothing on the error stream, or with exit 2
// and exactly one "zr50-run: line N: " line, as the fuzz target demands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run/script.h"
#include "support/frame_check.h"

namespace {

TEST(FuzzCorpus, EveryInputKeepsTheRunnersContract)
{
    const std::filesystem::path corpus(ZR50_FUZZ_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        std::istringstream script(bytes.str());
        std::ostringstream out;
        std::ostringstream err;
        zr50run::RunOptions options;
        options.write_frame_files = false;
        options.step_budget = 20000;
        const int status = zr50run::run_script(script, out, err, options);
        firmware_test_reset();
        const std::string error = err.str();
        if (status == zr50run::EXIT_OK) {
            EXPECT_TRUE(error.empty()) << entry.path() << ": " << error;
        } else {
            EXPECT_EQ(status, zr50run::EXIT_BAD_INPUT) << entry.path();
            EXPECT_EQ(error.rfind("zr50-run: line ", 0), 0u) << entry.path() << ": " << error;
            EXPECT_EQ(error.find('\n'), error.size() - 1) << entry.path() << ": " << error;
        }
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

}  // namespace
