// From preset settings to a 3D LUT: an identity lattice decoded from sRGB, exposed,
// re-encoded, mapped through the tone curves, given contrast, then the output gamma.
// Every step maps one component on its own, which is what lets synthesise_lut
// compute a table from three axes of N values.
#include <algorithm>
#include <cmath>

#include "look/lattice.hpp"
#include "memory_reuse.hpp"
#include "sorvane/engine.hpp"

namespace sorvane {
namespace {

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

const std::optional<CurvePoints>& channel_curve(const ToneCurves& curves, int channel) {
    switch (channel) {
        case 0:
            return curves.red;
        case 1:
            return curves.green;
        default:
            return curves.blue;
    }
}

// The preset transform of one component of channel 0 (red), 1 (green) or 2 (blue).
double transform_component(double v, int channel, const PresetParams& params) {
    double linear = srgb_to_linear(v);
    if (params.exposure2012 && *params.exposure2012 != 0.0) {
        // 2^x may overflow to infinity; 0 must then stay 0 rather than become NaN.
        const double gain = std::pow(2.0, *params.exposure2012);
        linear = linear == 0.0 ? 0.0 : clamp01(linear * gain);
    }
    double out = linear_to_srgb(linear);
    if (params.curves) {
        const ToneCurves& curves = *params.curves;
        if (curves.master && !curves.master->empty()) {
            out = apply_curve(out, curves.master);
        }
        out = apply_curve(out, channel_curve(curves, channel));
    }
    if (params.contrast) {
        const double k = 1.0 + *params.contrast / 100.0;
        out = clamp01(0.5 + (out - 0.5) * k);
    }
    return clamp01(out);
}

double gamma_component(double v, double gamma) {
    return clamp01(std::pow(v, 1.0 / gamma));
}

}  // namespace

void check_lut_size(int size) {
    if (size < 2 || size > 256) {
        throw Error("taille de LUT invalide : " + std::to_string(size));
    }
}

double lattice_value(int k, int size) {
    return k == size - 1 ? 1.0 : k * (1.0 / (size - 1));
}

double srgb_to_linear(double v) {
    v = clamp01(v);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / (1.0 + 0.055), 2.4);
}

double linear_to_srgb(double v) {
    v = clamp01(v);
    return v <= 0.0031308 ? 12.92 * v : (1.0 + 0.055) * std::pow(v, 0.4166666666666667) - 0.055;
}

double apply_curve(double v, const std::optional<CurvePoints>& points) {
    if (!points || points->empty()) {
        return v;
    }
    const CurvePoints& p = *points;
    // The last point whose x <= v.
    const auto after = std::upper_bound(
        p.begin(), p.end(), v, [](double value, const CurvePoint& q) { return value < q.x; });
    if (after == p.begin()) {
        return p.front().y;
    }
    const CurvePoint& at = *(after - 1);
    if (after == p.end() || at.x == v) {
        return at.y;
    }
    const double slope = (after->y - at.y) / (after->x - at.x);
    return slope * (v - at.x) + at.y;
}

LutTable generate_identity_grid(int size) {
    check_lut_size(size);
    const auto n = static_cast<std::size_t>(size);
    std::vector<double> axis(n);
    for (int k = 0; k < size; ++k) {
        axis[k] = lattice_value(k, size);
    }
    LutTable grid = large_table(n * n * n);
    auto entry = grid.begin();
    for (const double b : axis) {
        for (const double g : axis) {
            for (const double r : axis) {
                *entry++ = {r, g, b};
            }
        }
    }
    return grid;
}

LutTable apply_preset_to_grid(LutTable grid, const PresetParams& params) {
    for (Rgb& entry : grid) {
        for (int c = 0; c < 3; ++c) {
            entry[c] = transform_component(entry[c], c, params);
        }
    }
    return grid;
}

LutTable apply_gamma(LutTable table, double gamma) {
    for (Rgb& entry : table) {
        for (double& v : entry) {
            v = gamma_component(v, gamma);
        }
    }
    return table;
}

SeparableLut synthesise_lut(const PresetParams& params, int size, double gamma) {
    check_lut_size(size);
    SeparableLut lut;
    lut.size = size;
    for (int c = 0; c < 3; ++c) {
        lut.channel[c].reserve(static_cast<std::size_t>(size));
        for (int k = 0; k < size; ++k) {
            lut.channel[c].push_back(
                gamma_component(transform_component(lattice_value(k, size), c, params), gamma));
        }
    }
    return lut;
}

LutTable expand(const SeparableLut& lut) {
    const int n = lut.size;
    LutTable table;
    table.reserve(static_cast<std::size_t>(n) * n * n);
    for (int b = 0; b < n; ++b) {
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r) {
                table.push_back({lut.channel[0][r], lut.channel[1][g], lut.channel[2][b]});
            }
        }
    }
    return table;
}

}  // namespace sorvane
