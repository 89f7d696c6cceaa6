// zr50-run [options] [SCRIPT...]: the instrument without a window, driven and checked by scenario
// scripts.
#include <iostream>

#include "run/script.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    return zr50run::run_main(argc, argv, std::cin, std::cout, std::cerr);
}
