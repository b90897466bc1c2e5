/*
 * Both functions throw Error before using their arguments, so no document is returned and no file
 * written.
 */
#include "sorvane/engine.hpp"

namespace sorvane {

std::string costyle_document(const PresetParams&, std::string_view, std::time_t) {
    throw Error("styles Capture One : pas encore disponibles");
}

void write_costyle(const std::string&, const PresetParams&, std::string_view) {
    throw Error("styles Capture One : pas encore disponibles");
}

}  // namespace sorvane
