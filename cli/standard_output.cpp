/*
 * Flushes each text through std::cout and keeps the errno of the first failure in first_error,
 * which output_failure later turns into a message.
 */
#include "standard_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <system_error>

namespace quenmoor {
namespace {

int first_error = 0;

}  // namespace

void hold_closed_standard_streams() {
#ifndef _WIN32
    // Ascending order matters: open returns the lowest free number, so with 0 and 1 held it fills
    // 2.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // Read only: a write to it fails as a write to the closed stream did.
            ::open("/dev/null", O_RDONLY);
        }
    }
#endif
}

void write_out(std::string_view text) {
    errno = 0;
    std::cout << text << std::flush;
    if (!std::cout) {
        if (first_error == 0) {
            first_error = errno != 0 ? errno : EIO;
        }
        // Without this, the stream's failed state would make every later write a no-op.
        std::cout.clear();
    }
}

std::optional<std::string> output_failure() {
    if (first_error == 0 || first_error == EPIPE) {
        return std::nullopt;
    }
    return "écriture impossible sur la sortie standard : " +
           std::generic_category().message(first_error);
}

}  // namespace quenmoor
