// Feeds arbitrary bytes to the reader and holds it, beyond the sanitizers' own findings, to the
// contract in websocket_frames_contract.h. Seed corpus: fuzz/websocket_frames_corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "websocket_frames_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool taken = false;
    std::string why;
    if (!websocket_frames_contract::holds(data, size, taken, why)) {
        std::abort();
    }
    return 0;
}
