/*
 * Checks the plain .costyle writer from its text up to a whole batch. Most tests call
 * costyle_document with a fixed creation time, which makes the output fully predictable, and
 * compare either the whole document or a single line of it. write_costyle and convert_presets take
 * the time from the clock, so their tests note the second before and after the call and accept a
 * document created at any second between. The number formatting beneath it all, append_fixed, also
 * has a test of its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.hpp"
#include "fixtures/engine_test_support.hpp"
#include "sorvane/engine.hpp"
#include "style_test_support.hpp"
#include "text_util.hpp"
#include "write/lut_text.hpp"

namespace sorvane {
namespace {

using style_testing::is_style_created_between;
using style_testing::ScratchFolder;
using style_testing::write_preset;

constexpr std::time_t kCreated = 1700000000;  // 2023-11-14T22:13:20Z
// Holds the name "Look" and the text form of kCreated, so it changes together with them. A style
// without tools closes its tag at once and can't be compared with this one.
constexpr std::string_view kStyleTag =
    R"(<Style Name="Look" Version="1" Created="2023-11-14T22:13:20Z">)";

// The lines joined by the platform's line terminator, with none after the last.
std::string lines(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        // The terminator goes in front of a part once the text holds something, so the first part
        // must not be empty. Callers start with the style tag.
        if (!text.empty()) {
            text += kEol;
        }
        text += part;
    }
    return text;
}

TEST(CostyleDocument, PresetWithoutSettingsIsTheStyleTagAlone) {
    EXPECT_EQ(costyle_document(PresetParams{}, "Look", kCreated),
              R"(<Style Name="Look" Version="1" Created="2023-11-14T22:13:20Z" />)");
}

TEST(CostyleDocument, MasterCurveWithoutPointsGivesAnEmptyCurveTool) {
    PresetParams params;
    // The curves are present but the master has no points. That still yields a Curve tool, closed
    // at once, whereas a preset with no curves at all has none.
    params.curves.emplace().master = CurvePoints{};
    EXPECT_EQ(costyle_document(params, "Look", kCreated),
              lines({kStyleTag, R"(  <Tool Name="Curve" />)", "</Style>"}));
}

TEST(CostyleDocument, FullPreset) {
    PresetParams params;
    params.exposure2012 = 1.5;  // not a style setting
    params.saturation = 12.4;
    params.contrast = -25.5;
    // Green is left unset and must get no Curve element, not even an empty one. Points are stored
    // as fractions of 1 and written times 255, so 127.5 / 255 is a tie that rounds to the even
    // 128.
    ToneCurves& curves = params.curves.emplace();
    curves.master = CurvePoints{{0.0, 0.0}, {64.0 / 255, 50.0 / 255}, {1.0, 1.0}};
    curves.red = CurvePoints{{0.0, 10.0 / 255}, {1.0, 1.0}};
    curves.blue = CurvePoints{{0.0, 0.0}, {127.5 / 255, 140.0 / 255}, {1.0, 245.0 / 255}};
    // Inserted out of band order, which the document must not follow.
    params.hsl = std::map<std::string, HslAdjustment>{
        {"magenta", HslAdjustment{-100.0, 7.0, -8.0}},
        {"red", HslAdjustment{50.0, -5.0, 3.0}},
        {"orange", HslAdjustment{std::nullopt, std::nullopt, -12.0}},
        {"yellow", HslAdjustment{1.7, std::nullopt, std::nullopt}},
        {"green", HslAdjustment{std::nullopt, 20.0, std::nullopt}},
        {"aqua", HslAdjustment{12.0, -0.4, 0.5}},
        {"blue", HslAdjustment{std::nullopt, -20.0, 1.5}},
        {"purple", HslAdjustment{-16.65, std::nullopt, std::nullopt}},
    };
    // Tools come in the order curve, exposure, colour editor. Hue is multiplied by 0.3 and written
    // with two decimals (1.7 gives 0.51); the other values become whole numbers with ties to even,
    // so contrast -25.5 gives -26 and lightness 1.5 gives 2. Values a band lacks are written as
    // zero.
    const std::string expected = lines({
        kStyleTag,
        R"(  <Tool Name="Curve">)",
        R"(    <Curve Channel="RGB">)",
        R"(      <Point x="0" y="0" />)",
        R"(      <Point x="64" y="50" />)",
        R"(      <Point x="255" y="255" />)",
        R"(    </Curve>)",
        R"(    <Curve Channel="Red">)",
        R"(      <Point x="0" y="10" />)",
        R"(      <Point x="255" y="255" />)",
        R"(    </Curve>)",
        R"(    <Curve Channel="Blue">)",
        R"(      <Point x="0" y="0" />)",
        R"(      <Point x="128" y="140" />)",
        R"(      <Point x="255" y="245" />)",
        R"(    </Curve>)",
        R"(  </Tool>)",
        R"(  <Tool Name="Exposure">)",
        R"(    <Param Name="Saturation" Value="12" />)",
        R"(    <Param Name="Contrast" Value="-26" />)",
        R"(  </Tool>)",
        R"(  <Tool Name="ColorEditorBasic">)",
        R"(    <Correction Range="Red">)",
        R"(      <Param Name="Hue" Value="15.00" />)",
        R"(      <Param Name="Saturation" Value="-5" />)",
        R"(      <Param Name="Lightness" Value="3" />)",
        R"(    </Correction>)",
        R"(    <Correction Range="Orange">)",
        R"(      <Param Name="Hue" Value="0.00" />)",
        R"(      <Param Name="Saturation" Value="0" />)",
        R"(      <Param Name="Lightness" Value="-12" />)",
        R"(    </Correction>)",
        R"(    <Correction Range="Yellow">)",
        R"(      <Param Name="Hue" Value="0.51" />)",
        R"(      <Param Name="Saturation" Value="0" />)",
        R"(      <Param Name="Lightness" Value="0" />)",
        R"(    </Correction>)",
        R"(    <Correction Range="Green">)",
        R"(      <Param Name="Hue" Value="0.00" />)",
        R"(      <Param Name="Saturation" Value="20" />)",
        R"(      <Param Name="Lightness" Value="0" />)",
        R"(    </Correction>)",
        R"(    <Correction Range="Aqua">)",
        R"(      <Param Name="Hue" Value="3.60" />)",
        R"(      <Param Name="Saturation" Value="-0" />)",
        R"(      <Param Name="Lightness" Value="0" />)",
        R"(    </Correction>)",
        R"(    <Correction Range="Blue">)",
        R"(      <Param Name="Hue" Value="0.00" />)",
        R"(      <Param Name="Saturation" Value="-20" />)",
        R"(      <Param Name="Lightness" Value="2" />)",
        R"(    </Correction>)",
        R"(    <Correction Range="Purple">)",
        R"(      <Param Name="Hue" Value="-4.99" />)",
        R"(      <Param Name="Saturation" Value="0" />)",
        R"(      <Param Name="Lightness" Value="0" />)",
        R"(    </Correction>)",
        R"(    <Correction Range="Magenta">)",
        R"(      <Param Name="Hue" Value="-30.00" />)",
        R"(      <Param Name="Saturation" Value="7" />)",
        R"(      <Param Name="Lightness" Value="-8" />)",
        R"(    </Correction>)",
        R"(  </Tool>)",
        R"(</Style>)",
    });
    EXPECT_EQ(costyle_document(params, "Look", kCreated), expected);
}

TEST(CostyleDocument, ToolsAppearOnlyForTheirSettings) {
    // The Exposure tool lists just the settings that are present, so no Saturation line appears
    // beside the contrast.
    PresetParams contrast_only;
    contrast_only.contrast = 4.0;
    EXPECT_EQ(costyle_document(contrast_only, "Look", kCreated),
              lines({kStyleTag, R"(  <Tool Name="Exposure">)",
                     R"(    <Param Name="Contrast" Value="4" />)", R"(  </Tool>)", "</Style>"}));

    // A band differs from the Exposure tool: one value is enough to write all three parameters,
    // the missing ones as zero, but bands that aren't in the map get no Correction.
    PresetParams one_band;
    one_band.hsl = std::map<std::string, HslAdjustment>{
        {"blue", HslAdjustment{std::nullopt, std::nullopt, -20.0}}};
    EXPECT_EQ(
        costyle_document(one_band, "Look", kCreated),
        lines({kStyleTag, R"(  <Tool Name="ColorEditorBasic">)", R"(    <Correction Range="Blue">)",
               R"(      <Param Name="Hue" Value="0.00" />)",
               R"(      <Param Name="Saturation" Value="0" />)",
               R"(      <Param Name="Lightness" Value="-20" />)", R"(    </Correction>)",
               R"(  </Tool>)", "</Style>"}));
}

// Pairs a preset that sets one thing with the one line it should produce, so a rounding rule can
// be checked without spelling out the document.
struct ValueCase {
    const char* label;
    PresetParams params;
    std::string_view expected_line;
};

PresetParams with_saturation(double v) {
    PresetParams p;
    p.saturation = v;
    return p;
}
PresetParams with_contrast(double v) {
    PresetParams p;
    p.contrast = v;
    return p;
}
// Passing {} leaves a value unset. The document writes an unset value as zero, so the other two
// parameters of the band still appear.
PresetParams with_red_band(std::optional<double> hue, std::optional<double> sat,
                           std::optional<double> lum) {
    PresetParams p;
    p.hsl = std::map<std::string, HslAdjustment>{{"red", HslAdjustment{hue, sat, lum}}};
    return p;
}
// The coordinates are fractions of 1. Values outside 0 to 1 are allowed here, as the clamping case
// needs them.
PresetParams with_red_point(double x, double y) {
    PresetParams p;
    p.curves.emplace().red = CurvePoints{{x, y}};
    return p;
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Rounding must happen once, on the
// binary value: -16.65 * 0.3 lies just short of -4.995 and gives -4.99, while rounding to three
// decimals first would make it a tie and give -5.00. In the same way 0.05 * 0.3 gives 0.01, not
// 0.02.
TEST(CostyleDocument, RoundingAndSigns) {
    // Negative values that round to zero are treated in two ways: the Exposure tool drops the sign
    // (-0.5 gives "0"), while a colour band keeps it (-0.4 gives "-0", hue -0.01 gives "-0.00").
    // The contrast of 1e20 must come out in full digits, which rules out a detour through an
    // integer type.
    const std::vector<ValueCase> cases = {
        {"saturation tie down to even", with_saturation(2.5),
         R"(<Param Name="Saturation" Value="2" />)"},
        {"saturation tie up to even", with_saturation(3.5),
         R"(<Param Name="Saturation" Value="4" />)"},
        {"integer zero has no sign", with_saturation(-0.5),
         R"(<Param Name="Saturation" Value="0" />)"},
        {"contrast negative", with_contrast(-12.7), R"(<Param Name="Contrast" Value="-13" />)"},
        {"contrast beyond any integer type", with_contrast(1e20),
         R"(<Param Name="Contrast" Value="100000000000000000000" />)"},
        {"hue half", with_red_band(50.0, {}, {}), R"(<Param Name="Hue" Value="15.00" />)"},
        {"hue full negative", with_red_band(-100.0, {}, {}),
         R"(<Param Name="Hue" Value="-30.00" />)"},
        {"hue negative zero", with_red_band(-0.01, {}, {}),
         R"(<Param Name="Hue" Value="-0.00" />)"},
        // 0.015 and -4.995 are both stored just below their decimal value.
        {"hue binary below tie", with_red_band(0.05, {}, {}),
         R"(<Param Name="Hue" Value="0.01" />)"},
        {"hue no double rounding", with_red_band(-16.65, {}, {}),
         R"(<Param Name="Hue" Value="-4.99" />)"},
        {"band sat negative zero", with_red_band({}, -0.4, {}),
         R"(<Param Name="Saturation" Value="-0" />)"},
        {"band sat tie negative", with_red_band({}, -2.5, {}),
         R"(<Param Name="Saturation" Value="-2" />)"},
        {"band lum tie to zero", with_red_band({}, {}, 0.5),
         R"(<Param Name="Lightness" Value="0" />)"},
        {"band lum tie to two", with_red_band({}, {}, 1.5),
         R"(<Param Name="Lightness" Value="2" />)"},
        {"point tie up to even", with_red_point(127.5 / 255, 191.5 / 255),
         R"(<Point x="128" y="192" />)"},
        {"point tie down to even", with_red_point(0.5 / 255, 2.5 / 255),
         R"(<Point x="0" y="2" />)"},
        {"point clamped", with_red_point(-0.2, 1.7), R"(<Point x="0" y="255" />)"},
        {"point negative zero", with_red_point(-0.0, 1.0), R"(<Point x="0" y="255" />)"},
    };
    for (const ValueCase& c : cases) {
        const std::string document = costyle_document(c.params, "Look", kCreated);
        // Searches the whole document because the line's position depends on the tool; on failure
        // the label and the full text are printed.
        EXPECT_NE(document.find(c.expected_line), std::string::npos) << c.label << "\n" << document;
    }
}

TEST(CostyleDocument, FixedNotationRoundsCorrectlyWithTiesToEven) {
    // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit, 0.12
    // and 0.38. 2.675 is stored slightly below its decimal value and goes down to 2.67 with no tie
    // involved. The minus sign survives rounding to zero, so a caller that wants a plain "0" must
    // remove it.
    const struct {
        double v;
        int decimals;
        std::string_view expected;
    } cases[] = {
        {0.125, 2, "0.12"},      {0.375, 2, "0.38"},
        {-0.125, 2, "-0.12"},    {2.675, 2, "2.67"},
        {0.5, 0, "0"},           {2.5, 0, "2"},
        {-0.5, 0, "-0"},         {1e-7, 6, "0.000000"},
        {-1e-7, 6, "-0.000000"}, {0.0000005, 6, "0.000000"},
        {1.0, 6, "1.000000"},    {123.456, 0, "123"},
    };
    for (const auto& c : cases) {
        // The prefix shows that the number is added to the end of the text and that what was there
        // stays.
        std::string text = "prefix ";
        append_fixed(text, c.v, c.decimals);
        EXPECT_EQ(text, "prefix " + std::string(c.expected)) << c.v << " with " << c.decimals;
    }
    std::string unused;
    // Neither NaN nor infinity has a fixed notation, so they raise an Error instead of putting
    // "nan" or "inf" into a document.
    EXPECT_THROW(append_fixed(unused, std::numeric_limits<double>::quiet_NaN(), 2), Error);
    EXPECT_THROW(append_fixed(unused, std::numeric_limits<double>::infinity(), 0), Error);
}

TEST(CostyleDocument, NameIsEscaped) {
    // Line breaks and tabs become character references because an XML parser turns raw ones inside
    // an attribute into spaces. The apostrophe can stay, as the attribute is delimited by double
    // quotes, and the accented letter and arrow remain plain UTF-8.
    EXPECT_EQ(
        costyle_document(PresetParams{}, "Tom & \"Jerry\" <1>\nsecond\r\tline 'é→'", kCreated),
        "<Style Name=\"Tom &amp; &quot;Jerry&quot; &lt;1&gt;&#10;second&#13;&#9;line "
        "'é→'\" Version=\"1\" Created=\"2023-11-14T22:13:20Z\" />");
}

TEST(CostyleDocument, CreatedIsUtc) {
    // Includes a leap day in a century year and, as the last two rows, the first and last second
    // that can be written with a four-digit year.
    const struct {
        std::time_t t;
        std::string_view expected;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {951786061, "2000-02-29T01:01:01Z"},
        {4102444799, "2099-12-31T23:59:59Z"},
        {-62167219200, "0000-01-01T00:00:00Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
    };
    {
        // The local zone must not leak into a UTC time.
        const engine_testing::ScopedVariable zone("TZ", "Pacific/Auckland");
        ::tzset();
        // With TZ set to Auckland, hours ahead of UTC, any use of local time would shift these
        // results. The variable must go out of scope before the second tzset, which makes the C
        // library read TZ again for the tests that follow.
        for (const auto& c : cases) {
            EXPECT_EQ(
                costyle_document(PresetParams{}, "S", c.t),
                "<Style Name=\"S\" Version=\"1\" Created=\"" + std::string(c.expected) + "\" />");
        }
    }
    ::tzset();
    // Beyond four-digit years.
    EXPECT_THROW(costyle_document(PresetParams{}, "S", 253402300800), Error);
    // One second earlier than the year 0000 row above, so the range is closed at both ends.
    EXPECT_THROW(costyle_document(PresetParams{}, "S", -62167219201), Error);
}

TEST(WriteCostyle, WritesTheDocumentOfNowReplacingAnyFile) {
    ScratchFolder scratch;
    const std::string path = scratch.file("Look.costyle");
    // The old content is there to show a full replacement: writing over its start alone would
    // leave a tail, and the exact comparison would fail.
    replace_file(path, "an older and much longer file content");
    PresetParams params;
    params.saturation = 10.0;
    // write_costyle reads the clock itself, and a second may tick over during the call. Bracketing
    // it keeps the test from failing by chance.
    const std::time_t before = std::time(nullptr);
    write_costyle(path, params, "Look");
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(is_style_created_between(read_file(path), params, "Look", before, after));

    // Without a name the style is called "Converted Style". The second write can't begin before
    // the time noted after the first, so that serves as its lower bound.
    write_costyle(path, params);
    EXPECT_TRUE(is_style_created_between(read_file(path), params, "Converted Style", after,
                                         std::time(nullptr)));
    // Nothing but the style is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
}

TEST(WriteCostyle, UnwritablePathThrows) {
    ScratchFolder scratch;
    // file() creates the parents of "missing" but not "missing" itself, so the target folder
    // doesn't exist, and the write must report that instead of creating it.
    EXPECT_THROW(write_costyle(scratch.file("missing") + "/Look.costyle", PresetParams{}, "Look"),
                 Error);
    std::filesystem::create_directory(scratch.file("taken.costyle"));
    // A file inside keeps the folder from being removed as an empty one, so the style can't take
    // its place.
    replace_file(scratch.file("taken.costyle/inside"), "x");
    EXPECT_THROW(write_costyle(scratch.file("taken.costyle"), PresetParams{}, "Look"), Error);
}

// The "costyle" format in a batch: one style per preset, named after it; a style that
// cannot be written fails its preset alone.
TEST(CostyleBatch, StylePerPresetAndFailureOfOnePreset) {
    ScratchFolder scratch;
    write_preset(scratch.file("in/Warm & Co.xmp"), R"(crs:Saturation="10" crs:Contrast="-3")");
    write_preset(scratch.file("in/Blocked.xmp"), R"(crs:Saturation="1")");
    // Puts a non-empty folder under the very name that the style of Blocked.xmp needs. It also
    // counts as one of the two entries expected in the output folder at the end.
    replace_file(scratch.file("out/Blocked.costyle/keep"), "a folder where the style should go");

    std::vector<PresetOutcome> outcomes;
    const std::time_t before = std::time(nullptr);
    // No look is given, and the batch then writes the layout of costyle_document; with Look::full
    // the same format name yields the Capture One layout instead. A failed preset doesn't throw:
    // it is counted in the report and described in its outcome.
    const BatchReport report = convert_presets(
        scratch.file("in"), scratch.file("out"), {.formats = {"costyle"}},
        [&](const PresetOutcome& o, std::size_t, std::size_t) { outcomes.push_back(o); });
    const std::time_t after = std::time(nullptr);

    EXPECT_EQ(report.total, 2u);
    EXPECT_EQ(report.failed, 1u);
    for (const PresetOutcome& o : outcomes) {
        // Comparing the two conditions checks both directions at once: the blocked preset must
        // carry a failure and the other must not.
        EXPECT_EQ(o.failure.has_value(), o.path.ends_with("Blocked.xmp")) << o.path;
    }
    PresetParams warm;
    warm.saturation = 10.0;
    warm.contrast = -3.0;
    // The file name keeps its plain ampersand, and the same text serves as the style's name, where
    // the document escapes it.
    EXPECT_TRUE(is_style_created_between(read_file(scratch.file("out/Warm & Co.costyle")), warm,
                                         "Warm & Co", before, after));
    // Only the style was requested: no LUT file and no pack.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.file("out")), {}), 2);
}

}  // namespace
}  // namespace sorvane
