// What the classic look leaves out of a preset that the full look renders.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// The classic look's warning line for the preset, when it leaves anything out.
std::optional<std::string> classic_look_warning(std::string_view document);

}  // namespace sorvane
