// Feeds arbitrary bytes to the full look's reader: it must return or throw
// sorvane::Error, never crash, hang or read another file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "look/full_look.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        sorvane::full_look::read_preset(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const sorvane::Error&) {
    }
    return 0;
}
