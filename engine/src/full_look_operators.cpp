#include "full_look_operators.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "full_look_spline.hpp"

namespace sorvane::full_look {
namespace {

double bounded(double v, double low, double high, double neutral = 0.0) {
    return std::isfinite(v) ? std::clamp(v, low, high) : neutral;
}

double slider(double v) {
    return bounded(v, -100.0, 100.0);
}

void bound_shift(HslShift& shift) {
    shift.hue = slider(shift.hue);
    shift.saturation = slider(shift.saturation);
    shift.luminance = slider(shift.luminance);
}

// Colour-grading wheels: hue wraps into [0, 360), saturation is 0…100.
void bound_wheel(HslShift& wheel) {
    const double hue = std::isfinite(wheel.hue) ? std::fmod(wheel.hue, 360.0) : 0.0;
    wheel.hue = hue < 0.0 ? hue + 360.0 : hue;
    wheel.saturation = bounded(wheel.saturation, 0.0, 100.0);
    wheel.luminance = slider(wheel.luminance);
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// 0 outside [low, high], rising smoothly to 1 in the middle: 16 t²(1 − t)².
double bump(double p, double low, double high) {
    if (!(p > low && p < high)) {
        return 0.0;
    }
    const double t = (p - low) / (high - low);
    const double s = t * (1.0 - t);
    return 16.0 * s * s;
}

// How far each basic-tone slider at ±100 moves the middle of its region. The
// steepest slope of the bump is 3.08 / width and that of the smooth step
// 1.5 / width, which keeps every curve monotone at ±100.
constexpr double kRegionLift = 0.18;
constexpr double kEndLift = 0.15;
// A parametric region at ±100 moves by this share of its width; two neighbours
// overlap at most, so even opposite extremes stay monotone (2 × 0.16 × 3.08 < 1).
constexpr double kParametricLift = 0.16;
// HSL hue ±100 turns a band by 30°, the spacing of the warm nodes.
constexpr double kHueDegreesAt100 = 30.0;
// Calibration hue ±100 turns a primary by 20° about the grey axis; saturation
// ±100 scales its chroma by 1 ± 0.5.
constexpr double kPrimaryDegreesAt100 = 20.0;
constexpr double kPrimaryChromaAt100 = 0.5;
// A tint at saturation 100 multiplies like a display colour of HSV saturation
// 0.5 divided by its luminance: already a strong cast.
constexpr double kTintSaturationAt100 = 0.5;
// Tints fade out over the top of the range so that white stays white.
constexpr double kWhiteFade = 0.15;
// Vibrance leaves this share of its effect on skin hues.
constexpr double kSkinProtection = 0.5;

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

constexpr BandValues kNodes{0.0, 30.0, 60.0, 120.0, 180.0, 240.0, 270.0, 300.0};

// Skin hues of linear ProPhoto RGB lie about 10°–45°.
double skin_weight(double hue) {
    return smoothstep(1.0 - std::abs(hue - 25.0) / 25.0);
}

void apply_gain(Rgb& c, const Rgb& gain, double weight) {
    for (int k = 0; k < 3; ++k) {
        c[k] *= 1.0 + weight * (gain[k] - 1.0);
    }
}

// Perceived luminance: the readout encoding of Y.
double perceived_luminance(const Rgb& c) {
    return kSrgb.encode(luminance(c));
}

bool curve_neutral(const std::optional<CurvePoints>& points) {
    return !points || NaturalSpline(*points).identity();
}

bool master_neutral(const Settings& s) {
    const ParametricCurve& p = s.parametric;
    return s.exposure == 0.0 && s.contrast == 0.0 && s.highlights == 0.0 && s.shadows == 0.0 &&
           s.whites == 0.0 && s.blacks == 0.0 && p.shadows == 0.0 && p.darks == 0.0 &&
           p.lights == 0.0 && p.highlights == 0.0 && curve_neutral(s.curves.master);
}

bool tone_neutral(const Settings& s) {
    return master_neutral(s) && curve_neutral(s.curves.red) && curve_neutral(s.curves.green) &&
           curve_neutral(s.curves.blue);
}

// A tone map of the perceptual value as a table from linear light to linear
// light, sampled evenly on the perceptual value.
template <class ToneMap>
std::vector<double> tabulate(const ToneMap& tone) {
    std::vector<double> table(ToneTables::kSteps + 1);
    for (int i = 0; i <= ToneTables::kSteps; ++i) {
        table[i] = kSrgb.decode(tone(i * (ToneTables::kMaxEncoded / ToneTables::kSteps)));
    }
    return table;
}

double look_up(const std::vector<double>& table, double linear) {
    constexpr double kPerUnit = ToneTables::kSteps / ToneTables::kMaxEncoded;
    const double position = kSrgb.encode(linear) * kPerUnit;
    if (!(position > 0.0)) {
        return table.front();
    }
    if (position >= ToneTables::kSteps) {
        return table.back();
    }
    const auto i = static_cast<std::size_t>(position);
    const double t = position - static_cast<double>(i);
    return table[i] + t * (table[i + 1] - table[i]);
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

Settings bounded(const Settings& settings) {
    Settings s = settings;
    s.temperature = slider(s.temperature);
    s.tint = slider(s.tint);
    s.exposure = bounded(s.exposure, -5.0, 5.0);
    for (double* v :
         {&s.contrast, &s.highlights, &s.shadows, &s.whites, &s.blacks, &s.parametric.shadows,
          &s.parametric.darks, &s.parametric.lights, &s.parametric.highlights, &s.saturation,
          &s.vibrance, &s.calibration.red_hue, &s.calibration.red_saturation,
          &s.calibration.green_hue, &s.calibration.green_saturation, &s.calibration.blue_hue,
          &s.calibration.blue_saturation, &s.calibration.shadow_tint, &s.grading.balance}) {
        *v = slider(*v);
    }
    ParametricCurve& p = s.parametric;
    p.shadow_split = bounded(p.shadow_split, 0.0, 100.0, 25.0);
    p.midtone_split = bounded(p.midtone_split, p.shadow_split, 100.0, 50.0);
    p.highlight_split = bounded(p.highlight_split, p.midtone_split, 100.0, 75.0);
    for (HslShift& shift : s.hsl) {
        bound_shift(shift);
    }
    for (double& v : s.gray_mixer) {
        v = slider(v);
    }
    for (HslShift* wheel :
         {&s.grading.shadows, &s.grading.midtones, &s.grading.highlights, &s.grading.global}) {
        bound_wheel(*wheel);
    }
    s.grading.blending = bounded(s.grading.blending, 0.0, 100.0, 50.0);
    return s;
}

double expose(double p, double stops) {
    if (stops == 0.0) {
        return std::min(p, 1.0);
    }
    return kSrgb.encode(std::min(kSrgb.decode(p) * std::exp2(stops), 1.0));
}

double apply_contrast(double p, double amount) {
    // d + a·d·(1 − d²) about mid-grey: slope 1 + a there, 1 − 2a at black and
    // white, monotone for |a| <= 0.5.
    const double a = amount / 200.0;
    const double d = 2.0 * p - 1.0;
    return (d + a * d * (1.0 - d * d) + 1.0) / 2.0;
}

double apply_highlights(double p, double amount) {
    return p + amount / 100.0 * kRegionLift * bump(p, 0.35, 1.0);
}

double apply_shadows(double p, double amount) {
    return p + amount / 100.0 * kRegionLift * bump(p, 0.0, 0.65);
}

double apply_whites(double p, double amount) {
    return p + amount / 100.0 * kEndLift * smoothstep((p - 0.5) / 0.5);
}

double apply_blacks(double p, double amount) {
    return p + amount / 100.0 * kEndLift * (1.0 - smoothstep(p / 0.5));
}

double apply_parametric(double p, const ParametricCurve& curve) {
    const std::array<double, 5> edges{0.0, curve.shadow_split / 100.0, curve.midtone_split / 100.0,
                                      curve.highlight_split / 100.0, 1.0};
    const std::array<double, 4> amounts{curve.shadows, curve.darks, curve.lights, curve.highlights};
    double out = p;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        // The region spans its own interval and half of each neighbour's.
        const double low = i == 0 ? 0.0 : (edges[i - 1] + edges[i]) / 2.0;
        const double high = i == 3 ? 1.0 : (edges[i + 1] + edges[i + 2]) / 2.0;
        out += amounts[i] / 100.0 * kParametricLift * (high - low) * bump(p, low, high);
    }
    return out;
}

ToneTables::ToneTables(const Settings& s) {
    if (!master_neutral(s)) {
        const std::optional<NaturalSpline> master =
            s.curves.master ? std::optional<NaturalSpline>(*s.curves.master) : std::nullopt;
        master_ = tabulate([&](double p) {
            p = expose(p, s.exposure);
            p = apply_contrast(p, s.contrast);
            p = apply_highlights(p, s.highlights);
            p = apply_shadows(p, s.shadows);
            p = apply_whites(p, s.whites);
            p = clamp01(apply_blacks(p, s.blacks));
            p = clamp01(apply_parametric(p, s.parametric));
            return master ? clamp01((*master)(p)) : p;
        });
    }
    const std::array<const std::optional<CurvePoints>*, 3> curves{&s.curves.red, &s.curves.green,
                                                                  &s.curves.blue};
    for (int k = 0; k < 3; ++k) {
        if (!curve_neutral(*curves[k])) {
            const NaturalSpline spline(**curves[k]);
            channel_[k] = tabulate([&](double p) { return clamp01(spline(p)); });
        }
    }
}

void ToneTables::apply(Rgb& c) const {
    if (!master_.empty()) {
        // As the DNG reference renderer applies its tone curve: to the largest
        // and smallest component, the middle one keeping its place between them,
        // which keeps the hue while contrast changes the saturation.
        const int high = c[0] >= c[1] ? (c[0] >= c[2] ? 0 : 2) : (c[1] >= c[2] ? 1 : 2);
        const int low = c[0] < c[1] ? (c[0] < c[2] ? 0 : 2) : (c[1] < c[2] ? 1 : 2);
        if (high == low || c[high] == c[low]) {
            const double v = look_up(master_, c[0]);
            c = {v, v, v};
        } else {
            const int middle = 3 - high - low;
            const double t = (c[middle] - c[low]) / (c[high] - c[low]);
            c[high] = look_up(master_, c[high]);
            c[low] = look_up(master_, c[low]);
            c[middle] = c[low] + t * (c[high] - c[low]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (!channel_[k].empty()) {
            c[k] = look_up(channel_[k], c[k]);
        }
    }
}

std::optional<ToneTables> prepare_tone(const Settings& settings) {
    if (tone_neutral(settings)) {
        return std::nullopt;
    }
    return ToneTables(settings);
}

HueCurve::Position HueCurve::locate(double hue) {
    std::size_t band = kNodes.size() - 1;
    while (band > 0 && hue < kNodes[band]) {
        --band;
    }
    const double next = band + 1 < kNodes.size() ? kNodes[band + 1] : 360.0;
    return {band, smoothstep((hue - kNodes[band]) / (next - kNodes[band]))};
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

void ShadowTint::apply(Rgb& c) const {
    apply_gain(c, gain, 1.0 - smoothstep(perceived_luminance(c) / 0.6));
}

std::optional<ShadowTint> prepare_shadow_tint(const Settings& settings) {
    const double tint = settings.calibration.shadow_tint;
    if (tint == 0.0) {
        return std::nullopt;
    }
    return ShadowTint{
        tint_gain(tint > 0.0 ? 300.0 : 120.0, std::abs(tint) / 100.0 * kTintSaturationAt100)};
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

ColourGrading::Zone ColourGrading::zone(const HslShift& wheel) {
    Zone z;
    if (wheel.saturation > 0.0) {
        z.gain = tint_gain(wheel.hue, wheel.saturation / 100.0 * kTintSaturationAt100);
    }
    z.stops = wheel.luminance / 100.0;
    return z;
}

ColourGrading::ColourGrading(const ColorGrade& grade)
    : zones_{zone(grade.shadows), zone(grade.midtones), zone(grade.highlights), zone(grade.global)},
      crossover_(0.5 - 0.25 * grade.balance / 100.0),
      half_width_(0.05 + 0.45 * grade.blending / 100.0) {}

void ColourGrading::apply(Rgb& c) const {
    const double l = perceived_luminance(c);
    const double highlights = smoothstep((l - crossover_ + half_width_) / (2.0 * half_width_));
    const double midtones =
        l < crossover_ ? smoothstep(l / crossover_) : smoothstep((1.0 - l) / (1.0 - crossover_));
    const std::array<double, 4> weights{1.0 - highlights, midtones, highlights, 1.0};
    const double below_white = smoothstep((1.0 - l) / kWhiteFade);
    Rgb gain{1.0, 1.0, 1.0};
    double stops = 0.0;
    for (std::size_t z = 0; z < zones_.size(); ++z) {
        if (zones_[z].gain) {
            for (int k = 0; k < 3; ++k) {
                gain[k] += below_white * weights[z] * ((*zones_[z].gain)[k] - 1.0);
            }
        }
        stops += weights[z] * zones_[z].stops;
    }
    const double brightness = stops != 0.0 ? std::exp2(stops) : 1.0;
    for (int k = 0; k < 3; ++k) {
        c[k] *= std::max(gain[k], 0.0) * brightness;
    }
}

bool ColourGrading::neutral() const {
    return std::all_of(zones_.begin(), zones_.end(),
                       [](const Zone& z) { return !z.gain && z.stops == 0.0; });
}

std::optional<ColourGrading> prepare_grading(const Settings& settings) {
    ColourGrading grading(settings.grading);
    return grading.neutral() ? std::nullopt : std::optional<ColourGrading>(grading);
}

}  // namespace sorvane::full_look
