// Small text helpers shared by the readers and writers.
#pragma once

#include <string>
#include <string_view>

namespace sorvane {

// The platform's text line terminator: the shipped Windows build writes CR LF.
#ifdef _WIN32
inline constexpr std::string_view kEol = "\r\n";
#else
inline constexpr std::string_view kEol = "\n";
#endif

inline bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline std::string_view trim_ascii_space(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && is_ascii_space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace sorvane
