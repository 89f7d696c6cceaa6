// Feeds arbitrary bytes to the X-Plane answer reader. Beyond the sanitizers' own findings it
// checks that every packet is read exactly as the RREF layout says or refused for the right
// reason (xplane_answer_contract.h). Seed corpus: fuzz/xplane_corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xplane_answer_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool taken = false;
    std::string why;
    if (!xplane_contract::holds(data, size, taken, why)) {
        std::abort();
    }
    return 0;
}
