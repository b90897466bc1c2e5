#include "batch/footage_outputs.hpp"

#include <algorithm>

#include "look/footage_table.hpp"

namespace sorvane {
namespace {

constexpr std::string_view kOutput = "Rec.709 / BT.1886";

}  // namespace

std::vector<FootageOutput> footage_outputs(const std::vector<std::string>& ids,
                                           const std::string& base) {
    std::vector<std::string> distinct;
    for (const std::string& id : ids) {
        if (std::find(distinct.begin(), distinct.end(), id) == distinct.end()) {
            distinct.push_back(id);
        }
    }
    if (distinct.empty()) {
        return {{nullptr, base, base, ""}};
    }
    std::vector<FootageOutput> outputs;
    for (const std::string& id : distinct) {
        const video::InputSpaceRow& row = video::input_space(id);
        const std::string label(row.space.label);
        outputs.push_back({&row, distinct.size() > 1 ? base + "_" + id : base,
                           base + ", " + label + " vers " + std::string(kOutput),
                           "Entrée : " + label + ", codes pleine échelle ; sortie : " +
                               std::string(kOutput) + ", codes pleine échelle"});
    }
    return outputs;
}

}  // namespace sorvane
