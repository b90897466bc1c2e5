// The lattice every table is sampled on, shared by the classic and the full look.
#pragma once

namespace sorvane {

// Throws Error unless 2 <= size <= 256.
void check_lut_size(int size);

// Sample k of an axis: k times the step, the last sample exactly 1.
double lattice_value(int k, int size);

}  // namespace sorvane
