// Feeds arbitrary bytes to a reader and holds it, beyond the sanitizers' own findings, to its
// contract: ZR50_FUZZ_CONTRACT_HEADER declares ZR50_FUZZ_CONTRACT::holds (fuzz/CMakeLists.txt
// builds one target a contract). Seed corpus: fuzz/NAME_corpus, or as fuzz/CMakeLists.txt says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include ZR50_FUZZ_CONTRACT_HEADER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool taken = false;
    std::string why;
    if (!ZR50_FUZZ_CONTRACT::holds(data, size, taken, why)) {
        std::abort();
    }
    return 0;
}
