// Every input of the fuzz corpus (fuzz/corpus) through the interpreter in the ordinary and the
// sanitized test builds, under the fuzz target's contract: exit 0 with nothing on the error
// stream; or exit 1 (failed checks) or 2 (a line it cannot take, after any failed checks) with one
// "zr50-run: line N: " line for each failure counted, a malformed line ending the script. And the
// reader's: each line read alike as zr50-run and the window read it, but for commands only one has.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../fuzz/script_contract.h"
#include "run/script.h"
#include "support/frame_check.h"

namespace {

TEST(FuzzCorpus, EveryInputKeepsTheRunnersContract)
{
    const std::filesystem::path corpus(ZR50_FUZZ_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    int failed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        EXPECT_EQ(reader_contract_broken(bytes.str()), "") << entry.path();
        std::istringstream script(bytes.str());
        std::ostringstream out;
        std::ostringstream err;
        const zr50run::RunOptions options = zr50run::fuzzing_run_options();
        const zr50run::ScriptResult result = zr50run::check_script(script, out, err, options);
        firmware_test_reset();
        const std::string error = err.str();
        if (result.status == zr50run::EXIT_OK) {
            EXPECT_TRUE(error.empty()) << entry.path() << ": " << error;
            ++inputs;
            continue;
        }
        EXPECT_TRUE(result.status == zr50run::EXIT_FAILED || result.status == zr50run::EXIT_BAD_INPUT)
            << entry.path() << ": " << result.status;
        failed += result.status == zr50run::EXIT_FAILED ? 1 : 0;
        ASSERT_FALSE(error.empty()) << entry.path();
        EXPECT_EQ(error.back(), '\n') << entry.path();
        EXPECT_EQ(failure_lines(error), static_cast<long>(result.failure_count)) << entry.path() << ": " << error;
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
    EXPECT_GT(failed, 0) << "the corpus holds scripts whose checks fail";
}

}  // namespace
