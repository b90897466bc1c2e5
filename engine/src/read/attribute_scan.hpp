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
// costs no more than reading its bytes once. The document is read byte by byte unless
// its first bytes say UTF-16 or UCS-4, as libxml2 reads it when told to ignore declared
// encodings; nothing when it is in none of these.
std::optional<AttributeCount> count_attributes(std::string_view document);

// True when the document begins with an XML declaration naming an encoding in which
// every markup character is its ASCII byte (UTF-8, US-ASCII, ISO-8859-n, Windows-125n):
// libxml2 may then decode it as declared and the count above still holds. Other
// declarations are ignored, so that no encoding can hide markup from the count.
bool declares_ascii_markup(std::string_view document);

}  // namespace sorvane
