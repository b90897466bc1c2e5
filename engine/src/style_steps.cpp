#include "style_steps.hpp"

#include <algorithm>

namespace sorvane {

StyleSteps::StyleSteps(const std::vector<FormatId>& formats)
    : want_style_(std::find(formats.begin(), formats.end(), "costyle") != formats.end()) {}

StyleSteps::~StyleSteps() = default;

void StyleSteps::write_preset(const PresetParams&, const std::string&, const std::string&) {}

void StyleSteps::finish(const std::string&, const std::string&) {}

}  // namespace sorvane
