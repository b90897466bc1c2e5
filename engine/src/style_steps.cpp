#include "style_steps.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "batch_support.hpp"
#include "file_io.hpp"
#include "path_text.hpp"

namespace fs = std::filesystem;

namespace sorvane {
namespace {

std::string create_pack_folder() {
    const std::string what = "impossible de créer le dossier temporaire des styles";
    std::error_code ec;
    const fs::path temp_root = fs::temp_directory_path(ec);
    if (ec) {
        throw Error(what + " : " + ec.message());
    }
    return create_unique_folder(path_text(temp_root), "costyles_", what);
}

void remove_quietly(const std::string& folder) {
    std::error_code ignored;
    fs::remove_all(to_path(folder), ignored);
}

}  // namespace

StyleSteps::StyleSteps(const std::vector<FormatId>& formats)
    : want_style_(requests(formats, "costyle")) {
    if (requests(formats, "costylepack")) {
        pack_folder_ = create_pack_folder();
    }
}

StyleSteps::~StyleSteps() {
    if (pack_folder_) {
        remove_quietly(*pack_folder_);
    }
}

void StyleSteps::write_preset(const PresetParams& params, const std::string& output_folder,
                              const std::string& base_name, const std::string& pack_name,
                              std::vector<std::string>& written) {
    if (want_style_) {
        const std::string path = join_path(output_folder, base_name + ".costyle");
        write_costyle(path, params, base_name);
        written.push_back(path);
    }
    if (pack_folder_) {
        const std::string member = join_path(*pack_folder_, pack_name + ".costyle");
        write_costyle(member, params, pack_name);
        // Presets sharing a base name share this file: the later style replaced the
        // earlier one, which keeps its place in the pack.
        if (std::find(members_.begin(), members_.end(), member) == members_.end()) {
            members_.push_back(member);
        }
    }
}

std::optional<std::string> StyleSteps::finish(const std::string& output_folder,
                                              const std::string& batch_name) {
    if (!pack_folder_) {
        return std::nullopt;
    }
    // Released before writing: when the pack cannot be written the folder stays for
    // inspection instead of being removed on the way out.
    const std::string folder = std::move(*pack_folder_);
    pack_folder_.reset();
    const std::string pack = join_path(output_folder, batch_name + ".costylepack");
    write_costylepack(members_, pack);
    remove_quietly(folder);
    return pack;
}

}  // namespace sorvane
