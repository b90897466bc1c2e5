// The tabulated functions of the full look's inner loop against the exact ones: the
// power every table entry is encoded with, on the inputs the tables give it and far
// beyond, the cube root of Oklab and the gamut step's compression.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "look/full_look_colour.hpp"
#include "look/full_look_operators.hpp"

namespace sorvane::full_look {
namespace {

TEST(PowerFunction, WithinItsBoundOfTheExactPower) {
    // Exponents up to 1 encode the tables for every gamma from 1 up and keep within
    // the 1e-8 the class promises. Above 1 the curvature grows and linear
    // interpolation between 4097 nodes errs up to 4.5e-8 at p = 3 (sRGB decoding,
    // p = 2.4, reaches 2.5e-8): this pins what it gives today.
    const struct {
        double p;
        double bound;
    } cases[] = {{0.05, 1e-8},      {1.0 / 2.6, 1e-8}, {1.0 / 2.4, 1e-8},
                 {1.0 / 2.2, 1e-8}, {1.0 / 1.8, 1e-8}, {1.0, 1e-8},
                 {2.2, 5e-8},       {2.4, 5e-8},       {3.0, 5e-8}};
    for (const auto& [p, bound] : cases) {
        const PowerFunction power(p);
        double worst = 0.0;
        for (int e = -40; e <= 4; ++e) {
            // An odd stride lands between the table's nodes, where linear
            // interpolation errs most, as well as on them.
            for (int j = 0; j < (1 << 16); j += 7) {
                const double x = std::ldexp(1.0 + (j + 0.5) / 65536.0, e);
                const double exact = std::pow(x, p);
                worst = std::max(worst, std::abs(power(x) - exact) / exact);
            }
        }
        EXPECT_LT(worst, bound) << "p = " << p;
    }
}

TEST(PowerFunction, EdgesGiveTheExactValueOrZero) {
    const PowerFunction power(1.0 / 2.2);
    EXPECT_EQ(power(0.0), 0.0);
    EXPECT_EQ(power(-1.0), 0.0);
    EXPECT_EQ(power(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(power(1.0), 1.0);
    const double subnormal = std::numeric_limits<double>::denorm_min() * 8;
    EXPECT_EQ(power(subnormal), std::pow(subnormal, 1.0 / 2.2));
    EXPECT_EQ(PowerFunction(4.0)(0.3), std::pow(0.3, 4.0));  // beyond the table's range
}

TEST(CubeRoot, WithinFourUlpOfTheExactRoot) {
    // Every binade the fast path takes, both signs, and the edges the library takes.
    double worst = 0.0;
    for (int e = -300; e < 300; ++e) {
        for (int j = 0; j < 4096; j += 3) {
            const double x = std::ldexp(1.0 + (j + 0.25) / 4096.0, e);
            const double exact = static_cast<double>(std::cbrt(static_cast<long double>(x)));
            worst = std::max(worst, std::abs(cube_root(x) - exact) / exact);
            EXPECT_EQ(cube_root(-x), -cube_root(x));
        }
    }
    EXPECT_LT(worst, 4.0 * std::numeric_limits<double>::epsilon() / 2.0);
    for (const double x : {0.0, -0.0, 1e-310, 1e305, std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(cube_root(x), std::cbrt(x)) << x;
    }
    EXPECT_TRUE(std::isnan(cube_root(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(cube_root(27.0), 3.0);
}

TEST(GamutCompression, TabulatedWithinItsBoundOfTheExactOne) {
    // Written values have six decimals: 2e-10 moves one only where the exact value
    // lies that close to a rounding boundary. A prime stride lands everywhere within
    // the table's cells, the first cell (computed exactly) included.
    double worst = 0.0;
    for (int j = 0; j <= 10'000'000; j += 101) {
        const double distance = 0.98 + 1.02 * j / 1e7;
        worst = std::max(worst, std::abs(compressed_distance_tabulated(distance) -
                                         compressed_distance(distance)));
    }
    EXPECT_LT(worst, 2e-10);
    for (const double d : {-1.0, 0.0, 0.5, 0.98, 2.0, 3.0}) {
        EXPECT_EQ(compressed_distance_tabulated(d), compressed_distance(d)) << d;
    }
    EXPECT_NEAR(compressed_distance(2.0), 1.0, 1e-12);  // the limit lands on the edge
}

}  // namespace
}  // namespace sorvane::full_look
