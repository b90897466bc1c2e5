// Paths travel through the engine and its callers as UTF-8 text. On Windows a
// std::filesystem::path built from char text would read it in the ANSI code page,
// which cannot hold every file name, so every conversion goes through these two;
// elsewhere they copy the bytes as they are.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane {

inline std::filesystem::path to_path(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace sorvane
