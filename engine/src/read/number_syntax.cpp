// Decimal numbers as presets write them, read the same way whatever the locale.
//
//   number   := ws* sign? mantissa exponent? ws*
//   sign     := "+" | "-"
//   mantissa := digit+ ("." digit*)? | "." digit+
//   exponent := ("e" | "E") sign? digit+
//
// Words such as "inf" or "nan" are not numbers, nor is anything that overflows a
// double: a preset value must never put an infinity or NaN into an output.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "sorvane/engine.hpp"
#include "text_util.hpp"

namespace sorvane {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the run of digits at the start of s.
std::size_t digit_run(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && is_digit(s[n])) {
        ++n;
    }
    return n;
}

// Power of ten of the leading significant digit of a mantissa already checked
// against the grammar; used only to tell overflow from underflow.
long leading_power(std::string_view mantissa) {
    const auto point = mantissa.find('.');
    const std::string_view int_part = mantissa.substr(0, point);
    const auto first = int_part.find_first_not_of('0');
    if (first != std::string_view::npos) {
        return static_cast<long>(int_part.size() - first) - 1;
    }
    if (point == std::string_view::npos) {
        return 0;
    }
    const std::string_view frac = mantissa.substr(point + 1);
    const auto nz = frac.find_first_not_of('0');
    return nz == std::string_view::npos ? 0 : -static_cast<long>(nz) - 1;
}

}  // namespace

std::optional<double> parse_number(std::string_view text) {
    std::string_view s = trim_ascii_space(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::size_t int_digits = digit_run(s);
    std::size_t pos = int_digits;
    std::size_t frac_digits = 0;
    if (pos < s.size() && s[pos] == '.') {
        frac_digits = digit_run(s.substr(pos + 1));
        pos += 1 + frac_digits;
    }
    if (int_digits + frac_digits == 0) {
        return std::nullopt;
    }
    const std::string_view mantissa = s.substr(0, pos);
    long exponent = 0;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        std::size_t e = pos + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) {
            ++e;
        }
        const std::size_t exp_digits = digit_run(s.substr(e));
        if (exp_digits == 0) {
            return std::nullopt;
        }
        std::string_view digits = s.substr(e, exp_digits);
        digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
        // Saturate: only the sign matters once the exponent is this large.
        exponent = 1000000;
        if (digits.size() <= 6) {
            exponent = 0;
            std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        }
        if (s[pos + 1] == '-') {
            exponent = -exponent;
        }
        pos = e + exp_digits;
    }
    if (pos != s.size()) {
        return std::nullopt;
    }

    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (leading_power(mantissa) + exponent > 0) {
            return std::nullopt;  // overflow
        }
        value = 0.0;  // underflow: the nearest double is zero
    } else if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace sorvane
