// Colour maths of the full look: the working space (linear ProPhoto RGB, D50),
// the image primaries, chromatic adaptation, transfer curves and the hue and
// saturation measures the operators share. See docs/looks.md.
#pragma once

#include <array>
#include <vector>

#include "sorvane/engine.hpp"

namespace sorvane::full_look {

using Mat3 = std::array<Rgb, 3>;  // rows

Rgb operator*(const Mat3& m, const Rgb& v);
Mat3 operator*(const Mat3& a, const Mat3& b);
// Throws Error for a singular matrix.
Mat3 inverse(const Mat3& m);

// m · v for a matrix that maps white to white, computed as the grey part of v
// plus m applied to the rest, so a grey stays exactly grey.
Rgb apply_about_grey(const Mat3& m, const Rgb& v);

// Linear image RGB (Rec. 709 primaries, D65 white) to linear ProPhoto RGB (D50),
// adapted with Bradford; maps white to white.
const Mat3& image_to_prophoto();
const Mat3& prophoto_to_image();

// Y of linear ProPhoto RGB.
double luminance(const Rgb& c);

// The white-balance increment: linear ProPhoto RGB adapted (Bradford) from a
// white shifted along the Planckian locus by `temperature` (−100…+100, one mired
// a step; warmer is positive) and across it by `tint` (−100…+100, magenta is
// positive), to the D50 white.
Mat3 white_balance_shift(double temperature, double tint);

// x^p for x >= 0 (0 for anything else, NaN included): a table of the mantissa's
// power, linearly interpolated, times the exponent's power; relative error below
// 1e-8 for 0 < p <= 3, the exact std::pow otherwise.
class PowerFunction {
public:
    explicit PowerFunction(double p);
    double operator()(double x) const;

private:
    static constexpr int kMantissaBits = 12;
    double p_;
    bool tabled_;
    std::vector<double> mantissa_;  // (1 + k / 2^kMantissaBits)^p
    std::vector<double> scale_;     // 2^((e − 1023)·p) for each biased exponent e
};

// The sRGB transfer curve, extended beyond 1 by its own formula.
class SrgbTransfer {
public:
    SrgbTransfer();
    double encode(double linear) const;
    double decode(double encoded) const;

private:
    PowerFunction encode_power_;
    PowerFunction decode_power_;
};

// Hue in degrees [0, 360) and saturation (max − min) / max, as in HSV; both 0
// for a grey or black.
struct HueSaturation {
    double hue = 0.0;
    double saturation = 0.0;
};
HueSaturation hue_saturation(const Rgb& c);
// The colour of the given hue and saturation whose largest component is value.
Rgb from_hsv(double hue, double saturation, double value);

// Moves c away from (k > 1) or towards (k < 1) the grey of its luminance,
// limiting k above 1 so that no component falls below 0.
void scale_chroma(Rgb& c, double k);

// The gain that tints with a display colour (sRGB hue in degrees, saturation in
// [0, 1]) while keeping the luminance of a grey.
Rgb tint_gain(double hue, double saturation);

// Smooth step of t clamped to [0, 1]: 3t² − 2t³.
double smoothstep(double t);

}  // namespace sorvane::full_look
