// Sliders clamped to their ranges before any operator sees them.
#include "look/full_look_operators.hpp"

#include <algorithm>
#include <cmath>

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

}  // namespace sorvane::full_look
