// zr50-run [options] [SCRIPT...]: the instrument without a window, driven and checked by scenario
// scripts.
#include <algorithm>
#include <iostream>

#include "core/text/file_save.h"
#include "run/script.h"

int main(int argc, char** argv)
{
    hold_closed_standard_streams();
    std::ios::sync_with_stdio(false);
    int status = zr50run::run_main(argc, argv, std::cin, std::cout, std::cerr);
    // What a script printed and could not be written (a full disk, a closed pipe's other end gone,
    // a closed standard output) is a failed run, not a passed one.
    if (!std::cout.flush()) {
        std::cerr << "zr50-run: cannot write standard output: what was printed is incomplete\n";
        status = std::max(status, zr50run::EXIT_BAD_INPUT);
    }
    return status;
}
