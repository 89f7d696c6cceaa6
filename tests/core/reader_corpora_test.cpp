// The seeds of the fuzz targets held to a contract (fuzz/NAME_contract.h, seeds in
// fuzz/NAME_corpus), run in the ordinary and the sanitized test builds through that contract.
// A crash the fuzzer found is kept as a seed, so it stays found here too.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "feed_datagram_contract.h"
#include "frame_file_contract.h"
#include "property_push_contract.h"
#include "websocket_frames_contract.h"
#include "websocket_handshake_contract.h"
#include "xplane_answer_contract.h"

namespace {

using Contract = bool (*)(const uint8_t* data, std::size_t size, bool& taken, std::string& why);

struct Reader {
    const char* name;  // the target's NAME: NAME_fuzz, fuzz/NAME_contract.h
    Contract holds;
    const char* corpus = nullptr;  // fuzz/NAME_corpus unless named
};

class ReaderCorpus : public ::testing::TestWithParam<Reader> {};

TEST_P(ReaderCorpus, EverySeedHoldsTheContractAndSomeAreTakenAndSomeRefused)
{
    const Reader& reader = GetParam();
    const std::filesystem::path corpus =
        std::filesystem::path(ZR50_FUZZ_DIR) /
        (reader.corpus != nullptr ? reader.corpus : std::string(reader.name) + "_corpus");
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    int taken = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        bool read = false;
        std::string why;
        EXPECT_TRUE(reader.holds(bytes.data(), bytes.size(), read, why))
            << entry.path().filename().string() << ": " << why;
        taken += read ? 1 : 0;
        ++inputs;
    }
    EXPECT_GT(taken, 0) << "no seed is a good input";
    EXPECT_LT(taken, inputs) << "no seed is a bad input";
}

INSTANTIATE_TEST_SUITE_P(Fuzz,
                         ReaderCorpus,
                         ::testing::Values(Reader{"xplane_answer", xplane_answer_contract::holds, "xplane_corpus"},
                                           Reader{"feed_datagram", feed_datagram_contract::holds},
                                           Reader{"websocket_handshake", websocket_handshake_contract::holds},
                                           Reader{"websocket_frames", websocket_frames_contract::holds},
                                           Reader{"property_push", property_push_contract::holds},
                                           Reader{"frame_file", frame_file_contract::holds}),
                         [](const ::testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });

}  // namespace
