// Feeds arbitrary bytes to the reader and holds it, beyond the sanitizers' own findings, to the
// contract in feed_datagram_contract.h. Seed corpus: fuzz/feed_datagram_corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "feed_datagram_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool taken = false;
    std::string why;
    if (!feed_datagram_contract::holds(data, size, taken, why)) {
        std::abort();
    }
    return 0;
}
