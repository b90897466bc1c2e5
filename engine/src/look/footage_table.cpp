// Rec.709 footage is the look with the BT.1886 power at both ends, so an empty
// preset gives the identity; a camera's footage reaches the same look through
// its display rendering, so its LUT is the Rec.709 LUT applied after the camera's
// chain. Without an input space nothing here runs and OpenColorIO stays untouched.
#include "look/footage_table.hpp"

#include <cmath>
#include <thread>

namespace sorvane::video {

void check_input_spaces(const std::vector<std::string>& ids, Look look) {
    for (const std::string& id : ids) {
        const InputSpaceRow& row = input_space(id);
        if (look != Look::full) {
            throw Error("L'espace d'entrée " + id + " demande le rendu full");
        }
        if (row.camera) {
            check_camera_support();
        }
    }
}

const InputSpaceRow& input_space(std::string_view id) {
    const InputSpaceRow* row = find_input_space(id);
    if (row == nullptr) {
        throw Error("Espace d'entrée inconnu : " + std::string(id));
    }
    return *row;
}

LutTable FootageTables::table(const full_look::Settings& settings, const InputSpaceRow* space,
                              int size, double gamma) {
    if (space == nullptr) {
        return full_look::build_table(settings, size, gamma);
    }
    if (!space->camera) {
        return full_look::build_table(settings, size, kBt1886Gamma);
    }
    auto [decoded, added] = decoded_.try_emplace({space, size});
    if (added) {
        decoded->second = camera_lattice(*space->camera, size);
    }
    return full_look::build_table(settings, decoded->second, size, kBt1886Gamma,
                                  std::thread::hardware_concurrency());
}

}  // namespace sorvane::video

namespace sorvane {

std::vector<Rgb> footage_of_photograph(std::string_view input_space, std::span<const Rgb> srgb) {
    const video::InputSpaceRow& row = video::input_space(input_space);
    std::vector<Rgb> codes(srgb.begin(), srgb.end());
    for (Rgb& pixel : codes) {
        for (double& v : pixel) {
            v = std::pow(std::max(srgb_to_linear(v), 0.0), 1.0 / video::kBt1886Gamma);
        }
    }
    return row.camera ? video::camera_codes_of(*row.camera, codes) : codes;
}

}  // namespace sorvane
