// Feeds arbitrary bytes to the reader and holds it, beyond the sanitizers' own findings, to the
// contract in property_push_contract.h. Seed corpus: fuzz/property_push_corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "property_push_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool taken = false;
    std::string why;
    if (!property_push_contract::holds(data, size, taken, why)) {
        std::abort();
    }
    return 0;
}
