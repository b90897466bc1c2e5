// Operators that act by hue band: HSL and the black-and-white mixer.
#include "look/full_look_operators.hpp"

#include <algorithm>
#include <cmath>

namespace sorvane::full_look {
namespace {

// HSL hue ±100 turns a band by 30°, the spacing of the warm nodes.
constexpr double kHueDegreesAt100 = 30.0;

using BandValues = std::array<double, kBands.size()>;

BandValues scaled(BandValues values, double scale) {
    for (double& v : values) {
        v *= scale;
    }
    return values;
}

BandValues band_values(const std::array<HslShift, kBands.size()>& hsl, double HslShift::*member,
                       double scale) {
    BandValues values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = hsl[i].*member;
    }
    return scaled(values, scale);
}

}  // namespace

HueCurve::Position HueCurve::locate(double hue) {
    std::size_t band = kBandHues.size() - 1;
    while (band > 0 && hue < kBandHues[band]) {
        --band;
    }
    const double next = band + 1 < kBandHues.size() ? kBandHues[band + 1] : 360.0;
    return {band, smoothstep((hue - kBandHues[band]) / (next - kBandHues[band]))};
}

bool HueCurve::neutral() const {
    return std::all_of(values_.begin(), values_.end(), [](double v) { return v == 0.0; });
}

HslOperator::HslOperator(const Settings& s)
    : shift_(band_values(s.hsl, &HslShift::hue, kHueDegreesAt100 / 100.0)),
      saturation_(band_values(s.hsl, &HslShift::saturation, 1.0 / 100.0)),
      luminance_(band_values(s.hsl, &HslShift::luminance, 1.0 / 100.0)) {}

void HslOperator::apply(Rgb& c) const {
    const HueSaturation hs = hue_saturation(c);
    if (hs.saturation == 0.0) {
        return;
    }
    const HueCurve::Position at = HueCurve::locate(hs.hue);
    if (const double shift = shift_(at); shift != 0.0) {
        // Turned in HSV, value and saturation kept, as the DNG hue maps do.
        c = from_hsv(hs.hue + shift, hs.saturation, std::max({c[0], c[1], c[2]}));
    }
    if (const double saturation = saturation_(at); saturation != 0.0) {
        scale_chroma(c, 1.0 + saturation);
    }
    if (const double stops = luminance_(at) * hs.saturation; stops != 0.0) {
        const double gain = std::exp2(stops);
        for (double& v : c) {
            v *= gain;
        }
    }
}

bool HslOperator::neutral() const {
    return shift_.neutral() && saturation_.neutral() && luminance_.neutral();
}

std::optional<HslOperator> prepare_hsl(const Settings& settings) {
    HslOperator hsl(settings);
    return hsl.neutral() ? std::nullopt : std::optional<HslOperator>(hsl);
}

GrayscaleMix::GrayscaleMix(const Settings& settings)
    : stops_(scaled(settings.gray_mixer, 1.0 / 100.0)) {}

void GrayscaleMix::apply(Rgb& c) const {
    double y = luminance(c);
    const HueSaturation hs = hue_saturation(c);
    if (hs.saturation > 0.0) {
        y *= std::exp2(stops_(HueCurve::locate(hs.hue)) * hs.saturation);
    }
    c = {y, y, y};
}

std::optional<GrayscaleMix> prepare_grayscale(const Settings& settings) {
    if (!settings.grayscale) {
        return std::nullopt;
    }
    return GrayscaleMix(settings);
}

}  // namespace sorvane::full_look
