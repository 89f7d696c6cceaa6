// Every input of the window settings fuzz corpus (fuzz/settings_corpus) through the check in the
// ordinary and the sanitized test builds, held to the contract the fuzz target checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "settings_contract.h"

namespace {

TEST(SettingsCorpus, EveryInputKeepsTheChecksContract)
{
    const std::filesystem::path corpus(ZR50_SETTINGS_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    int taken = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        bool read = false;
        EXPECT_EQ(settings_contract::violation(bytes, read), "") << entry.path().filename().string();
        taken += read ? 1 : 0;
        ++inputs;
    }
    // The seeds hold files it reads as well as later, damaged and foreign ones.
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, inputs);
}

}  // namespace
