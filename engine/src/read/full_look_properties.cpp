// Gathering a preset's own crs properties for the full look.
//
// XMP lets one preset spread its properties over several top-level descriptions,
// so they are merged in document order. A name written twice keeps its first
// value, attributes before elements within one description, as the classic reader
// prefers the attribute and the first element.
#include "read/full_look_properties.hpp"

#include "read/xml_document.hpp"
#include "read/xmp_lookup.hpp"
#include "sorvane/engine.hpp"
#include "text_util.hpp"

namespace sorvane::full_look {
namespace {

bool in_crs(const xmlNs* ns) {
    return ns != nullptr && ns->href != nullptr &&
           std::string_view(reinterpret_cast<const char*>(ns->href)) == NS.crs;
}

std::string local_name(const xmlChar* name) {
    return reinterpret_cast<const char*>(name);
}

template <class Visit>
void for_each_child_element(const xmlNode& parent, Visit visit) {
    for (const xmlNode* child = parent.children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            visit(*child);
        }
    }
}

const xmlNode* rdf_root(const xmlNode* root) {
    return is_named(root, NS.rdf, "RDF") ? root : first_descendant(root, NS.rdf, "RDF");
}

}  // namespace

Properties Properties::of_document(const xmlDoc& doc) {
    Properties properties;
    const xmlNode* root = xmlDocGetRootElement(&doc);
    if (const xmlNode* rdf = rdf_root(root)) {
        for_each_child_element(*rdf, [&](const xmlNode& child) {
            if (is_named(&child, NS.rdf, "Description")) {
                properties.add_holder(child);
            }
        });
        return properties;
    }
    const xmlNode* desc = first_descendant(root, NS.rdf, "Description");
    properties.add_holder(desc != nullptr ? *desc : *root);
    return properties;
}

Properties Properties::of_structure(const xmlNode& element) {
    Properties properties;
    properties.add_holder(element);
    for_each_child_element(element, [&](const xmlNode& child) {
        if (is_named(&child, NS.rdf, "Description")) {
            properties.add_holder(child);
        }
    });
    return properties;
}

void Properties::add_holder(const xmlNode& holder) {
    for (const xmlAttr* attr = holder.properties; attr != nullptr; attr = attr->next) {
        if (in_crs(attr->ns)) {
            by_name_.try_emplace(local_name(attr->name), Property{attribute_value(attr), nullptr});
        }
    }
    for_each_child_element(holder, [&](const xmlNode& child) {
        if (in_crs(child.ns)) {
            by_name_.try_emplace(local_name(child.name), Property{own_text(&child), &child});
        }
    });
}

const Property* Properties::find(std::string_view name) const {
    const auto found = by_name_.find(name);
    return found != by_name_.end() ? &found->second : nullptr;
}

std::optional<double> Properties::number(std::string_view name) const {
    const Property* property = find(name);
    return property != nullptr ? parse_number(property->text) : std::nullopt;
}

std::string_view Properties::text(std::string_view name) const {
    const Property* property = find(name);
    return property != nullptr ? trim_ascii_space(property->text) : std::string_view{};
}

std::optional<std::string> Properties::curve_text(std::string_view name) const {
    const Property* property = find(name);
    if (property == nullptr) {
        return std::nullopt;
    }
    if (property->element == nullptr || !trim_ascii_space(property->text).empty()) {
        return property->text;
    }
    std::string joined;
    if (const xmlNode* seq = first_descendant(property->element, NS.rdf, "Seq")) {
        for_each_child_element(*seq, [&](const xmlNode& item) {
            if (is_named(&item, NS.rdf, "li")) {
                joined += own_text(&item);
                joined += ',';
            }
        });
    }
    return joined;
}

std::string profile_name(const Properties& properties) {
    const Property* look = properties.find("Look");
    if (look == nullptr || look->element == nullptr) {
        return {};
    }
    return std::string(Properties::of_structure(*look->element).text("Name"));
}

bool is_monochrome_profile(std::string_view name) {
    return name == "Adobe Monochrome" || name.starts_with("B&W");
}

}  // namespace sorvane::full_look
