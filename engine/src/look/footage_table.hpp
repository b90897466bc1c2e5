// A full-look table made for an input space's footage, and the checks a request
// with input spaces goes through first.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "look/full_look.hpp"
#include "look/input_spaces.hpp"

namespace sorvane::video {

// Throws Error for an unknown space, for spaces with the classic look, and for a
// camera in a build without OpenColorIO.
void check_input_spaces(const std::vector<std::string>& ids, Look look);

// The row of id; throws Error when id names no input space.
const InputSpaceRow& input_space(std::string_view id);

// Full-look tables for footage. A camera's decoded lattice does not depend on the
// preset and costs a pass through OpenColorIO, so a batch keeps one of these and
// each space and size is decoded once.
class FootageTables {
public:
    // The table of the settings for footage of the space; without one, for images
    // encoded with gamma, as the full look always was.
    LutTable table(const full_look::Settings& settings, const InputSpaceRow* space, int size,
                   double gamma);

private:
    std::map<std::pair<const InputSpaceRow*, int>, LutTable> decoded_;
};

}  // namespace sorvane::video
