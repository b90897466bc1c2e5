#include "lut_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "text_util.hpp"

namespace sorvane {
namespace {

void append_component(std::string& out, double v, ComponentStyle style) {
    check_unit_value(v);
    v += 0.0;  // -0 becomes +0: no sign is ever written
    if (style == ComponentStyle::decimals) {
        append_fixed(out, v, 6);
        return;
    }
    char buffer[8];
    // nearbyint rounds ties to even in the default rounding mode.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<int>(std::nearbyint(v * 4095.0)));
    out.append(buffer, result.ptr);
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
    std::string line;
    for_each_entry(size, order, [&](int r, int g, int b) {
        const Rgb& entry = table[(static_cast<std::size_t>(b) * n + g) * n + r];
        line.clear();
        append_component(line, entry[0], style);
        line += ' ';
        append_component(line, entry[1], style);
        line += ' ';
        append_component(line, entry[2], style);
        line += kEol;
        file.append(line);
    });
}

}  // namespace sorvane
