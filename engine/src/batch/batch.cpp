// A batch: every preset of a file or folder converted into the requested formats.
// Failures inside one preset are reported for that preset and the batch goes on;
// failures of the batch itself (source, output folder, style pack) are thrown.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <thread>
#include <utility>
#include <variant>

#include "batch/batch_support.hpp"
#include "batch/footage_outputs.hpp"
#include "batch/style_steps.hpp"
#include "file_io.hpp"
#include "look/footage_table.hpp"
#include "look/full_look.hpp"
#include "path_text.hpp"
#include "read/xml_document.hpp"
#include "sorvane/engine.hpp"
#include "text_util.hpp"
#include "write/output_formats.hpp"

namespace fs = std::filesystem;

namespace sorvane {
namespace {

bool has_xmp_extension(std::string_view name) {
    if (name.size() < 4) {
        return false;
    }
    return lower_ascii(std::string(name.substr(name.size() - 4))) == ".xmp";
}

void check_request(double gamma, const std::vector<FormatId>& formats) {
    for (const FormatId& id : formats) {
        if (find_format(id) == nullptr) {
            throw Error("Format de sortie inconnu : " + id);
        }
    }
    // A NaN gamma would put NaN into every table.
    if (!std::isfinite(gamma) || gamma <= 0.0) {
        throw Error("Gamma invalide : doit être un nombre fini supérieur à 0");
    }
}

struct ListedPreset {
    std::string path;    // the source folder joined with the names below it
    fs::path subfolder;  // below the source folder, empty at its top
};

struct PresetList {
    std::vector<ListedPreset> presets;
    std::string batch_name;
};

// The name of the folder a path resolves to, so "." or "presets/.." name a real folder.
std::string folder_name(const std::string& folder) {
    fs::path normal = fs::absolute(to_path(folder)).lexically_normal();
    if (normal.filename().empty()) {
        normal = normal.parent_path();
    }
    return path_text(normal.filename());
}

// Adds the presets of folder, and with recursive those of its subfolders, in the
// order the file system lists them. Links to folders are not followed, so a link
// cannot lead the listing round in a circle.
void list_folder(const fs::path& folder, const fs::path& subfolder, bool recursive,
                 std::vector<ListedPreset>& presets) {
    std::vector<fs::path> below;
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const fs::path name = entry.path().filename();
            if (recursive && entry.is_directory() && !entry.is_symlink()) {
                below.push_back(name);
            } else if (has_xmp_extension(path_text(name))) {
                presets.push_back({path_text(folder / name), subfolder});
            }
        }
    } catch (const fs::filesystem_error& e) {
        throw Error("Impossible de lister le dossier " + path_text(folder) + " : " +
                    e.code().message());
    }
    for (const fs::path& name : below) {
        list_folder(folder / name, subfolder / name, recursive, presets);
    }
}

PresetList list_presets(const std::string& input_path, bool recursive) {
    PresetList list;
    std::error_code ec;
    const fs::path input = to_path(input_path);
    if (fs::is_directory(input, ec)) {
        list.batch_name = folder_name(input_path);
        list_folder(input, {}, recursive, list.presets);
        return list;
    }
    if (has_xmp_extension(input_path)) {
        list.presets.push_back({input_path, {}});
        list.batch_name = path_text(input.stem());
        return list;
    }
    throw Error("Chemin source invalide : doit être un fichier ou dossier .xmp : " + input_path);
}

void create_output_folder(const std::string& output_folder) {
    std::error_code ec;
    const fs::path folder = to_path(output_folder);
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        const std::string reason = ec ? ec.message() : "un fichier porte déjà ce nom";
        throw Error("Impossible de créer le dossier de sortie " + output_folder + " : " + reason);
    }
}

// One preset as the batch's look reads it.
struct PresetReading {
    PresetParams style;
    std::optional<full_look::Settings> full;  // engaged in the full look
    std::optional<std::string> warning;
};

PresetReading read_preset(const std::string& path, Look look) {
    if (look == Look::classic) {
        return {load_xmp_params(path), std::nullopt, std::nullopt};
    }
    full_look::Reading reading = full_look::read_preset(read_preset_file(path));
    return {std::move(reading.style), std::move(reading.settings), std::move(reading.warning)};
}

Lattice lattice_for(const PresetReading& preset, int size, double gamma,
                    const video::InputSpaceRow* space, video::FootageTables& tables) {
    if (preset.full) {
        return WholeTable{tables.table(*preset.full, space, size, gamma), size};
    }
    return synthesise_lut(preset.style, size, gamma);
}

// Adds a warning to those already there, if any.
void add_warning(std::optional<std::string>& warnings, const std::optional<std::string>& more) {
    if (more) {
        warnings = warnings ? *warnings + " ; " + *more : *more;
    }
}

// Adds each file to the outcome's written files once it is in place, so a failure
// keeps the earlier ones listed, and to its warnings what readers may get wrong in it.
void write_lut_files(const PresetReading& preset, const BatchOptions& options,
                     const std::string& output_folder, const FootageOutput& footage,
                     video::FootageTables& tables, PresetOutcome& outcome) {
    // Each lattice size is computed once and serves every format of that size: a
    // full-look table costs a render per entry.
    std::map<int, Lattice> lattices;
    for (const FormatId& id : options.formats) {
        const FormatRow& row = *find_format(id);
        if (row.write == nullptr) {
            continue;
        }
        const int size = row.format.lattice_size;
        auto [lattice, added] = lattices.try_emplace(size);
        if (added) {
            lattice->second = lattice_for(preset, size, options.gamma, footage.space, tables);
        }
        const std::string path =
            join_path(output_folder, output_file_name(row.format, footage.base, options.formats));
        row.write(path, lattice->second, {footage.title, footage.note});
        outcome.written.push_back(path);
        if (row.misread != nullptr) {
            add_warning(outcome.warning, row.misread(lattice->second));
        }
    }
}

