// Every seed of the profile fuzz corpus (fuzz/profile_corpus) through the reader and the player in
// the ordinary and the sanitized test builds, held to the contract the fuzz target checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/formats/profile.h"
#include "profile_contract.h"

namespace {

TEST(ProfileCorpus, EveryInputKeepsTheReadersContract)
{
    const std::filesystem::path corpus(ZR50_PROFILE_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    int usable = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        EXPECT_EQ(profile_contract::violation(bytes.str()), "") << entry.path();
        usable += read_profile(bytes.str()).ok() ? 1 : 0;
        ++inputs;
    }
    // The seeds hold good profiles as well as broken ones.
    EXPECT_GT(usable, 0);
    EXPECT_LT(usable, inputs);
}

}  // namespace
