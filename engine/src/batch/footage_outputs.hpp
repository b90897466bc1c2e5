// The LUT files of one preset for each input space asked for: their base name,
// title and header note, so each file says which footage it is made for.
#pragma once

#include <string>
#include <vector>

#include "look/input_spaces.hpp"

namespace sorvane {

struct FootageOutput {
    const video::InputSpaceRow* space = nullptr;  // none: images encoded with the gamma
    std::string base;                             // file name before the extension
    std::string title;
    std::string note;
};

// One per input space, in the order asked, each once; the single plain output
// when none is asked. The base carries the space when there are several.
std::vector<FootageOutput> footage_outputs(const std::vector<std::string>& ids,
                                           const std::string& base);

}  // namespace sorvane
