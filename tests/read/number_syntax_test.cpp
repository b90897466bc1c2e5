/*
 * Checks which texts parse_number reads as a double and which it answers with an empty optional. A
 * table holds the short cases, and one loop compares each result with its expected value and sign.
 * Separate tests build digit strings hundreds of characters long and repeat a few reads while a
 * comma-decimal locale is in force.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "fixtures/engine_test_support.hpp"
#include "sorvane/engine.hpp"

namespace sorvane {
namespace {

struct NumberCase {
    // A view carries its own length, so the last row can pass the two characters "1" and NUL; as a
    // plain C string it would end after the "1" and be accepted.
    std::string_view text;
    // Empty means that the text must be rejected.
    std::optional<double> expected;
};

const NumberCase kNumberCases[] = {
    // Accepted forms.
    {"+0.50", 0.5},
    {" 1e3 ", 1000.0},
    {".5", 0.5},
    {"5.", 5.0},
    {"-0", -0.0},
    {"-12.75", -12.75},
    {"\t\r\n 42 \n", 42.0},
    {"1E2", 100.0},
    {"2.5e-1", 0.25},
    {"+.5e+1", 5.0},
    {"1.e1", 10.0},
    {"007", 7.0},
    {"1e00000000002", 100.0},  // long exponent that is small after all
    {"0e999999999", 0.0},
    {"0.10000000000000000555111512312578270211815834045410156250001", 0.1},
    {"1e-999", 0.0},  // underflow reads as zero
    {"-1e-999", -0.0},
    {"1e-310", 1e-310},  // subnormal, not zero
    {"1.7976931348623157e308", 1.7976931348623157e308},
    // Rejected forms.
    {"abc", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {".", std::nullopt},
    {"+-1", std::nullopt},
    {"- 1", std::nullopt},
    {"1 2", std::nullopt},
    {"1,5", std::nullopt},
    {"1e", std::nullopt},
    {"1e+", std::nullopt},
    {"e5", std::nullopt},
    {"1.2.3", std::nullopt},
    {"0x10", std::nullopt},
    {"1_000", std::nullopt},
    {"12px", std::nullopt},
    {"inf", std::nullopt},
    {"-inf", std::nullopt},
    {"infinity", std::nullopt},
    {"INF", std::nullopt},
    {"nan", std::nullopt},
    {"NaN", std::nullopt},
    {"nan(1)", std::nullopt},
    // Values that overflow a double are not numbers.
    {"1e999", std::nullopt},
    {"-1e999", std::nullopt},
    {"10e308", std::nullopt},
    {"0.5e309", std::nullopt},
    {"1e0000000000000000000400", std::nullopt},
    {std::string_view("1\0", 2), std::nullopt},
};

TEST(ParseNumber, Table) {
    for (const NumberCase& c : kNumberCases) {
        const std::optional<double> value = parse_number(c.text);
        // Leaves the row here, because dereferencing an empty expected value below would be
        // undefined.
        if (!c.expected) {
            EXPECT_FALSE(value.has_value()) << '"' << c.text << "\" gave " << value.value_or(0);
            continue;
        }
        // Must be an ASSERT: the next lines dereference value.
        ASSERT_TRUE(value.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(*value, *c.expected) << '"' << c.text << '"';
        // == holds between -0 and +0: the sign is compared on its own.
        EXPECT_EQ(std::signbit(*value), std::signbit(*c.expected))
            << '"' << c.text << "\" gave the other sign of " << *value;
    }
}

TEST(ParseNumber, OverflowingMantissaIsNotANumber) {
    EXPECT_FALSE(parse_number(std::string(400, '9')).has_value());
    // The digits alone are 1e-401, which underflows, but the exponent lifts the value to 1e399,
    // above the largest double of about 1.8e308. Mantissa and exponent have to be judged together.
    EXPECT_FALSE(parse_number("0." + std::string(400, '0') + "1e800").has_value());
    // As many digits, but below one: nothing overflows.
    EXPECT_EQ(parse_number("0." + std::string(400, '9')), 1.0);
}

TEST(ParseNumber, ReadsAPointUnderACommaDecimalLocale) {
    engine_testing::CommaDecimalLocale locale;
    // Without such a locale the checks below would pass and prove nothing about locale handling.
    if (!locale.active()) {
        GTEST_SKIP() << "no comma-decimal locale is installed";
    }
    EXPECT_EQ(parse_number("0.5"), 0.5) << *locale.active();
    EXPECT_EQ(parse_number("-1.25e1"), -12.5) << *locale.active();
    // The locale must not widen the syntax either: its own decimal comma stays rejected.
    EXPECT_FALSE(parse_number("0,5").has_value()) << *locale.active();
}

}  // namespace
}  // namespace sorvane
