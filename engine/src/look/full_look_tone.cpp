// Exposure, the basic-tone sliders, the parametric and point curves.
#include "look/full_look_operators.hpp"

#include <algorithm>
#include <cmath>

#include "look/full_look_spline.hpp"

namespace sorvane::full_look {
namespace {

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

}  // namespace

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

}  // namespace sorvane::full_look
