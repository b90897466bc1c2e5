#pragma once

#include <cstddef>

#include "sorvane/engine.hpp"

namespace sorvane {

// A zeroed table of `entries` entries, backed by huge pages where the system has them.
LutTable large_table(std::size_t entries);

}  // namespace sorvane
