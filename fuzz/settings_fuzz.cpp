// Feeds arbitrary bytes to the check of the window's settings file, the one reader that sees the
// file before QSettings does; beyond the sanitizers' own findings it holds the check to the
// contract of settings_contract.h. Seed corpus: fuzz/settings_corpus.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool readable = false;
    const std::string broken =
        settings_contract::violation(std::string_view(reinterpret_cast<const char*>(data), size), readable);
    if (!broken.empty()) {
        std::fprintf(stderr, "%s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
