// Every input of the flight log fuzz corpus (fuzz/flight_log_corpus) through both readers in the
// ordinary and the sanitized test builds, held to the contract the fuzz target checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/formats/flight_log.h"

namespace {

void expect_contract(const FlightLogRead& read, const std::string& what)
{
    const FlightLog& log = read.log;
    EXPECT_LE(log.skip_messages.size(), FLIGHT_LOG_SKIP_MESSAGES) << what;
    EXPECT_LE(log.skip_messages.size(), log.skipped) << what;
    for (const std::string& message : log.skip_messages) {
        EXPECT_FALSE(message.empty()) << what;
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << what << ": " << message;
    }
    if (!read.ok()) {
        EXPECT_EQ(read.error.find_first_of("\r\n"), std::string::npos) << what << ": " << read.error;
        return;
    }
    ASSERT_GE(log.samples.size(), 2u) << what;
    EXPECT_EQ(log.samples.front().time_s, 0.0) << what;
    for (std::size_t i = 1; i < log.samples.size(); ++i) {
        EXPECT_GT(log.samples[i].time_s, log.samples[i - 1].time_s) << what << " sample " << i;
    }
}

TEST(FlightLogCorpus, EveryInputKeepsTheReadersContract)
{
    const std::filesystem::path corpus(ZR50_FLIGHT_LOG_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    int usable = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        const std::string name = entry.path().filename().string();
        expect_contract(read_igc(bytes.str()), name + " as IGC");
        expect_contract(read_csv(bytes.str()), name + " as CSV");
        const FlightLogRead read = read_flight_log(bytes.str());
        expect_contract(read, name);
        usable += read.ok() ? 1 : 0;
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
    // The seeds hold good logs as well as broken ones.
    EXPECT_GT(usable, 0);
    EXPECT_LT(usable, inputs);
}

}  // namespace
