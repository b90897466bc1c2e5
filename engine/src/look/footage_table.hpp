// A full-look table made for an input space's footage, and the checks a request
// with input spaces goes through first.
#pragma once

#include <string>
#include <vector>

#include "look/full_look.hpp"
#include "look/input_spaces.hpp"

namespace sorvane::video {

// Throws Error for an unknown space, for spaces with the classic look, and for a
// camera in a build without OpenColorIO.
void check_input_spaces(const std::vector<std::string>& ids, Look look);

// The row of id; throws Error when id names no input space.
const InputSpaceRow& input_space(std::string_view id);

// The table of the settings for footage of the space; without one, for images
// encoded with gamma, as the full look always was.
LutTable footage_table(const full_look::Settings& settings, const InputSpaceRow* space, int size,
                       double gamma);

}  // namespace sorvane::video
