/*
 * Pins the numbers of the LUT computation, from the identity grid and the transfer functions
 * through exposure, curves and contrast to the output gamma. Tests of the preset stage alone call
 * apply_preset_to_grid on an identity grid; those that include the output gamma call
 * reference_table. The last test takes reference_table as its yardstick: synthesise_lut followed
 * by expand must give the same bits, which ties the separable path to the values checked before
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/engine_test_support.hpp"
#include "sorvane/engine.hpp"

// Designated initializers name only the curve slots and band components a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace sorvane {
namespace {

using engine_testing::presets_with_curves;
using engine_testing::reference_table;

constexpr double kGammas[] = {2.2, 2.4, 2.6};

// Red varies fastest, then green, then blue. The middle of a 33 lattice, (16, 16, 16), is (16 * 33
// + 16) * 33 + 16 = 17968, halfway through its 35937 entries. The cast comes first so that the
// products are computed in size_t rather than int.
std::size_t entry_index(int r, int g, int b, int n) {
    return (static_cast<std::size_t>(b) * n + g) * n + r;
}

TEST(IdentityGrid, EntriesHoldTheirCoordinatesRedFastest) {
    for (const int n : {2, 33, 65}) {
        const LutTable grid = generate_identity_grid(n);
        ASSERT_EQ(grid.size(), static_cast<std::size_t>(n) * n * n);
        for (int b = 0; b < n; ++b) {
            for (int g = 0; g < n; ++g) {
                for (int r = 0; r < n; ++r) {
                    const Rgb expected{static_cast<double>(r) / (n - 1),
                                       static_cast<double>(g) / (n - 1),
                                       static_cast<double>(b) / (n - 1)};
                    ASSERT_EQ(grid[entry_index(r, g, b, n)], expected) << r << ' ' << g << ' ' << b;
                }
            }
        }
    }
    // One sample per axis would make the divisor n - 1 zero, so 2 is the smallest size accepted.
    for (const int bad : {-1, 0, 1}) {
        EXPECT_THROW(generate_identity_grid(bad), Error) << bad;
    }
}

TEST(TransferFunctions, KnownValuesBranchesAndClamps) {
    EXPECT_DOUBLE_EQ(srgb_to_linear(0.5), 0.21404114048223255);
    EXPECT_DOUBLE_EQ(linear_to_srgb(0.18), 0.46135612950044164);
    // At the thresholds themselves the linear segment applies. The power branch gives a slightly
    // different double there, so exact equality tells which branch ran.
    EXPECT_EQ(srgb_to_linear(0.04045), 0.04045 / 12.92);
    EXPECT_EQ(linear_to_srgb(0.0031308), 12.92 * 0.0031308);
    EXPECT_EQ(srgb_to_linear(-3.0), 0.0);
    EXPECT_EQ(srgb_to_linear(7.0), 1.0);
    EXPECT_EQ(linear_to_srgb(-3.0), 0.0);
    // Compared with the function's own value at 1, because 1.055 - 0.055 need not round to exactly
    // 1 in doubles.
    EXPECT_EQ(linear_to_srgb(7.0), linear_to_srgb(1.0));
    EXPECT_NEAR(linear_to_srgb(srgb_to_linear(0.5)), 0.5, 1e-15);
    // The output gamma clamps too: 4^(1/2) = 2 and 1.5^(1/2) are above 1; 0.25^(1/2) = 0.5.
    EXPECT_EQ(apply_gamma(LutTable{{4.0, 1.5, 0.25}}, 2.0), (LutTable{{1.0, 1.0, 0.5}}));
}

TEST(EmptyPreset, FirstSecondMiddleAndLastEntries) {
    constexpr int n = 33;
    for (const double gamma : kGammas) {
        const LutTable table = reference_table(PresetParams{}, n, gamma);
        EXPECT_EQ(table.front(), (Rgb{0.0, 0.0, 0.0})) << gamma;
        for (const double v : table.back()) {
            EXPECT_NEAR(v, 1.0, 1e-15) << gamma;
        }
        // Entry 1 is one red step from black: red is 1/32 raised to 1/gamma, while green and blue
        // stay exactly 0.
        const Rgb& second = table[1];
        EXPECT_NEAR(second[0], std::pow(1.0 / 32, 1.0 / gamma), 1e-12) << gamma;
        EXPECT_EQ(second[1], 0.0);
        EXPECT_EQ(second[2], 0.0);
        for (const double v : table[entry_index(16, 16, 16, n)]) {
            EXPECT_NEAR(v, std::pow(0.5, 1.0 / gamma), 1e-12) << gamma;
        }
    }
}

TEST(PresetTransform, ExposureOneAtHalf) {
    PresetParams params;
    params.exposure2012 = 1.0;
    // Exposure doubles linear light per stop, so the code is decoded, multiplied by 2^1 and
    // encoded again: 0.5 becomes 0.214, then 0.428, then about 0.686.
    const double expected = linear_to_srgb(2.0 * srgb_to_linear(0.5));
    EXPECT_GT(expected, 0.5);
    const LutTable table = apply_preset_to_grid(generate_identity_grid(33), params);
    EXPECT_EQ(table[entry_index(16, 16, 16, 33)], (Rgb{expected, expected, expected}));
}

TEST(PresetTransform, ContrastMinusHundredGivesHalfEverywhere) {
    PresetParams params;
    params.contrast = -100.0;
    for (const double gamma : kGammas) {
        // Contrast scales the distance from 0.5 by 1 + c/100. At -100 the factor is 0, every input
        // lands on 0.5, and the output gamma alone shapes the result.
        const double expected = std::pow(0.5, 1.0 / gamma);
        for (const Rgb& entry : reference_table(params, 33, gamma)) {
            ASSERT_EQ(entry, (Rgb{expected, expected, expected})) << gamma;
        }
    }
}

TEST(PresetTransform, ContrastHundredDoublesTheDistanceFromHalf) {
    PresetParams params;
    params.contrast = 100.0;
    const LutTable table = apply_preset_to_grid(generate_identity_grid(33), params);
    // Only red is swept, along the edge where green and blue are 0. With a factor of 2, the input
    // 0.125 would reach 0.5 - 0.75 = -0.25 and is clamped to 0; the unclamped range is 0.25 to
    // 0.75.
    for (int k = 0; k < 33; ++k) {
        const double v = k / 32.0;
        const double out = table[entry_index(k, 0, 0, 33)][0];
        if (v < 0.25) {
            EXPECT_EQ(out, 0.0) << v;
        } else if (v > 0.75) {
            EXPECT_EQ(out, 1.0) << v;
        } else {
            EXPECT_NEAR(out, 0.5 + (v - 0.5) * 2.0, 1e-12) << v;
        }
    }
    // Contrast 0 changes nothing on the lattice...
    params.contrast = 0.0;
    const LutTable plain = apply_preset_to_grid(generate_identity_grid(9), PresetParams{});
    EXPECT_EQ(apply_preset_to_grid(generate_identity_grid(9), params), plain);
    // ...but is applied: in doubles 1e-20 - 0.5 rounds to -0.5, so 0.5 + (1e-20 - 0.5) is 0.
    params.curves = ToneCurves{.master = CurvePoints{{0.0, 1e-20}, {1.0, 1e-20}}};
    EXPECT_EQ(apply_preset_to_grid(generate_identity_grid(2), params),
              LutTable(8, Rgb{0.0, 0.0, 0.0}))
        << "contrast 0 skipped";
}

TEST(PresetTransform, ContrastActsOnWhatTheCurvesGive) {
    // At 0.5 the master curve gives 0.5 * 128/255 = 64/255, and contrast 100 then
    // 0.5 + 2 * (64/255 - 0.5) = 1/510. Contrast first would keep 0.5 and give 64/255.
    PresetParams params;
    params.contrast = 100.0;
    params.curves = ToneCurves{.master = CurvePoints{{0.0, 0.0}, {1.0, 128.0 / 255}}};
    const Rgb entry =
        apply_preset_to_grid(generate_identity_grid(33), params)[entry_index(16, 16, 16, 33)];
    for (const double v : entry) {
        EXPECT_NEAR(v, 1.0 / 510, 1e-12) << "curves, then contrast";
    }
}

TEST(PresetTransform, MasterCurveToZeroBlanksEveryEntry) {
    PresetParams params;
    params.curves = ToneCurves{.master = CurvePoints{{0.0, 0.0}, {1.0, 0.0}}};
    for (const double gamma : kGammas) {
        for (const Rgb& entry : reference_table(params, 33, gamma)) {
            ASSERT_EQ(entry, (Rgb{0.0, 0.0, 0.0})) << gamma;
        }
    }
}

TEST(PresetTransform, MasterWithoutPointsChangesNothing) {
    PresetParams params;
    // The optional is engaged but its list is empty, which must behave as no curve at all, not as
    // a curve that maps everything to one value.
    params.curves = ToneCurves{.master = CurvePoints{}};
    EXPECT_EQ(reference_table(params, 17, 2.2), reference_table(PresetParams{}, 17, 2.2));
}

TEST(PresetTransform, RedCurveAloneChangesOnlyRed) {
    PresetParams params;
    params.curves = ToneCurves{.red = CurvePoints{{0.0, 0.2}, {1.0, 0.9}}};
    const LutTable plain = reference_table(PresetParams{}, 33, 2.2);
    const LutTable red = reference_table(params, 33, 2.2);
    ASSERT_EQ(red.size(), plain.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < red.size(); ++i) {
        ASSERT_EQ(red[i][1], plain[i][1]) << i;
        ASSERT_EQ(red[i][2], plain[i][2]) << i;
        changed += red[i][0] != plain[i][0];
    }
    // The curve is 0.2 + 0.7 v, which equals v only at 2/3. That lies between the samples 21/32
    // and 22/32, so no lattice value stays where it was.
    EXPECT_EQ(changed, red.size());  // the curve moves every red value, the ends included
}

TEST(PresetTransform, MasterThenChannelCurve) {
    // Master halves, then the green curve doubles: green comes back, red and blue stay halved.
    PresetParams params;
    params.curves = ToneCurves{.master = CurvePoints{{0.0, 0.0}, {1.0, 0.5}},
                               .green = CurvePoints{{0.0, 0.0}, {0.5, 1.0}, {1.0, 1.0}}};
    const Rgb entry =
        apply_preset_to_grid(generate_identity_grid(33), params)[entry_index(16, 16, 16, 33)];
    EXPECT_NEAR(entry[0], 0.25, 1e-12);
    // The master curve takes 0.5 to 0.25, and the green curve's first segment, of slope 2, takes
    // that back to 0.5.
    EXPECT_NEAR(entry[1], 0.5, 1e-12);
    EXPECT_NEAR(entry[2], 0.25, 1e-12);
}

// Two points at the same x make a jump. The later point holds at the x itself, so 0.5 gives 0.8,
// while inputs below it follow the segment that ends at 0.2.
TEST(ApplyCurve, PiecewiseLinearAndDuplicatePoints) {
    const std::optional<CurvePoints> step =
        CurvePoints{{0.0, 0.0}, {0.5, 0.2}, {0.5, 0.8}, {1.0, 1.0}};
    const struct {
        double v;
        double expected;
    } cases[] = {
        {0.0, 0.0}, {0.25, 0.1}, {0.5, 0.8}, {0.75, 0.9}, {1.0, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(apply_curve(c.v, step), c.expected, 1e-15) << c.v;
    }
    EXPECT_EQ(apply_curve(0.5, step), 0.8);
    // The largest double below 0.5 must still use the left segment, which shows that the jump has
    // no width.
    const double below = apply_curve(std::nextafter(0.5, 0.0), step);
    EXPECT_GT(below, 0.19);
    EXPECT_LT(below, 0.2);

    EXPECT_EQ(apply_curve(0.3, std::nullopt), 0.3);
    EXPECT_EQ(apply_curve(0.3, CurvePoints{}), 0.3);
    const std::optional<CurvePoints> knee = CurvePoints{{0.0, 0.1}, {0.25, 0.6}, {1.0, 0.9}};
    // Halfway along a segment gives the mean of its ends: (0.1 + 0.6) / 2 = 0.35 here, and (0.6 +
    // 0.9) / 2 = 0.75 at 0.625.
    EXPECT_NEAR(apply_curve(0.125, knee), 0.35, 1e-15);
    EXPECT_EQ(apply_curve(0.25, knee), 0.6);
    EXPECT_NEAR(apply_curve(0.625, knee), 0.75, 1e-15);
}

// A gain of 2^x becomes infinite from x = 1024 on, and infinity times the black input 0 is NaN in
// floating point, so black entries are the ones at risk.
TEST(PresetTransform, ExtremeValuesGiveLimitsNeverNan) {
    const struct {
        const char* label;
        std::optional<double> exposure;
        std::optional<double> contrast;
    } cases[] = {
        {"2^x overflows", 2000.0, std::nullopt},
        {"largest exposure", 1.7976931348623157e308, std::nullopt},
        {"2^x just overflows", 1024.0, std::nullopt},
        {"2^x underflows", -2000.0, std::nullopt},
        {"huge contrast", std::nullopt, 1e308},
        {"huge negative contrast", std::nullopt, -1e308},
        {"both", 2000.0, 1e308},
    };
    for (const auto& c : cases) {
        PresetParams params;
        params.exposure2012 = c.exposure;
        params.contrast = c.contrast;
        for (const Rgb& entry : reference_table(params, 33, 2.2)) {
            for (const double v : entry) {
                // Written as one positive range check because comparisons with NaN are false, so a
                // NaN fails here as well.
                ASSERT_TRUE(v >= 0.0 && v <= 1.0) << c.label << ": " << v;
            }
        }
    }
    PresetParams bright;
    bright.exposure2012 = 2000.0;
    const LutTable table = reference_table(bright, 33, 2.4);
    const LutTable inputs = generate_identity_grid(33);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Rgb& input = inputs[i];
        for (int c = 0; c < 3; ++c) {
            // The limit of a growing exposure: an input of exactly 0 stays black, and any other
            // input saturates at 1, separately in each channel.
            ASSERT_EQ(table[i][c], input[c] == 0.0 ? 0.0 : 1.0) << i;
        }
    }
}

// ---------------------------------------------------------------------------
// The separable computation must equal the per-entry one exactly.

TEST(SynthesiseLut, ExpandsToExactlyThePerEntryTable) {
    const auto presets = presets_with_curves();
    // Keeps the loop below from passing because it had too few presets to compare.
    ASSERT_GE(presets.size(), 5u);
    for (const auto& [name, params] : presets) {
        for (const auto& [size, gamma] :
             {std::pair{33, 2.2}, std::pair{33, 2.4}, std::pair{33, 2.6}, std::pair{65, 2.2}}) {
            const SeparableLut lut = synthesise_lut(params, size, gamma);
            EXPECT_EQ(lut.size, size);
            // Compared bit for bit: == would let -0 pass for +0.
            const LutTable fast = expand(lut);
            const LutTable reference = reference_table(params, size, gamma);
            // The sizes must agree before memcmp, which reads as many bytes from the reference as
            // the fast table holds.
            ASSERT_EQ(fast.size(), reference.size());
            EXPECT_EQ(std::memcmp(fast.data(), reference.data(), fast.size() * sizeof(Rgb)), 0)
                << name << ", gamma " << gamma << ", size " << size;
        }
    }
}

}  // namespace
}  // namespace sorvane