// Every output of a preset is named after its folder and base name: a later preset
// of the same output name (a.xmp, a.XMP) fails instead of replacing what the earlier
// one wrote.
void claim_output_name(std::map<std::string, std::string>& owners, const std::string& name,
                       const std::string& path) {
#ifdef _WIN32
    // Names that differ only in letter case name one file there.
    const std::string key = lower_ascii(name);
#else
    const std::string& key = name;
#endif
    const auto [owner, claimed] = owners.try_emplace(key, path);
    if (!claimed) {
        throw Error("nom de sortie « " + path_text(to_path(name).filename()) +
                    " » déjà pris dans cette conversion par " + owner->second);
    }
}

// The style's name in the pack, unique across subfolders and free of separators:
// "<subfolder> - <name>", each level of the subfolder joined the same way.
std::string pack_entry_name(const fs::path& subfolder, const std::string& base) {
    std::string name;
    for (const fs::path& level : subfolder) {
        name += path_text(level) + " - ";
    }
    return name + base;
}

}  // namespace

BatchReport convert_presets(const std::string& input_path, const std::string& output_folder,
                            const BatchOptions& options, const PresetObserver& on_preset) {
    check_request(options.gamma, options.formats);
    video::check_input_spaces(options.input_spaces, options.look);
    const PresetList list = list_presets(input_path, options.recursive);
    create_output_folder(output_folder);
    if (list.presets.empty()) {
        throw Error("Aucun fichier .xmp trouvé dans " + input_path);
    }
    const StopCheckScope stop_check(options.cancel_requested);
    StyleSteps styles(options.formats, join_path(output_folder, list.batch_name + ".costylepack"));
    std::map<std::string, std::string> output_names;
    video::FootageTables footage_tables;

    BatchReport report;
    report.total = list.presets.size();
    for (const auto& [path, subfolder] : list.presets) {
        if (stop_requested()) {
            break;
        }
        if (options.preset_starting) {
            options.preset_starting(path, report.done, report.total);
        }
        PresetOutcome outcome;
        outcome.path = path;
        const std::string base = path_text(to_path(path).stem());
        const std::string folder =
            subfolder.empty() ? output_folder : path_text(to_path(output_folder) / subfolder);
        try {
            const PresetReading preset = read_preset(path, options.look);
            outcome.warning = preset.warning;
            const std::vector<FootageOutput> footage = footage_outputs(options.input_spaces, base);
            claim_output_name(output_names, join_path(folder, base), path);
            for (const FootageOutput& one : footage) {
                if (one.base != base) {
                    claim_output_name(output_names, join_path(folder, one.base), path);
                }
            }
            if (!subfolder.empty()) {
                create_output_folder(folder);
            }
            for (const FootageOutput& one : footage) {
                write_lut_files(preset, options, folder, one, footage_tables, outcome);
            }
            styles.write_preset(preset.style, folder, base, pack_entry_name(subfolder, base),
                                outcome.written);
        } catch (const std::bad_alloc&) {
            outcome.failure = "mémoire insuffisante pour convertir ce preset";
        } catch (const std::exception& e) {
            outcome.failure = e.what();
        }
        // A file cut short by a stop request is not the preset's failure.
        if (outcome.failure && stop_requested()) {
            break;
        }
        if (outcome.failure) {
            ++report.failed;
        }
        if (on_preset) {
            on_preset(outcome, report.done, report.total);
        }
        ++report.done;
    }
    // Stopped, the batch writes no pack; the temporary style folder goes with `styles`.
    report.cancelled = stop_requested();
    if (report.cancelled) {
        return report;
    }
    try {
        report.style_pack = styles.finish();
    } catch (const Error&) {
        if (!stop_requested()) {
            throw;
        }
        report.cancelled = true;
    }
    return report;
}

PresetLut preset_lut(const std::string& path, Look look, double gamma, int size,
                     std::string_view input_space) {
    check_request(gamma, {});
    const video::InputSpaceRow* space = nullptr;
    if (!input_space.empty()) {
        video::check_input_spaces({std::string(input_space)}, look);
        space = &video::input_space(input_space);
    }
    const PresetReading preset = read_preset(path, look);
    video::FootageTables tables;
    Lattice lattice = lattice_for(preset, size, gamma, space, tables);
    if (auto* whole = std::get_if<WholeTable>(&lattice)) {
        return {std::move(whole->entries), preset.warning};
    }
    return {expand(std::get<SeparableLut>(lattice)), preset.warning};
}

PresetObserver reporting_observer(ProgressCallback progress_callback) {
    return [progress_callback = std::move(progress_callback)](
               const PresetOutcome& outcome, std::size_t index, std::size_t total) {
        if (outcome.failure) {
            std::cout << "Erreur sur " << outcome.path << ": " << *outcome.failure << std::endl;
        }
        if (progress_callback) {
            progress_callback(static_cast<double>(index + 1) / static_cast<double>(total) * 100.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
}

bool convert_presets_batch(const std::string& input_path, const std::string& output_folder,
                           double gamma, const std::optional<std::vector<FormatId>>& formats,
                           const ProgressCallback& progress_callback) {
    BatchOptions options;
    options.gamma = gamma;
    if (formats) {
        options.formats = *formats;
    }
    convert_presets(input_path, output_folder, options, reporting_observer(progress_callback));
    return true;
}

}  // namespace sorvane
