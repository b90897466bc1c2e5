// A count of attributes taken before parsing: libxml2 spends time quadratic in the
// number of attributes of one element, so an absurd element is refused from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace sorvane {

struct AttributeCount {
    std::size_t most = 0;   // on one start tag
    std::size_t total = 0;  // in the whole document
};

// The attributes of the document, namespace declarations included, by a scan that
// costs no more than reading its bytes once. The document is read as UTF-8 unless its
// first bytes say UTF-16 or UCS-4, as libxml2 reads it when told to ignore declared
// encodings; nothing when it is in none of these.
std::optional<AttributeCount> count_attributes(std::string_view document);

}  // namespace sorvane
