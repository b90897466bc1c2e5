/*
 * Builds the colour matrices and per-pixel helpers on which the look operators run. Chromaticities
 * become XYZ, then RGB-to-XYZ matrices, which inversion and Bradford adaptation chain into the
 * conversions between image RGB and linear ProPhoto RGB. Fixed matrices are computed on first use,
 * then shared read-only, while a white-balance matrix is computed for each call. The hue, chroma
 * and tint helpers work on single colours and take their luminance from the same ProPhoto matrix,
 * so a change of primaries or white reaches them all.
 */
#include "full_look_colour.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace sorvane::full_look {
namespace {

struct Chromaticity {
    double x;
    double y;
};

// Scales to Y = 1, so c.y must not be zero. D65 gives about (0.9505, 1, 1.0891).
Rgb xyz_of(Chromaticity c) {
    return {c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y};
}

// Rec. 709 / sRGB and ProPhoto (ROMM) primaries and whites.
constexpr std::array<Chromaticity, 3> kImagePrimaries{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}};
constexpr Chromaticity kD65{0.3127, 0.3290};
constexpr std::array<Chromaticity, 3> kProPhotoPrimaries{
    {{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}}};
constexpr Chromaticity kD50{0.3457, 0.3585};

// Linear RGB to XYZ for the given primaries, white mapping to the white's XYZ.
Mat3 rgb_to_xyz(const std::array<Chromaticity, 3>& primaries, Chromaticity white) {
    Mat3 columns{};
    for (int j = 0; j < 3; ++j) {
        const Rgb xyz = xyz_of(primaries[j]);
        for (int i = 0; i < 3; ++i) {
            columns[i][j] = xyz[i];
        }
    }
    // Solves for the primary strengths whose sum is the white, so RGB (1, 1, 1) lands on the
    // white's XYZ and the Y row adds up to 1.
    const Rgb scale = inverse(columns) * xyz_of(white);
    for (Rgb& row : columns) {
        for (int j = 0; j < 3; ++j) {
            row[j] *= scale[j];
        }
    }
    return columns;
}

