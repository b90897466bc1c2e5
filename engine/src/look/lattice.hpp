// The lattice every table is sampled on, shared by the classic and the full look.
#pragma once

#include "sorvane/engine.hpp"

namespace sorvane {

// Throws Error unless 2 <= size <= 256.
void check_lut_size(int size);

// Sample k of an axis: k times the step, the last sample exactly 1.
double lattice_value(int k, int size);

// The step j when every sample of the small lattice is, to the last bit, sample j·k
// of the large one (33 in 65: j = 2; 17 in 65: j = 4), so a table of the small size
// can be read out of one of the large size; 0 when they do not nest (64 in 65).
int nesting_step(int small, int large);

// The entries of a size³ table (red fastest) at every step-th sample of each axis.
LutTable every_nth_entry(const LutTable& table, int size, int step);

}  // namespace sorvane
