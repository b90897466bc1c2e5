// Text as the converter prints it.
#pragma once

#include <string>
#include <string_view>

namespace quenmoor {

// The text with its control characters shown as escapes (\r, \n, \t, \x1b), so that
// a file name can neither rewrite the terminal nor split one failure over several
// lines. C1 controls (C2 80 to C2 9F in UTF-8) are escaped too, as some terminals
// obey them, and so are the bidirectional controls that would reorder the line.
std::string printable(std::string_view text);

}  // namespace quenmoor
