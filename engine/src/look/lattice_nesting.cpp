// Nested lattices: a table computed once serves every size whose samples it holds.
#include <cstddef>

#include "look/lattice.hpp"

namespace sorvane {

int nesting_step(int small, int large) {
    if (small < 2 || large < small || (large - 1) % (small - 1) != 0) {
        return 0;
    }
    const int step = (large - 1) / (small - 1);
    // Equal in exact arithmetic is not enough: both sides must round alike, or a
    // table read out of the large one would differ from one computed directly.
    for (int k = 0; k < small; ++k) {
        if (lattice_value(k, small) != lattice_value(step * k, large)) {
            return 0;
        }
    }
    return step;
}

LutTable every_nth_entry(const LutTable& table, int size, int step) {
    const int small = (size - 1) / step + 1;
    const auto n = static_cast<std::size_t>(size);
    LutTable out;
    out.reserve(static_cast<std::size_t>(small) * small * small);
    for (int b = 0; b < size; b += step) {
        for (int g = 0; g < size; g += step) {
            for (int r = 0; r < size; r += step) {
                out.push_back(table[(b * n + g) * n + r]);
            }
        }
    }
    return out;
}

}  // namespace sorvane
