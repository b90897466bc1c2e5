// Reading the full look's settings from a preset document.
#include "full_look.hpp"
#include "xml_document.hpp"

namespace sorvane::full_look {

Reading read_preset(std::string_view document) {
    parse_document(document);
    return {};
}

}  // namespace sorvane::full_look
