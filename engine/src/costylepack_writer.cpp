#include "sorvane/engine.hpp"

namespace sorvane {

void write_costylepack(const std::vector<std::string>&, const std::string&) {
    throw Error("packs de styles Capture One : pas encore disponibles");
}

}  // namespace sorvane
