#include "write/lut_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text_util.hpp"

namespace sorvane {
namespace {

// The widest component text: "1.000000".
constexpr std::size_t kComponentChars = 8;

// "00" to "99", for writing two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Six decimals of v in [0, 1], as std::to_chars writes them: v·10⁶ is within
// 2⁻³² of the exact product, so away from a tie its nearest integer is the
// correctly rounded one; near a tie to_chars decides. No sign is ever written,
// not even for -0.
char* put_six_decimals(char* p, double v) {
    const double scaled = v * 1e6;
    const auto whole = static_cast<std::uint32_t>(scaled);
    const double fraction = scaled - whole;
    if (std::abs(fraction - 0.5) < 1e-6) {
        return std::to_chars(p, p + kComponentChars, v + 0.0, std::chars_format::fixed, 6).ptr;
    }
    const std::uint32_t micro = whole + (fraction > 0.5 ? 1 : 0);
    *p++ = static_cast<char>('0' + micro / 1000000);
    *p++ = '.';
    std::memcpy(p, &kDigitPairs[2 * (micro / 10000 % 100)], 2);
    std::memcpy(p + 2, &kDigitPairs[2 * (micro / 100 % 100)], 2);
    std::memcpy(p + 4, &kDigitPairs[2 * (micro % 100)], 2);
    return p + 6;
}

// nearbyint rounds ties to even in the default rounding mode.
int twelve_bit(double v) {
    return static_cast<int>(std::nearbyint(v * 4095.0));
}

// Writes one component at p; returns the end of its text.
char* put_component(char* p, double v, ComponentStyle style) {
    check_unit_value(v);
    if (style == ComponentStyle::decimals) {
        return put_six_decimals(p, v);
    }
    return std::to_chars(p, p + kComponentChars, twelve_bit(v)).ptr;
}

void append_component(std::string& out, double v, ComponentStyle style) {
    char buffer[kComponentChars];
    out.append(buffer, put_component(buffer, v, style));
}

template <class Line>
void for_each_entry(int n, LatticeOrder order, Line&& line) {
    for (int outer = 0; outer < n; ++outer) {
        for (int middle = 0; middle < n; ++middle) {
            for (int inner = 0; inner < n; ++inner) {
                if (order == LatticeOrder::red_fastest) {
                    line(inner, middle, outer);
                } else {
                    line(outer, middle, inner);
                }
            }
        }
    }
}

void check_consistent(bool consistent, int size) {
    if (!consistent) {
        throw Error("table de LUT incohérente avec la taille " + std::to_string(size));
    }
}

}  // namespace

void check_unit_value(double v) {
    if (!(v >= 0.0 && v <= 1.0)) {
        throw Error("valeur de LUT hors de [0, 1]");
    }
}

void check_lattice(const SeparableLut& lut) {
    for (const std::vector<double>& channel : lut.channel) {
        check_consistent(lut.size >= 2 && channel.size() == static_cast<std::size_t>(lut.size),
                         lut.size);
    }
}

void check_lattice(const LutTable& table, int size) {
    const std::size_t n = static_cast<std::size_t>(size);
    check_consistent(size >= 2 && table.size() == n * n * n, size);
}

void append_one_line(std::string& out, std::string_view text) {
    for (const char c : text) {
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
}

void append_fixed(std::string& out, double v, int decimals) {
    if (!std::isfinite(v)) {
        throw Error("valeur numérique non finie");
    }
    if (decimals < 0 || decimals > 20) {
        throw Error("nombre de décimales hors de [0, 20] : " + std::to_string(decimals));
    }
    char buffer[400];  // the widest finite double in fixed notation, with 20 decimals, fits
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    out.append(buffer, result.ptr);
}

int largest_twelve_bit(const SeparableLut& lut) {
    double largest = 0.0;
    for (const std::vector<double>& channel : lut.channel) {
        for (const double v : channel) {
            largest = std::max(largest, v);
        }
    }
    return twelve_bit(largest);
}

int largest_twelve_bit(const LutTable& table) {
    double largest = 0.0;
    for (const Rgb& entry : table) {
        largest = std::max({largest, entry[0], entry[1], entry[2]});
    }
    return twelve_bit(largest);
}

void write_lattice(ReplacingFile& file, const SeparableLut& lut, ComponentStyle style,
                   LatticeOrder order) {
    check_lattice(lut);
    // Each channel has only N distinct values: format them once. Every line is then
    // a fixed head, the text of the fastest channel and a fixed tail.
    std::array<std::vector<std::string>, 3> texts;
    for (int c = 0; c < 3; ++c) {
        for (const double v : lut.channel[c]) {
            std::string text;
            append_component(text, v, style);
            texts[c].push_back(std::move(text));
        }
    }
    const bool red_fastest = order == LatticeOrder::red_fastest;
    const std::vector<std::string>& fastest = texts[red_fastest ? 0 : 2];
    std::string head;
    std::string tail;
    for (int outer = 0; outer < lut.size; ++outer) {
        for (int middle = 0; middle < lut.size; ++middle) {
            if (red_fastest) {
                tail = ' ' + texts[1][middle] + ' ' + texts[2][outer] + std::string(kEol);
            } else {
                head = texts[0][outer] + ' ' + texts[1][middle] + ' ';
                tail = kEol;
            }
            for (const std::string& text : fastest) {
                const std::size_t length = head.size() + text.size() + tail.size();
                char* p = file.room(length);
                std::memcpy(p, head.data(), head.size());
                std::memcpy(p + head.size(), text.data(), text.size());
                std::memcpy(p + head.size() + text.size(), tail.data(), tail.size());
                file.advance(length);
            }
        }
    }
}

void write_lattice(ReplacingFile& file, const LutTable& table, int size, ComponentStyle style,
                   LatticeOrder order) {
    check_lattice(table, size);
    const std::size_t n = static_cast<std::size_t>(size);
    constexpr std::size_t kLineChars = 3 * kComponentChars + 2 + kEol.size();
    for_each_entry(size, order, [&](int r, int g, int b) {
        const Rgb& entry = table[(static_cast<std::size_t>(b) * n + g) * n + r];
        char* const start = file.room(kLineChars);
        char* p = put_component(start, entry[0], style);
        *p++ = ' ';
        p = put_component(p, entry[1], style);
        *p++ = ' ';
        p = put_component(p, entry[2], style);
        p = std::copy(kEol.begin(), kEol.end(), p);
        file.advance(static_cast<std::size_t>(p - start));
    });
}

}  // namespace sorvane
