// Number texts: a parsed number is always finite, and text that parses keeps
// parsing the same way with surrounding whitespace.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sorvane/engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = sorvane::parse_number(text);
    if (!value) {
        return 0;
    }
    if (!std::isfinite(*value)) {
        std::abort();
    }
    const auto padded = sorvane::parse_number(" \t" + std::string(text) + "\n ");
    if (!padded || std::signbit(*padded) != std::signbit(*value) || *padded != *value) {
        std::abort();
    }
    return 0;
}
