// zr50-run [SCRIPT]: the instrument without a window, driven by a scenario script.
#include <iostream>

#include "run/script.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    return zr50run::run_main(argc, argv, std::cin, std::cout, std::cerr);
}
