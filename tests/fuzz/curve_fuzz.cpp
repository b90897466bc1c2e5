// Tone curve texts: whatever the text, a curve is either absent or valid (sorted,
// from x = 0 to x = 1, every coordinate in [0, 1]), and evaluating it stays in [0, 1].
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sorvane/engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto points =
        sorvane::parse_curve_points(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!points) {
        return 0;
    }
    if (points->size() < 2 || points->front().x != 0.0 || points->back().x != 1.0) {
        std::abort();
    }
    for (std::size_t i = 0; i < points->size(); ++i) {
        const auto& p = (*points)[i];
        if (!(p.x >= 0.0 && p.x <= 1.0 && p.y >= 0.0 && p.y <= 1.0) ||
            (i > 0 && (*points)[i - 1].x > p.x)) {
            std::abort();
        }
    }
    for (int k = 0; k <= 64; ++k) {
        const double v = sorvane::apply_curve(k / 64.0, points);
        if (!(v >= 0.0 && v <= 1.0)) {
            std::abort();
        }
    }
    return 0;
}
