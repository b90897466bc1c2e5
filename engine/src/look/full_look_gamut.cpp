// The last step of every entry: into the cube the LUT can hold, keeping the hue.
//
// A component below 0 is a colour beyond the image's primaries. After the ACES
// reference gamut compression, each component's distance from the achromatic axis
// (the largest component) is compressed smoothly beyond a threshold, so that
// colours just inside the gamut stay as they are and those beyond reach its edge
// without the crease a clip per channel leaves. The distances are measured on the
// encoded values, as the LUT stores them: in linear light a small compression of a
// dark component is a large step once encoded.
#include <algorithm>
#include <cmath>

#include "look/full_look_operators.hpp"

namespace sorvane::full_look {
namespace {

// Distances up to the threshold are kept; kLimit maps onto the gamut's edge (1).
constexpr double kThreshold = 0.98;
constexpr double kLimit = 2.0;
constexpr double kPower = 1.2;

// The scale that makes kLimit land on 1: (l − t) / ((((1 − t)/(l − t))^−p − 1)^(1/p)).
double compression_scale() {
    const double room = kLimit - kThreshold;
    return room / std::pow(std::pow((1.0 - kThreshold) / room, -kPower) - 1.0, 1.0 / kPower);
}

double compressed(double distance) {
    static const double scale = compression_scale();
    if (distance <= kThreshold) {
        return distance;
    }
    const double x = (distance - kThreshold) / scale;
    return kThreshold + scale * x / std::pow(1.0 + std::pow(x, kPower), 1.0 / kPower);
}

}  // namespace

Rgb encoded_in_gamut(const Rgb& linear, const PowerFunction& encode) {
    Rgb e{};
    for (int k = 0; k < 3; ++k) {
        // The comparison form sends NaN to 0.
        const double v = linear[k];
        e[k] = v > 0.0 ? encode(v) : v < 0.0 ? -encode(-v) : 0.0;
    }
    const double achromatic = std::max({e[0], e[1], e[2]});
    if (!(achromatic > 0.0)) {
        return {0.0, 0.0, 0.0};
    }
    // Above white the triplet is scaled, not clipped per channel.
    const double scale = achromatic > 1.0 ? 1.0 / achromatic : 1.0;
    for (double& v : e) {
        const double distance = (achromatic - v) / achromatic;
        // From the limit on the compressed distance is past the edge: the component is 0.
        v = distance < kLimit
                ? std::clamp((achromatic - compressed(distance) * achromatic) * scale, 0.0, 1.0)
                : 0.0;
    }
    return e;
}

}  // namespace sorvane::full_look
