// The classic look renders exposure, the point curves written as text and the
// legacy Contrast; the full look renders every global setting a LUT can carry.
// What lies between is listed here, one label per group of sliders, so that a
// user of the classic look learns that a preset's look is mostly missing.
#include "read/classic_omissions.hpp"

#include <algorithm>

#include "look/full_look.hpp"
#include "look/full_look_operators.hpp"
#include "look/full_look_spline.hpp"
#include "sorvane/engine.hpp"

namespace sorvane {
namespace {

using full_look::Settings;

bool any_nonzero(std::initializer_list<double> values) {
    return std::any_of(values.begin(), values.end(), [](double v) { return v != 0.0; });
}

bool curve_renders(const std::optional<CurvePoints>& points) {
    return points && !full_look::PointCurve(*points).identity();
}

// A curve the full look renders and the classic reader did not take (the classic
// reader takes curves written as text only, not as rdf:Seq items).
bool curves_left_out(const Settings& s, const PresetParams& classic) {
    const ToneCurves none;
    const ToneCurves& taken = classic.curves ? *classic.curves : none;
    const auto missing = [](const std::optional<CurvePoints>& full,
                            const std::optional<CurvePoints>& kept) {
        return curve_renders(full) && !(kept && !kept->empty());
    };
    return missing(s.curves.master, taken.master) || missing(s.curves.red, taken.red) ||
           missing(s.curves.green, taken.green) || missing(s.curves.blue, taken.blue);
}

bool grading_set(const full_look::ColorGrade& g) {
    return any_nonzero({g.shadows.saturation, g.shadows.luminance, g.midtones.saturation,
                        g.midtones.luminance, g.highlights.saturation, g.highlights.luminance,
                        g.global.saturation, g.global.luminance});
}

bool hsl_set(const Settings& s) {
    return std::any_of(s.hsl.begin(), s.hsl.end(), [](const full_look::HslShift& band) {
        return any_nonzero({band.hue, band.saturation, band.luminance});
    });
}

struct Omission {
    std::string_view label;
    bool (*found)(const Settings& s, const PresetParams& classic);
};

// In the order of the full look's steps.
constexpr Omission kOmissions[] = {
    {"Balance des blancs (incréments)",
     [](const Settings& s, const PresetParams&) {
         return any_nonzero({s.temperature, s.tint});
     }},
    {"Étalonnage de l'appareil",
     [](const Settings& s, const PresetParams&) {
         const full_look::Calibration& c = s.calibration;
         return any_nonzero({c.red_hue, c.red_saturation, c.green_hue, c.green_saturation,
                             c.blue_hue, c.blue_saturation, c.shadow_tint});
     }},
    {"Contraste",
     [](const Settings& s, const PresetParams& classic) {
         return s.contrast != 0.0 && !classic.contrast;
     }},
    {"Hautes lumières, Ombres, Blancs, Noirs",
     [](const Settings& s, const PresetParams&) {
         return any_nonzero({s.highlights, s.shadows, s.whites, s.blacks});
     }},
    {"Courbe paramétrique",
     [](const Settings& s, const PresetParams&) {
         const full_look::ParametricCurve& p = s.parametric;
         return any_nonzero({p.shadows, p.darks, p.lights, p.highlights});
     }},
    {"Courbes de tonalité", curves_left_out},
    {"TSL", [](const Settings& s, const PresetParams&) { return hsl_set(s); }},
    {"Vibrance", [](const Settings& s, const PresetParams&) { return s.vibrance != 0.0; }},
    {"Saturation", [](const Settings& s, const PresetParams&) { return s.saturation != 0.0; }},
    {"Noir et blanc", [](const Settings& s, const PresetParams&) { return s.grayscale; }},
    {"Étalonnage des couleurs",
     [](const Settings& s, const PresetParams&) { return grading_set(s.grading); }},
};

}  // namespace

std::vector<std::string> classic_look_omissions(std::string_view document) {
    const PresetParams classic = parse_xmp_params(document);
    const Settings settings = full_look::bounded(full_look::read_preset(document).settings);
    std::vector<std::string> labels;
    for (const Omission& omission : kOmissions) {
        if (omission.found(settings, classic)) {
            labels.emplace_back(omission.label);
        }
    }
    return labels;
}

std::optional<std::string> classic_look_warning(std::string_view document) {
    const std::vector<std::string> labels = classic_look_omissions(document);
    if (labels.empty()) {
        return std::nullopt;
    }
    std::string text = "le rendu classique laisse de côté ";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        text += (i == 0 ? "" : ", ") + labels[i];
    }
    return text +
           " ; le rendu complet les reproduit (--look full, « Rendu complet » dans la fenêtre)";
}

}  // namespace sorvane
