// .3dl 3D LUT, in the Lustre layout that readers accept:
//
//   3DMESH
//   Mesh <log2(N-1)> 12
//   <N input shaper values: round(k × 1023 / (N - 1))>
//   <r> <g> <b>            N³ lines of 12-bit integers, blue fastest
#include <bit>
#include <charconv>
#include <cmath>

#include "sorvane/engine.hpp"
#include "text_util.hpp"
#include "write/lut_text.hpp"

namespace sorvane {
namespace {

std::string three_dl_header(int size) {
    const unsigned intervals = static_cast<unsigned>(size - 1);
    if (size < 2 || !std::has_single_bit(intervals)) {
        throw Error(".3dl : la taille " + std::to_string(size) + " n'est pas 2^n + 1");
    }
    std::string text = "3DMESH";
    text += kEol;
    text += "Mesh " + std::to_string(std::countr_zero(intervals)) + " 12";
    text += kEol;
    for (int k = 0; k < size; ++k) {
        if (k > 0) {
            text += ' ';
        }
        text += std::to_string(static_cast<int>(std::nearbyint(k * 1023.0 / (size - 1))));
    }
    text += kEol;
    return text;
}

}  // namespace

void write_3dl(const std::string& path, const LutTable& table, int size) {
    write_lut_file(path, three_dl_header(size), ComponentStyle::twelve_bit,
                   LatticeOrder::blue_fastest, table, size);
}

void write_3dl(const std::string& path, const SeparableLut& lut) {
    write_lut_file(path, three_dl_header(lut.size), ComponentStyle::twelve_bit,
                   LatticeOrder::blue_fastest, lut);
}

}  // namespace sorvane
