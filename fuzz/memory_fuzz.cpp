// Feeds arbitrary bytes to the instrument memory reader (zr50-run's --memory file, the window's
// and the page's stored memory); beyond the sanitizers' own findings it holds the reader to the
// contract of memory_contract.h. Seed corpus: fuzz/memory_corpus.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "memory_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool taken = false;
    const std::string broken =
        memory_contract::violation(std::string_view(reinterpret_cast<const char*>(data), size), taken);
    if (!broken.empty()) {
        std::fprintf(stderr, "%s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
