// Every input of the X-Plane answer fuzz corpus (fuzz/xplane_corpus) through the reader in the
// ordinary and the sanitized test builds, held to the contract the fuzz target checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "xplane_answer_contract.h"

namespace {

TEST(XplaneCorpus, EveryInputIsReadAsTheLayoutSays)
{
    const std::filesystem::path corpus(ZR50_XPLANE_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    int taken = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        bool read = false;
        std::string why;
        EXPECT_TRUE(xplane_contract::holds(bytes.data(), bytes.size(), read, why))
            << entry.path().filename().string() << ": " << why;
        taken += read ? 1 : 0;
        ++inputs;
    }
    // The seeds hold answers as well as broken packets.
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, inputs);
}

}  // namespace
