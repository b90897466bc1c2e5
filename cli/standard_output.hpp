// Standard output as the converter writes it: every write is checked, so a lost line
// (a full disk, a closed descriptor) makes the run fail instead of passing for success.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenmoor {

// Before anything is opened: a standard stream the converter was started without is
// held by a descriptor that refuses writes, so that no file the converter opens takes
// its number and receives the lines meant for it.
void hold_closed_standard_streams();

// Writes and flushes the text, remembering the first failure.
void write_out(std::string_view text);

// After the last write: why standard output lost text, if it did. A pipe that nobody
// reads any more (`| head -1`) is not a failure: its reader chose to leave.
std::optional<std::string> output_failure();

}  // namespace quenmoor
