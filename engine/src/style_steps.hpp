// The batch's Capture One steps: set-up before the first preset, one step per
// preset after its LUT files, and finishing after the last preset.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sorvane/engine.hpp"

namespace sorvane {

class StyleSteps {
public:
    // Set-up: creates the temporary style folder when a pack is requested.
    // Throws Error when it cannot be created.
    explicit StyleSteps(const std::vector<FormatId>& formats);
    StyleSteps(const StyleSteps&) = delete;
    StyleSteps& operator=(const StyleSteps&) = delete;
    // Removes the temporary style folder when the batch ends before finish().
    ~StyleSteps();

    // Writes the preset's style into the output folder and/or, named pack_name, into
    // the pack folder; the style written into the output folder is added to written.
    void write_preset(const PresetParams& params, const std::string& output_folder,
                      const std::string& base_name, const std::string& pack_name,
                      std::vector<std::string>& written);

    // Writes <output_folder>/<batch_name>.costylepack, removes the temporary folder and
    // returns the pack's path; nothing when no pack was requested. When the pack cannot
    // be written, throws Error and leaves the folder in place.
    std::optional<std::string> finish(const std::string& output_folder,
                                      const std::string& batch_name);

private:
    bool want_style_ = false;
    std::optional<std::string> pack_folder_;
    std::vector<std::string> members_;
};

}  // namespace sorvane
