// Reading the full look's settings from a preset document.
//
// Every value comes from the preset's own top-level properties (see
// full_look_properties.hpp). A value that is not a number is skipped, so this look
// fails only documents that are not XML at all.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "look/full_look.hpp"
#include "read/full_look_curves.hpp"
#include "read/full_look_properties.hpp"
#include "read/xml_document.hpp"
#include "read/xmp_lookup.hpp"

namespace sorvane::full_look {
namespace {

// A setting member reached from Settings through a path of member pointers, so
// that one table can name members of the nested records too.
template <auto... path>
double& member(Settings& settings) {
    // clang-format off
    return (settings .* ... .* path);
    // clang-format on
}

struct NumberSetting {
    // The first name holding a number counts. The vendor's own software keeps the
    // shadow and highlight wheels under the split-toning names, so those win over
    // the colour-grading aliases that scripts write.
    std::array<std::string_view, 2> names;
    double& (*field)(Settings&);
};

// Exposure, saturation and bands are read once, for the style, and copied from
// there (see settings_of); the curves have their own reading.
const NumberSetting kNumberSettings[] = {
    {{"IncrementalTemperature"}, member<&Settings::temperature>},
    {{"IncrementalTint"}, member<&Settings::tint>},
    {{"Contrast2012"}, member<&Settings::contrast>},
    {{"Highlights2012"}, member<&Settings::highlights>},
    {{"Shadows2012"}, member<&Settings::shadows>},
    {{"Whites2012"}, member<&Settings::whites>},
    {{"Blacks2012"}, member<&Settings::blacks>},
    {{"ParametricShadows"}, member<&Settings::parametric, &ParametricCurve::shadows>},
    {{"ParametricDarks"}, member<&Settings::parametric, &ParametricCurve::darks>},
    {{"ParametricLights"}, member<&Settings::parametric, &ParametricCurve::lights>},
    {{"ParametricHighlights"}, member<&Settings::parametric, &ParametricCurve::highlights>},
    {{"ParametricShadowSplit"}, member<&Settings::parametric, &ParametricCurve::shadow_split>},
    {{"ParametricMidtoneSplit"}, member<&Settings::parametric, &ParametricCurve::midtone_split>},
    {{"ParametricHighlightSplit"},
     member<&Settings::parametric, &ParametricCurve::highlight_split>},
    {{"Vibrance"}, member<&Settings::vibrance>},
    {{"RedHue"}, member<&Settings::calibration, &Calibration::red_hue>},
    {{"RedSaturation"}, member<&Settings::calibration, &Calibration::red_saturation>},
    {{"GreenHue"}, member<&Settings::calibration, &Calibration::green_hue>},
    {{"GreenSaturation"}, member<&Settings::calibration, &Calibration::green_saturation>},
    {{"BlueHue"}, member<&Settings::calibration, &Calibration::blue_hue>},
    {{"BlueSaturation"}, member<&Settings::calibration, &Calibration::blue_saturation>},
    {{"ShadowTint"}, member<&Settings::calibration, &Calibration::shadow_tint>},
    {{"SplitToningShadowHue", "ColorGradeShadowHue"},
     member<&Settings::grading, &ColorGrade::shadows, &HslShift::hue>},
    {{"SplitToningShadowSaturation", "ColorGradeShadowSat"},
     member<&Settings::grading, &ColorGrade::shadows, &HslShift::saturation>},
    {{"ColorGradeShadowLum"},
     member<&Settings::grading, &ColorGrade::shadows, &HslShift::luminance>},
    {{"ColorGradeMidtoneHue"}, member<&Settings::grading, &ColorGrade::midtones, &HslShift::hue>},
    {{"ColorGradeMidtoneSat"},
     member<&Settings::grading, &ColorGrade::midtones, &HslShift::saturation>},
    {{"ColorGradeMidtoneLum"},
     member<&Settings::grading, &ColorGrade::midtones, &HslShift::luminance>},
    {{"SplitToningHighlightHue", "ColorGradeHighlightHue"},
     member<&Settings::grading, &ColorGrade::highlights, &HslShift::hue>},
    {{"SplitToningHighlightSaturation", "ColorGradeHighlightSat"},
     member<&Settings::grading, &ColorGrade::highlights, &HslShift::saturation>},
    {{"ColorGradeHighlightLum"},
     member<&Settings::grading, &ColorGrade::highlights, &HslShift::luminance>},
    {{"ColorGradeGlobalHue"}, member<&Settings::grading, &ColorGrade::global, &HslShift::hue>},
    {{"ColorGradeGlobalSat"},
     member<&Settings::grading, &ColorGrade::global, &HslShift::saturation>},
    {{"ColorGradeGlobalLum"},
     member<&Settings::grading, &ColorGrade::global, &HslShift::luminance>},
    {{"ColorGradeBlending"}, member<&Settings::grading, &ColorGrade::blending>},
    {{"SplitToningBalance", "ColorGradeBalance"}, member<&Settings::grading, &ColorGrade::balance>},
};

const std::pair<std::string_view, std::optional<double> HslAdjustment::*> kBandComponents[] = {
    {"HueAdjustment", &HslAdjustment::hue},
    {"SaturationAdjustment", &HslAdjustment::sat},
    {"LuminanceAdjustment", &HslAdjustment::lum}};

std::string band_setting(std::string_view prefix, const Band& band) {
    return std::string(prefix) + std::string(band.setting);
}

std::optional<double> first_number(const Properties& properties,
                                   const std::array<std::string_view, 2>& names) {
    for (const std::string_view name : names) {
        if (auto value = name.empty() ? std::nullopt : properties.number(name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::map<std::string, HslAdjustment>> read_bands(const Properties& properties) {
    std::map<std::string, HslAdjustment> bands;
    for (const Band& band : kBands) {
        HslAdjustment adjustment;
        for (const auto& [prefix, slot] : kBandComponents) {
            adjustment.*slot = properties.number(band_setting(prefix, band));
        }
        if (adjustment != HslAdjustment{}) {
            bands.emplace(band.key, adjustment);
        }
    }
    return bands.empty() ? std::nullopt : std::optional(std::move(bands));
}

// The classic style's settings, read from the preset's own properties, with
// Contrast2012 standing in for the legacy Contrast that current presets lack.
PresetParams style_of(const Properties& properties) {
    PresetParams style;
    style.exposure2012 = properties.number("Exposure2012");
    style.contrast = first_number(properties, {"Contrast", "Contrast2012"});
    style.saturation = properties.number("Saturation");
    style.curves =
        read_curves([&properties](const std::string& name) { return properties.curve_text(name); });
    style.hsl = read_bands(properties);
    return style;
}

bool is_grayscale(const Properties& properties) {
    const std::string_view convert = properties.text("ConvertToGrayscale");
    return convert == "True" || convert == "true" ||
           is_monochrome_profile(profile_name(properties));
}

Settings settings_of(const Properties& properties, const PresetParams& style) {
    Settings settings;
    for (const NumberSetting& setting : kNumberSettings) {
        if (const auto value = first_number(properties, setting.names)) {
            setting.field(settings) = *value;
        }
    }
    settings.exposure = style.exposure2012.value_or(0.0);
    settings.saturation = style.saturation.value_or(0.0);
    for (std::size_t i = 0; i < kBands.size(); ++i) {
        if (const auto mix = properties.number(band_setting("GrayMixer", kBands[i]))) {
            settings.gray_mixer[i] = *mix;
        }
        if (!style.hsl) {
            continue;
        }
        if (const auto band = style.hsl->find(std::string(kBands[i].key));
            band != style.hsl->end()) {
            const HslAdjustment& shift = band->second;
            settings.hsl[i] = {shift.hue.value_or(0.0), shift.sat.value_or(0.0),
                               shift.lum.value_or(0.0)};
        }
    }
    settings.grayscale = is_grayscale(properties);
    return settings;
}

}  // namespace

Reading read_preset(std::string_view document) {
    const DocPtr doc = parse_document(document);
    const Properties properties = Properties::of_document(*doc);
    Reading reading;
    reading.style = style_of(properties);
    reading.settings = settings_of(properties, reading.style);
    CurveReading curves = read_point_curves(properties);
    reading.settings.curves = std::move(curves.curves);
    reading.warning = describe_omissions(properties);
    if (curves.warning) {
        reading.warning = reading.warning ? *reading.warning + " ; " + *curves.warning
                                          : std::move(curves.warning);
    }
    return reading;
}

}  // namespace sorvane::full_look
