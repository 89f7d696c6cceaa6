// Feeds arbitrary bytes to the reader and holds it, beyond the sanitizers' own findings, to the
// contract in frame_file_contract.h. Seed corpus: fuzz/frame_file_corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame_file_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool taken = false;
    std::string why;
    if (!frame_file_contract::holds(data, size, taken, why)) {
        std::abort();
    }
    return 0;
}
