// Small helpers shared by the batch and its style steps.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "path_text.hpp"
#include "sorvane/engine.hpp"

namespace sorvane {

inline bool requests(const std::vector<FormatId>& formats, std::string_view id) {
    return std::find(formats.begin(), formats.end(), id) != formats.end();
}

// The folder joined with the file name by the platform's separator.
inline std::string join_path(const std::string& folder, const std::string& file_name) {
    return path_text(to_path(folder) / to_path(file_name));
}

}  // namespace sorvane
