/*
 * Computes white-balance matrices, tint gains and HSV colours, and fills the tables behind the
 * power curves. The white balance moves a white in uv, then turns it into a matrix through XYZ.
 * The tables are built once in the constructor, so the header's inline lookup only reads them;
 * kSrgb holds two such curves.
 */
#include "look/full_look_colour.hpp"

#include <algorithm>
#include <cmath>

namespace sorvane::full_look {
namespace {

// The Planckian locus in CIE 1960 uv (Krystek's rational approximation,
// 1000 K to 15000 K).
struct Uv {
    double u;
    double v;
};
Uv planckian(double kelvin) {
    const double t = kelvin;
    return {(0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) /
                (1.0 + 8.42420235e-4 * t + 7.08145163e-7 * t * t),
            (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) /
                (1.0 - 2.89741816e-5 * t + 1.61456053e-7 * t * t)};
}

constexpr double kD50Kelvin = 5003.0;
// The uv distance a tint of ±100 moves the white, about what ±100 mired moves it
// along the locus near D50.
constexpr double kTintUvAt100 = 0.03;

}  // namespace

Mat3 white_balance_shift(double temperature, double tint) {
    // Steps are even in mired: D50 is about 199.9, so +100 gives 99.9 mired, or roughly 10010 K,
    // and −100 about 3335 K. The temperature must stay below 199.9, where the divisor reaches
    // zero.
    const double kelvin = 1e6 / (1e6 / kD50Kelvin - temperature);
    const Uv on_locus = planckian(kelvin);
    const Uv at_d50 = planckian(kD50Kelvin);
    const Uv ahead = planckian(kelvin * 1.0001);
    const Uv behind = planckian(kelvin * 0.9999);
    // The locus's normal on the green side (larger v).
    double nu = behind.v - ahead.v;
    // The tangent turned by 90°. As u falls with rising kelvin, this side points to smaller v and
    // the test below flips it.
    double nv = ahead.u - behind.u;
    const double length = std::hypot(nu, nv);
    if (nv < 0.0) {
        nu = -nu;
        nv = -nv;
    }
    const Rgb d50 = xyz_of(kD50);
    const double d50_denominator = d50[0] + 15.0 * d50[1] + 3.0 * d50[2];
    const double shift = tint / 100.0 * kTintUvAt100 / length;
    // D50 is not exactly on the locus, so only the offset along the locus is added to it; zero
    // temperature and tint then give the identity, up to rounding.
    const double u = 4.0 * d50[0] / d50_denominator + on_locus.u - at_d50.u + shift * nu;
    const double v = 6.0 * d50[1] / d50_denominator + on_locus.v - at_d50.v + shift * nv;
    const double denominator = 2.0 * u - 8.0 * v + 4.0;
    const Rgb source = xyz_of({3.0 * u / denominator, 2.0 * v / denominator});
    return inverse(kProPhotoToXyz) * bradford(source, d50) * kProPhotoToXyz;
}

PowerFunction::PowerFunction(double p) : p_(p), tabled_(p > 0.0 && p <= 3.0) {
    if (!tabled_) {
        return;
    }
    constexpr int steps = 1 << kMantissaBits;
    // One extra entry lets the last cell interpolate towards 2^p. For x = 3 = 1.5 · 2, the lookup
    // takes entry 2048, 1.5^p, times scale_[1024], 2^p.
    mantissa_.resize(steps + 1);
    for (int k = 0; k <= steps; ++k) {
        mantissa_[k] = std::pow(1.0 + static_cast<double>(k) / steps, p);
    }
    scale_.resize(2048);
    for (int e = 0; e < 2048; ++e) {
        scale_[e] = std::exp2((e - 1023) * p);
    }
}

SrgbTransfer::SrgbTransfer() : encode_power_(1.0 / 2.4), decode_power_(2.4) {}

const SrgbTransfer kSrgb;

Rgb from_hsv(double hue, double saturation, double value) {
    // fmod is exact, but slow for the hues of one turn every entry gives.
    double h = (std::abs(hue) < 360.0 ? hue : std::fmod(hue, 360.0)) / 60.0;
    if (h < 0.0) {
        h += 6.0;
    }
    // A tiny negative hue can round to exactly 6 after the wrap; sector 5 with f = 1 still gives
    // the red of hue 0.
    const int sector = std::min(static_cast<int>(h), 5);
    const double f = h - sector;
    const double p = value * (1.0 - saturation);
    const double q = value * (1.0 - saturation * f);
    const double t = value * (1.0 - saturation * (1.0 - f));
    switch (sector) {
        case 0:
            return {value, t, p};
        case 1:
            return {q, value, p};
        case 2:
            return {p, value, t};
        case 3:
            return {p, q, value};
        case 4:
            return {t, p, value};
        default:
            return {value, p, q};
    }
}

Rgb tint_gain(double hue, double saturation) {
    Rgb display = from_hsv(hue, saturation, 1.0);
    for (double& v : display) {
        v = srgb_to_linear(v);
    }
    Rgb gain = kImageToProPhoto * display;
    // Dividing by this leaves a gain of luminance 1, so a grey multiplied by it keeps its own.
    const double y = luminance(gain);
    for (double& v : gain) {
        v /= y;
    }
    return gain;
}

}  // namespace sorvane::full_look
