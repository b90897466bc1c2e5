#include "preview.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

namespace preview {
namespace {

// Where an 8-bit value falls between two lattice points.
struct Cell {
    int low = 0;
    double t = 0.0;  // share of the next point
};

std::array<Cell, 256> cells(int size) {
    std::array<Cell, 256> result{};
    for (int k = 0; k < 256; ++k) {
        const double x = k / 255.0 * (size - 1);
        const int low = std::min(static_cast<int>(x), size - 2);
        result[k] = {low, x - low};
    }
    return result;
}

double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

uchar to_byte(double v) {
    return static_cast<uchar>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

QImage reference_photograph(int side) {
    // Decoded once per process: every window of a test run shares it.
    static const QImage photograph(QStringLiteral(":/reference.png"));
    return photograph.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

QImage apply_table(const QImage& image, const sorvane::LutTable& table, int size) {
    QImage result = image.convertToFormat(QImage::Format_RGB888);
    const std::array<Cell, 256> lattice = cells(size);
    const auto entry = [&](int r, int g, int b) -> const sorvane::Rgb& {
        return table[(static_cast<std::size_t>(b) * size + g) * size + r];
    };
    for (int y = 0; y < result.height(); ++y) {
        uchar* pixel = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x, pixel += 3) {
            const Cell& r = lattice[pixel[0]];
            const Cell& g = lattice[pixel[1]];
            const Cell& b = lattice[pixel[2]];
            for (int c = 0; c < 3; ++c) {
                const auto along_red = [&](int gi, int bi) {
                    return mix(entry(r.low, gi, bi)[c], entry(r.low + 1, gi, bi)[c], r.t);
                };
                const double near_blue =
                    mix(along_red(g.low, b.low), along_red(g.low + 1, b.low), g.t);
                const double far_blue =
                    mix(along_red(g.low, b.low + 1), along_red(g.low + 1, b.low + 1), g.t);
                pixel[c] = to_byte(mix(near_blue, far_blue, b.t));
            }
        }
    }
    return result;
}

Rendering render(const QImage& photograph, const std::string& preset, sorvane::Look look,
                 double gamma) {
    try {
        const sorvane::PresetLut lut = sorvane::preset_lut(preset, look, gamma, kTableSize);
        return {apply_table(photograph, lut.table, kTableSize), QString(),
                lut.warning ? QString::fromStdString(*lut.warning) : QString()};
    } catch (const std::exception& e) {
        // This runs on a pool thread: nothing may escape it.
        return {QImage(), QString::fromStdString(e.what()), QString()};
    }
}

}  // namespace preview
