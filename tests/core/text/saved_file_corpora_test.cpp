// Every input of the fuzz corpora of the files the programs keep between runs, the instrument's
// memory (fuzz/memory_corpus) and the window's settings (fuzz/settings_corpus), through their
// readers in the ordinary and the sanitized test builds, held to the contracts the fuzz targets
// check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "memory_contract.h"
#include "settings_contract.h"

namespace {

struct Corpus {
    const char* name;
    const char* dir;
    // Empty when the contract holds; `taken` says whether the reader took the input.
    std::string (*violation)(std::string_view bytes, bool& taken);
};

class SavedFileCorpus : public ::testing::TestWithParam<Corpus> {};

TEST_P(SavedFileCorpus, EveryInputKeepsTheReadersContract)
{
    const std::filesystem::path corpus(GetParam().dir);
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    int taken = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        bool read = false;
        EXPECT_EQ(GetParam().violation(bytes, read), "") << entry.path().filename().string();
        taken += read ? 1 : 0;
        ++inputs;
    }
    // The seeds hold files taken as well as damaged, later and foreign ones.
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, inputs);
}

INSTANTIATE_TEST_SUITE_P(Readers,
                         SavedFileCorpus,
                         ::testing::Values(Corpus{"Memory", ZR50_MEMORY_CORPUS_DIR, &memory_contract::violation},
                                           Corpus{"Settings", ZR50_SETTINGS_CORPUS_DIR, &settings_contract::violation}),
                         [](const ::testing::TestParamInfo<Corpus>& info) { return std::string(info.param.name); });

}  // namespace
