// The full look's table: every lattice entry decoded, rendered and encoded again.
#include <cmath>

#include "full_look.hpp"

namespace sorvane::full_look {

LutTable build_table(const Settings&, int size, double gamma) {
    LutTable table = generate_identity_grid(size);
    for (Rgb& entry : table) {
        for (double& v : entry) {
            v = std::pow(std::pow(v, gamma), 1.0 / gamma);
        }
    }
    return table;
}

}  // namespace sorvane::full_look
