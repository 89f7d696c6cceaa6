// zr50-run [options] [SCRIPT...]: the instrument without a window, driven and checked by scenario
// scripts.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "run/script.h"

namespace {

// A standard stream closed by the caller would hand its number to the next file opened (a
// memory's temporary, a JUnit report), and the script's output would land in it. /dev/null opened
// read-only takes the number instead: writes to it still fail, so the failure is still seen.
void hold_closed_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                ::close(held);  // not the lowest free number: nothing more to hold
            }
        }
    }
}

}  // namespace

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
