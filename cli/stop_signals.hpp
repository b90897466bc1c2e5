// How the converter ends when asked to: SIGINT (Ctrl-C) and SIGTERM stop the batch
// once it has removed the file it was writing and its temporary style folder; a
// second one ends the process at once. A closed output pipe only loses the lines
// written to it: the batch goes on.
#pragma once

namespace quenmoor {

void handle_stop_signals();

// The signal that asked the converter to stop, 0 while none has.
int stop_signal();

// For the batch's cancellation check.
bool stop_requested();

}  // namespace quenmoor