// Bradford chromatic adaptation of XYZ from one white to another.
Mat3 bradford(const Rgb& from_white, const Rgb& to_white) {
    static const Mat3 cone{
        {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    const Rgb from = cone * from_white;
    const Rgb to = cone * to_white;
    Mat3 gain{};
    for (int i = 0; i < 3; ++i) {
        gain[i][i] = to[i] / from[i];
    }
    // Applied right to left: into cone responses, one gain per cone, back to XYZ. This carries
    // from_white exactly onto to_white, up to rounding.
    return inverse(cone) * gain * cone;
}

const Mat3& prophoto_to_xyz() {
    static const Mat3 m = rgb_to_xyz(kProPhotoPrimaries, kD50);
    return m;
}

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

Rgb operator*(const Mat3& m, const Rgb& v) {
    Rgb out{};
    for (int i = 0; i < 3; ++i) {
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    }
    return out;
}

Mat3 operator*(const Mat3& a, const Mat3& b) {
    Mat3 out{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        }
    }
    return out;
}

Mat3 inverse(const Mat3& m) {
    // These three cofactors serve twice, for the determinant and as the first column of the
    // result.
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // The finiteness test also catches NaN entries, which the threshold comparison alone would let
    // through.
    if (!std::isfinite(det) || std::abs(det) < 1e-12) {
        throw Error("matrice de couleur singulière");
    }
    const double k = 1.0 / det;
    return {{{c00 * k, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k,
              (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k},
             {c01 * k, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k,
              (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k},
             {c02 * k, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k,
              (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k}}};
}

Rgb apply_about_grey(const Mat3& m, const Rgb& v) {
    // With green taken as the grey part, a neutral v leaves a remainder of exact zeros, so no
    // rounding in m can colour it.
    const double grey = v[1];
    const Rgb rest = m * Rgb{v[0] - grey, 0.0, v[2] - grey};
    return {grey + rest[0], grey + rest[1], grey + rest[2]};
}

const Mat3& image_to_prophoto() {
    static const Mat3 m = inverse(prophoto_to_xyz()) * bradford(xyz_of(kD65), xyz_of(kD50)) *
                          rgb_to_xyz(kImagePrimaries, kD65);
    return m;
}

const Mat3& prophoto_to_image() {
    static const Mat3 m = inverse(image_to_prophoto());
    return m;
}

double luminance(const Rgb& c) {
    // The middle row of RGB to XYZ gives Y. Its weights add up to 1, so a grey's luminance is its
    // own value.
    static const Rgb row = prophoto_to_xyz()[1];
    return row[0] * c[0] + row[1] * c[1] + row[2] * c[2];
}

Mat3 white_balance_shift(double temperature, double tint) {
    // D50 sits near 199.9 mired, so +100 gives about 10012 K and −100 about 3335 K, both inside
    // the range of the locus formula. A temperature near 199.9 would bring the divisor to zero.
    const double kelvin = 1e6 / (1e6 / kD50Kelvin - temperature);
    const Uv on_locus = planckian(kelvin);
    const Uv at_d50 = planckian(kD50Kelvin);
    // Two points close on either side give the tangent by central difference. Dividing by length
    // later cancels the size of this step.
    const Uv ahead = planckian(kelvin * 1.0001);
    const Uv behind = planckian(kelvin * 0.9999);
    // The locus's normal on the green side (larger v).
    double nu = behind.v - ahead.v;
    double nv = ahead.u - behind.u;
    const double length = std::hypot(nu, nv);
    if (nv < 0.0) {
        nu = -nu;
        nv = -nv;
    }
    const Rgb d50 = xyz_of(kD50);
    const double d50_denominator = d50[0] + 15.0 * d50[1] + 3.0 * d50[2];
    const double shift = tint / 100.0 * kTintUvAt100 / length;
    // Only the displacement along the locus is added to the true D50 white, which lies slightly
    // off the locus. Zero temperature and tint therefore give the identity, up to rounding.
    const double u = 4.0 * d50[0] / d50_denominator + on_locus.u - at_d50.u + shift * nu;
    const double v = 6.0 * d50[1] / d50_denominator + on_locus.v - at_d50.v + shift * nv;
    // CIE 1960 uv back to xy: x = 3u / (2u − 8v + 4), y = 2v / (2u − 8v + 4).
    const double denominator = 2.0 * u - 8.0 * v + 4.0;
    const Rgb source = xyz_of({3.0 * u / denominator, 2.0 * v / denominator});
    // Source is the shifted white, so a greener source is pulled towards magenta, which is why
    // positive tint moves along the green normal.
    return inverse(prophoto_to_xyz()) * bradford(source, d50) * prophoto_to_xyz();
}

PowerFunction::PowerFunction(double p) : p_(p), tabled_(p > 0.0 && p <= 3.0) {
    if (!tabled_) {
        return;
    }
    constexpr int steps = 1 << kMantissaBits;
    // One entry more than the steps, because interpolation in the last interval reads k + 1.
    mantissa_.resize(steps + 1);
    for (int k = 0; k <= steps; ++k) {
        mantissa_[k] = std::pow(1.0 + static_cast<double>(k) / steps, p);
    }
    // One entry for each value of the 11-bit exponent field, so the exponent indexes directly
    // without an offset.
    scale_.resize(2048);
    for (int e = 0; e < 2048; ++e) {
        scale_[e] = std::exp2((e - 1023) * p);
    }
}

double PowerFunction::operator()(double x) const {
    // Written as a negation so that NaN also returns 0. Past this point the sign bit is clear, and
    // shifting by 52 leaves the exponent alone.
    if (!(x > 0.0)) {
        return 0.0;
    }
    if (!tabled_) {
        return std::pow(x, p_);
    }
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto exponent = static_cast<int>(bits >> 52);
    // Subnormals and anything above 2^64 are rare enough for the exact power.
    if (exponent == 0 || exponent > 1023 + 64) {
        return std::pow(x, p_);
    }
    // The top 12 fraction bits pick the interval and the other 40 give t in [0, 1). For x = 6 =
    // 1.5 · 2², exponent is 1025, k is 2048 and t is 0, giving 2^(2p) · 1.5^p.
    constexpr int kFractionBits = 52 - kMantissaBits;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const auto k = static_cast<std::size_t>(fraction >> kFractionBits);
    const double t = static_cast<double>(fraction & ((std::uint64_t{1} << kFractionBits) - 1)) *
                     std::ldexp(1.0, -kFractionBits);
    const double low = mantissa_[k];
    return scale_[exponent] * (low + t * (mantissa_[k + 1] - low));
}

SrgbTransfer::SrgbTransfer() : encode_power_(1.0 / 2.4), decode_power_(2.4) {}

// Negative input takes the linear branch and keeps its sign, where the power alone would return 0.
double SrgbTransfer::encode(double linear) const {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * encode_power_(linear) - 0.055;
}

double SrgbTransfer::decode(double encoded) const {
    return encoded <= 0.04045 ? encoded / 12.92 : decode_power_((encoded + 0.055) / 1.055);
}

HueSaturation hue_saturation(const Rgb& c) {
    const double high = std::max({c[0], c[1], c[2]});
    const double low = std::min({c[0], c[1], c[2]});
    const double range = high - low;
    if (!(high > 0.0) || !(range > 0.0)) {
        return {};
    }
    double hue = 0.0;
    // Ties go to the earlier channel: (1, 1, 0) is handled as red and gives 60. A negative result
    // wraps, so (1, 0, 0.5) gives −30, then 330.
    if (high == c[0]) {
        hue = 60.0 * (c[1] - c[2]) / range;
        if (hue < 0.0) {
            hue += 360.0;
        }
    } else if (high == c[1]) {
        hue = 120.0 + 60.0 * (c[2] - c[0]) / range;
    } else {
        hue = 240.0 + 60.0 * (c[0] - c[1]) / range;
    }
    // Adding 360 to a tiny negative hue can round to exactly 360, which is folded to 0 to keep the
    // range half open.
    return {hue < 360.0 ? hue : 0.0, range / high};
}

Rgb from_hsv(double hue, double saturation, double value) {
    double h = std::fmod(hue, 360.0) / 60.0;
    if (h < 0.0) {
        h += 6.0;
    }
    // The same rounding can make h exactly 6, so the sector is capped at 5 and f becomes 1, which
    // yields red.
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

void scale_chroma(Rgb& c, double k) {
    const double y = luminance(c);
    const double low = std::min({c[0], c[1], c[2]});
    if (k > 1.0 && low < y) {
        // The lowest component reaches 0 at k = y / (y − low). With y = 0.5 and low = 0.3, k stops
        // at 2.5. If low is already negative, the limit drops below 1 and lifts it to 0.
        k = std::min(k, y / (y - low));
    }
    for (double& v : c) {
        v = y + k * (v - y);
    }
}

Rgb tint_gain(double hue, double saturation) {
    Rgb display = from_hsv(hue, saturation, 1.0);
    for (double& v : display) {
        v = srgb_to_linear(v);
    }
    Rgb gain = image_to_prophoto() * display;
    // Dividing by its own luminance gives the gain a luminance of 1, so a grey g multiplied by it
    // still has luminance g.
    const double y = luminance(gain);
    for (double& v : gain) {
        v /= y;
    }
    return gain;
}

double smoothstep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace sorvane::full_look
