/*
 * The handler only stores the signal's number, which callers poll.
 */
#include "stop_signals.hpp"

#include <csignal>

namespace quenmoor {
namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void request_stop(int signal_number) {
    received = signal_number;
    // The default action returns for this signal alone, so its next arrival ends the process.
    std::signal(signal_number, SIG_DFL);
}

}  // namespace

void handle_stop_signals() {
    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

int stop_signal() {
    return received;
}

bool stop_requested() {
    return received != 0;
}

}  // namespace quenmoor
