// Scratch folders, preset files and style checks shared by the style and pack tests.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "file_io.hpp"
#include "path_text.hpp"
#include "sorvane/engine.hpp"

namespace sorvane::style_testing {

namespace fs = std::filesystem;

// A fresh folder of its own, removed with everything in it at the end of the test.
class ScratchFolder {
public:
    ScratchFolder()
        : path_(to_path(create_unique_folder(path_text(fs::temp_directory_path()), "quenmoor_test_",
                                             "scratch folder"))) {}
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    // The path of name (UTF-8) inside the folder, its parent folders created.
    std::string file(const std::string& name) const {
        const fs::path p = path_ / to_path(name);
        fs::create_directories(p.parent_path());
        return path_text(p);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A preset whose rdf:Description carries the given crs attributes, as in
// R"(crs:Saturation="10" crs:HueAdjustmentRed="5")".
inline std::string preset_xmp(std::string_view crs_attributes) {
    return std::string(
               R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
               R"(<rdf:Description xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/" )") +
           std::string(crs_attributes) + "/></rdf:RDF></x:xmpmeta>";
}

inline void write_preset(const std::string& path, std::string_view crs_attributes) {
    replace_file(path, preset_xmp(crs_attributes));
}

// True when text is the style document of params and name created at a second
// within [from, to].
inline bool is_style_created_between(const std::string& text, const PresetParams& params,
                                     std::string_view name, std::time_t from, std::time_t to) {
    for (std::time_t t = from; t <= to; ++t) {
        if (text == costyle_document(params, name, t)) {
            return true;
        }
    }
    return false;
}

}  // namespace sorvane::style_testing
