// The preview's pictures: the reference photograph, and the same through the very
// table a batch writes for a preset.
#pragma once

#include <QImage>
#include <QString>
#include <string>

#include "sorvane/engine.hpp"

namespace preview {

// The lattice of ".cube (33)", ".3dl" and ".csp".
inline constexpr int kTableSize = 33;

// The photograph shipped in the program, scaled to fit side × side, in 8-bit RGB.
QImage reference_photograph(int side);

// Each 8-bit value k of the image is the table input k / 255; trilinear interpolation
// between the eight surrounding entries, rounded back to 8 bits.
QImage apply_table(const QImage& image, const sorvane::LutTable& table, int size);

struct Rendering {
    QImage image;     // null when the preset failed
    QString failure;  // why the preset cannot be converted
    QString warning;  // what the full look leaves out or approximates
};

// Never throws: a preset that cannot be read gives its failure text instead.
Rendering render(const QImage& photograph, const std::string& preset, sorvane::Look look,
                 double gamma);

}  // namespace preview
