// Operators that scale or turn chroma: vibrance, saturation, calibration.
#include "look/full_look_operators.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane::full_look {
namespace {

// Calibration hue ±100 turns a primary by 20° about the grey axis; saturation
// ±100 scales its chroma by 1 ± 0.5.
constexpr double kPrimaryDegreesAt100 = 20.0;
constexpr double kPrimaryChromaAt100 = 0.5;
// Vibrance leaves this share of its effect on skin hues.
constexpr double kSkinProtection = 0.5;

// Skin hues of linear ProPhoto RGB lie about 10°–45°.
double skin_weight(double hue) {
    return smoothstep(1.0 - std::abs(hue - 25.0) / 25.0);
}

// A primary turned by `degrees` about the grey axis (positive: red towards
// yellow, green towards cyan, blue towards magenta) with its chroma scaled.
Rgb turned_primary(int channel, double degrees, double chroma) {
    const double angle = degrees * std::numbers::pi / 180.0;
    const double third = 1.0 / 3.0;
    Rgb offset{-third, -third, -third};
    offset[channel] += 1.0;
    // Rodrigues' rotation about u = (1, 1, 1)/√3; offset is orthogonal to u.
    const double k = 1.0 / std::sqrt(3.0);
    const Rgb cross{k * (offset[2] - offset[1]), k * (offset[0] - offset[2]),
                    k * (offset[1] - offset[0])};
    Rgb primary{};
    for (int i = 0; i < 3; ++i) {
        primary[i] = third + chroma * (std::cos(angle) * offset[i] + std::sin(angle) * cross[i]);
    }
    return primary;
}

}  // namespace

void Vibrance::apply(Rgb& c) const {
    const HueSaturation hs = hue_saturation(c);
    if (hs.saturation == 0.0) {
        return;
    }
    // The saturation as the readout encoding shows it: pastels are low there even
    // when their linear ratio is not.
    const double high = std::max({c[0], c[1], c[2]});
    const double seen = 1.0 - kSrgb.encode(high * (1.0 - hs.saturation)) / kSrgb.encode(high);
    const double protection = 1.0 - kSkinProtection * skin_weight(hs.hue);
    scale_chroma(c, 1.0 + amount * (1.0 - seen) * protection);
}

std::optional<Vibrance> prepare_vibrance(const Settings& settings) {
    if (settings.vibrance == 0.0) {
        return std::nullopt;
    }
    return Vibrance{settings.vibrance / 100.0};
}

std::optional<Saturation> prepare_saturation(const Settings& settings) {
    if (settings.saturation == 0.0) {
        return std::nullopt;
    }
    return Saturation{1.0 + settings.saturation / 100.0};
}

void CalibrationMatrix::apply(Rgb& c) const {
    c = apply_about_grey(matrix, c);
    for (double& v : c) {
        v = std::max(v, 0.0);
    }
}

std::optional<CalibrationMatrix> prepare_calibration(const Settings& settings) {
    const Calibration& cal = settings.calibration;
    const std::array<double, 3> hues{cal.red_hue, cal.green_hue, cal.blue_hue};
    const std::array<double, 3> saturations{cal.red_saturation, cal.green_saturation,
                                            cal.blue_saturation};
    if (std::all_of(hues.begin(), hues.end(), [](double v) { return v == 0.0; }) &&
        std::all_of(saturations.begin(), saturations.end(), [](double v) { return v == 0.0; })) {
        return std::nullopt;
    }
    Mat3 primaries{};
    for (int j = 0; j < 3; ++j) {
        const Rgb p = turned_primary(j, hues[j] / 100.0 * kPrimaryDegreesAt100,
                                     1.0 + saturations[j] / 100.0 * kPrimaryChromaAt100);
        for (int i = 0; i < 3; ++i) {
            primaries[i][j] = p[i];
        }
    }
    // Each primary weighted so that the three still add up to white.
    const Rgb weights = inverse(primaries) * Rgb{1.0, 1.0, 1.0};
    for (Rgb& row : primaries) {
        for (int j = 0; j < 3; ++j) {
            row[j] *= weights[j];
        }
    }
    return CalibrationMatrix{primaries};
}

}  // namespace sorvane::full_look
