#include "printable.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace quenmoor {
namespace {

void append_escape(std::string& out, char c) {
    constexpr std::pair<char, std::string_view> kNamed[] = {
        {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
    const auto named = std::find_if(std::begin(kNamed), std::end(kNamed),
                                    [&](const auto& n) { return n.first == c; });
    if (named != std::end(kNamed)) {
        out += named->second;
        return;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
    out += hex;
}

}  // namespace

std::string printable(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (byte(i) == 0xC2 && i + 1 < text.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {
            append_escape(out, text[i]);
            append_escape(out, text[++i]);
        } else if (byte(i) < 0x20 || byte(i) == 0x7F) {
            append_escape(out, text[i]);
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace quenmoor
